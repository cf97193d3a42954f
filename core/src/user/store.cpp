/*
 * Opens the annotations database and supplies the clock, the rewrite stamps and the change
 * counting. open checks the path, the library and the schema version before it sets the journal
 * mode or migrates, then installs the write counter and settles the device id. Two signals stay
 * separate: rows_written_ follows row writes seen by SQLite's hook, while change_count moves only
 * through mark_changed.
 */
#include "user/store.hpp"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <limits>

#include "text/digest.hpp"
#include "user/migrations.hpp"

namespace ostrane::user {

std::int64_t clock_ms_from(std::chrono::nanoseconds since) {
  using namespace std::chrono;
  if (since.count() < 0) return 0;
  const auto secs = duration_cast<seconds>(since);
  // 1,234,567,890 ns splits into 1 s and 234,567,890 ns, giving 1,000 + 234 = 1,234 ms; the
  // remainder is cut, not rounded.
  const auto sub_ns = since - secs;
  return static_cast<std::int64_t>(secs.count()) * 1000 + static_cast<std::int64_t>(sub_ns.count() / 1'000'000);
}

std::int64_t system_clock_ms() {
  return clock_ms_from(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch()));
}

std::int64_t rewrite_stamp(std::int64_t now, std::int64_t stored_updated_at) {
  const std::int64_t next = stored_updated_at == std::numeric_limits<std::int64_t>::max()
                                ? stored_updated_at
                                : stored_updated_at + 1;
  // With 100 stored, a clock at 90 gives 101 and one at 250 gives 250, so a row's stamp still
  // rises when the clock is set back.
  return now > next ? now : next;
}

namespace {

// The schema's step 2 relies on ALTER TABLE checking an added CHECK against existing rows.
constexpr int MIN_SQLITE_VERSION = 3'037'000;
// NOMUTEX turns off SQLite's own locking of the connection, so mu_ has to cover its use.
constexpr int OPEN_FLAGS = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(OPEN_FLAGS == 0x8046);

Result<std::string> establish_device_id(db::Connection& conn, std::int64_t now) {
  {
    auto st = conn.prepare("SELECT value FROM kv WHERE key = ?1");
    if (st && st->bind_text(1, "device_id")) {
      auto row = st->step();
      if (row && *row) {
        auto value = st->column_text(0);
        if (value) return std::move(value).value();
      }
    }
  }
  // Reached when no id could be read. The plain INSERT does not overwrite a row that is already
  // there.
  std::string id = text::uuid_v7(now);
  db::Statement ins = TRY(conn.prepare("INSERT INTO kv (key, value) VALUES (?1, ?2)"));
  TRY(ins.bind_text(1, "device_id"));
  TRY(ins.bind_text(2, id));
  TRY(ins.run());
  return id;
}

}  // namespace

Result<std::unique_ptr<Store>> Store::open(const std::string& path, std::string device_name,
                                           std::string content_version, Clock clock) {
  // SQLite takes the path as a C string, which would end at the NUL and name a different file.
  if (path.find('\0') != std::string::npos) return Error::sqlite("the database path contains a NUL byte");
  if (sqlite3_libversion_number() < MIN_SQLITE_VERSION)
    return Error::sqlite(std::string("SQLite ") + sqlite3_libversion() + " is too old; 3.37.0 or newer is needed");
  if (!clock) clock = system_clock_ms;

  db::Connection conn = TRY(db::Connection::open(path, OPEN_FLAGS));
  if (sqlite3_busy_timeout(conn.handle(), 5000) != SQLITE_OK) return conn.last_error();
  // A file this build must refuse is refused before anything (journal mode included) is
  // written to it.
  TRY(migrations::check_version(conn));
  TRY(conn.exec("PRAGMA journal_mode = WAL"));
  TRY(conn.exec("PRAGMA synchronous = NORMAL"));
  // This setting belongs to the connection, not the file, so it is made at every open.
  TRY(conn.exec("PRAGMA foreign_keys = ON"));
  TRY(migrations::migrate(conn));

  std::unique_ptr<Store> store(new Store(std::move(conn), std::move(device_name), std::move(content_version),
                                         std::move(clock)));
  {
    LockedConn c = store->lock();
    // The hook holds a raw pointer, valid because the Store lives on the heap and cannot be copied
    // or moved. Migration writes came earlier and are not counted.
    sqlite3_update_hook(c.get().handle(), &Store::count_row_write, store.get());
    store->device_id_ = TRY(establish_device_id(c.get(), store->now()));
  }
  return store;
}

void Store::count_row_write(void* store, int, const char*, const char* table, sqlite3_int64) {
  if (std::strcmp(table, "kv") != 0) static_cast<Store*>(store)->rows_written_.fetch_add(1);
}

Result<Store::DataToken> Store::data_token() {
  return with_conn([&](db::Connection& conn) -> Result<DataToken> {
    db::Statement st = TRY(conn.prepare("PRAGMA data_version"));
    if (!TRY(st.step())) return Error::sqlite("PRAGMA data_version returned no row");
    // data_version shows commits by other connections, rows_written_ those made here. Both are
    // read under the mutex, so no write through this connection falls between them.
    return DataToken{rows_written_.load(), TRY(st.column_int(0))};
  });
}

void Store::mark_changed() {
  // The time goes first, so a reader that sees the new count also finds this time or one stored
  // after it.
  pending_change_at.store(now(), std::memory_order_seq_cst);
  change_count.fetch_add(1, std::memory_order_seq_cst);
}

}  // namespace ostrane::user
