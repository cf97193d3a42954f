/*
 * Runs the same select as get_kv but hands failures on through TRY, so an empty optional means
 * only "no row".
 */
#include "user/kv_checked.hpp"

namespace ostrane::user::kv {

Result<std::optional<std::string>> read_kv_checked(db::Connection& conn, std::string_view key) {
  db::Statement st = TRY(conn.prepare("SELECT value FROM kv WHERE key = ?1"));
  TRY(st.bind_text(1, key));
  if (!TRY(st.step())) return std::optional<std::string>{};
  return std::optional<std::string>(TRY(st.column_text(0)));
}

}  // namespace ostrane::user::kv
