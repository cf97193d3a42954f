/*
 * Wraps SQLite handles in move-only owners and turns its result codes into Error values. A
 * Connection opens the database and prepares Statements; a Statement is bound, stepped and read
 * column by column, then reset before it is bound again. A Transaction borrows a Connection and
 * ends in either COMMIT or ROLLBACK. SQLite's messages pass through to_valid_utf8 on their way
 * into an Error.
 */
#include "db/sqlite.hpp"

#include <utility>

#include "text/utf8.hpp"

namespace ostrane::db {

namespace {
const char* type_name(int t) {
  switch (t) {
    case SQLITE_INTEGER: return "INTEGER";
    case SQLITE_FLOAT: return "REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "BLOB";
    default: return "NULL";
  }
}
}  // namespace

// sqlite3_close_v2 puts off the real close while statements are still open, so a Statement that
// outlives its Connection can still be finalised.
Connection::~Connection() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
}
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

Result<Connection> Connection::open(const std::string& path_or_uri, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path_or_uri.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message lives in it, so
    // it is copied before the close. The handle is null only when it could not be allocated.
    std::string msg = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db != nullptr) sqlite3_close_v2(db);
    return Error::sqlite(text::to_valid_utf8(msg));
  }
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

Error Connection::last_error() const {
  if (db_ == nullptr) return Error::sqlite("no open database");
  return Error::sqlite(text::to_valid_utf8(sqlite3_errmsg(db_)));
}

// Runs every statement in the string and discards any rows. The message is copied before
// sqlite3_free releases it, and freeing null does nothing.
Result<void> Connection::exec(const char* sql) {
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = err != nullptr ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return Error::sqlite(text::to_valid_utf8(msg));
  }
  return ok();
}

// The length is passed along, so the view need not end in a null byte. Only the first statement in
// the text is compiled.
Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (stmt != nullptr) sqlite3_finalize(stmt);
    return last_error();
  }
  return Statement(stmt, db_);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

Statement::~Statement() {
  if (stmt_ != nullptr) sqlite3_finalize(stmt_);
}
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), db_(std::exchange(other.db_, nullptr)) {}
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = std::exchange(other.stmt_, nullptr);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Reads the connection's latest message, so it must run straight after the bind call that produced
// the code.
Result<void> Statement::check_bind(int rc) {
  if (rc != SQLITE_OK) return Error::sqlite(text::to_valid_utf8(sqlite3_errmsg(db_)));
  return ok();
}
Result<void> Statement::bind_int(int index, std::int64_t v) {
  return check_bind(sqlite3_bind_int64(stmt_, index, v));
}
Result<void> Statement::bind_double(int index, double v) {
  return check_bind(sqlite3_bind_double(stmt_, index, v));
}
// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may refer to a
// temporary.
Result<void> Statement::bind_text(int index, std::string_view v) {
  // A null data pointer would bind NULL; an empty text is bound as ''.
  const char* data = v.data() != nullptr ? v.data() : "";
  return check_bind(sqlite3_bind_text64(stmt_, index, data, v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}
Result<void> Statement::bind_blob(int index, const void* data, std::size_t size) {
  // A null pointer passed to the blob call would bind NULL, so an empty value goes through
  // zeroblob and stays a blob.
  if (size == 0) return check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
  return check_bind(sqlite3_bind_blob64(stmt_, index, data, size, SQLITE_TRANSIENT));
}
Result<void> Statement::bind_null(int index) { return check_bind(sqlite3_bind_null(stmt_, index)); }
Result<void> Statement::bind_opt_int(int index, const std::optional<std::int64_t>& v) {
  return v ? bind_int(index, *v) : bind_null(index);
}
Result<void> Statement::bind_opt_text(int index, const std::optional<std::string>& v) {
  return v ? bind_text(index, *v) : bind_null(index);
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Error::sqlite(text::to_valid_utf8(sqlite3_errmsg(db_)));
}

// Rows that do turn up are stepped over and dropped, not reported as an error.
Result<void> Statement::run() {
  for (;;) {
    bool row = TRY(step());
    if (!row) return ok();
  }
}

// sqlite3_reset repeats the error of the last failed step; it is ignored here because step already
// returned it. Clearing sets the parameters to NULL, so each must be bound again before the next
// run.
Result<void> Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return ok();
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
ColumnType Statement::column_type(int col) const {
  return static_cast<ColumnType>(sqlite3_column_type(stmt_, col));
}

// Reading a NULL `path` as text at column 1 gives "column 1 (path) holds NULL, expected TEXT".
Error Statement::type_error(int col, const char* wanted) const {
  const char* name = sqlite3_column_name(stmt_, col);
  return Error::sqlite("column " + std::to_string(col) + " (" + text::to_valid_utf8(name ? name : "?") +
                       ") holds " + type_name(sqlite3_column_type(stmt_, col)) + ", expected " + wanted);
}

// The index is checked first because SQLite leaves the result of an out-of-range column undefined.
Result<std::int64_t> Statement::column_int(int col) const {
  if (col < 0 || col >= column_count()) return Error::sqlite("column index " + std::to_string(col) + " out of range");
  if (sqlite3_column_type(stmt_, col) != SQLITE_INTEGER) return type_error(col, "INTEGER");
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, col));
}

// Only NULL becomes an empty optional. A bad index or another storage class falls through to
// column_int, which reports it.
Result<std::optional<std::int64_t>> Statement::column_opt_int(int col) const {
  if (col >= 0 && col < column_count() && sqlite3_column_type(stmt_, col) == SQLITE_NULL)
    return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>(TRY(column_int(col)));
}

// An INTEGER value such as 3 is refused here too, not widened to 3.0.
Result<double> Statement::column_double(int col) const {
  if (col < 0 || col >= column_count()) return Error::sqlite("column index " + std::to_string(col) + " out of range");
  if (sqlite3_column_type(stmt_, col) != SQLITE_FLOAT) return type_error(col, "REAL");
  return sqlite3_column_double(stmt_, col);
}

Result<std::string> Statement::column_text(int col) const {
  if (col < 0 || col >= column_count()) return Error::sqlite("column index " + std::to_string(col) + " out of range");
  if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return type_error(col, "TEXT");
  // The pointer is fetched before the byte count, the order SQLite advises, so that the count
  // describes this UTF-8 text. Copying by count keeps embedded null bytes.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  if (p == nullptr) {
    if (n == 0) return std::string();
    return Error::sqlite("out of memory reading column " + std::to_string(col));
  }
  std::string s(p, static_cast<std::size_t>(n));
  if (!text::is_valid_utf8(s)) {
    const char* name = sqlite3_column_name(stmt_, col);
    return Error::sqlite("column " + std::to_string(col) + " (" + text::to_valid_utf8(name ? name : "?") +
                         ") holds text that is not valid UTF-8");
  }
  return s;
}

Result<std::optional<std::string>> Statement::column_opt_text(int col) const {
  if (col >= 0 && col < column_count() && sqlite3_column_type(stmt_, col) == SQLITE_NULL)
    return std::optional<std::string>{};
  return std::optional<std::string>(TRY(column_text(col)));
}

Result<std::vector<unsigned char>> Statement::column_blob(int col) const {
  if (col < 0 || col >= column_count()) return Error::sqlite("column index " + std::to_string(col) + " out of range");
  if (sqlite3_column_type(stmt_, col) != SQLITE_BLOB) return type_error(col, "BLOB");
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  // SQLite returns a null pointer for a zero-length blob, so that case is an empty vector and not
  // an error.
  if (p == nullptr || n == 0) return std::vector<unsigned char>{};
  return std::vector<unsigned char>(p, p + n);
}

// Immediate takes the write lock now; a plain BEGIN waits for the first statement that needs a
// lock. The Connection's address is kept, so it must neither move nor be destroyed while the
// Transaction is active.
Result<Transaction> Transaction::begin(Connection& conn, Kind kind) {
  TRY(conn.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN"));
  return Transaction(&conn);
}

Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // SQLite rolls back by itself after some errors, and a second ROLLBACK would then fail, hence
  // the check. A destructor has no way to return the result.
  if (conn_ != nullptr && conn_->in_transaction()) (void)conn_->exec("ROLLBACK");
}

// Clearing conn_ first makes the destructor do nothing and a second commit return an error. COMMIT
// can fail and leave the transaction open, for example when the database is busy; it is then
// rolled back, and the caller still gets the COMMIT's own error.
Result<void> Transaction::commit() {
  Connection* conn = std::exchange(conn_, nullptr);
  if (conn == nullptr) return Error::sqlite("transaction already finished");
  auto r = conn->exec("COMMIT");
  if (!r && conn->in_transaction()) (void)conn->exec("ROLLBACK");
  return r;
}

}  // namespace ostrane::db
