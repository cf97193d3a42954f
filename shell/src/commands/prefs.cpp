/*
 * Reads and stores single preferences: getPref replies with a JSON string, or null when the core
 * returns no value, and setPref replies null on success.
 */
#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/args.hpp"

namespace ostrane::commands::prefs {

Reply getPref(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(key, c, "key", json::read_string);
  return answer(core->get_pref(key), [](std::string& out, const std::optional<std::string>& v) { write_value(out, v); });
}

Reply setPref(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_pref_args);
  return answer_void(core->set_pref(args));
}

}  // namespace ostrane::commands::prefs
