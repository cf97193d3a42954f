#pragma once
// A small RAII layer over SQLite. Every value is bound; column reads check the storage class
// (a NULL or a number where text is read is an error, never a coercion) and text is checked
// to be valid UTF-8.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::db {

class Statement;

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens with sqlite3_open_v2; on failure the handle SQLite returned is closed.
  static Result<Connection> open(const std::string& path_or_uri, int flags);

  Result<void> exec(const char* sql);
  Result<Statement> prepare(std::string_view sql);
  std::int64_t last_insert_rowid() const;
  int changes() const;
  bool in_transaction() const;
  sqlite3* handle() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  // The connection's current error as an Error::Sqlite.
  Error last_error() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

enum class ColumnType : int {
  Integer = SQLITE_INTEGER,
  Float = SQLITE_FLOAT,
  Text = SQLITE_TEXT,
  Blob = SQLITE_BLOB,
  Null = SQLITE_NULL,
};

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are 1-based, as in SQLite.
  Result<void> bind_int(int index, std::int64_t v);
  Result<void> bind_double(int index, double v);
  Result<void> bind_text(int index, std::string_view v);  // bound with its byte length
  Result<void> bind_blob(int index, const void* data, std::size_t size);  // empty: zero-length blob
  Result<void> bind_null(int index);
  Result<void> bind_opt_int(int index, const std::optional<std::int64_t>& v);
  Result<void> bind_opt_text(int index, const std::optional<std::string>& v);

  // True when a row is ready, false when done.
  Result<bool> step();
  // Steps to completion, expecting no row.
  Result<void> run();
  Result<void> reset();

  int column_count() const;
  ColumnType column_type(int col) const;
  // Columns are 0-based. Strict: the storage class must match.
  Result<std::int64_t> column_int(int col) const;
  Result<std::optional<std::int64_t>> column_opt_int(int col) const;
  Result<double> column_double(int col) const;
  Result<std::string> column_text(int col) const;
  Result<std::optional<std::string>> column_opt_text(int col) const;
  Result<std::vector<unsigned char>> column_blob(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
  Error type_error(int col, const char* wanted) const;
  Result<void> check_bind(int rc);
  sqlite3_stmt* stmt_ = nullptr;
  sqlite3* db_ = nullptr;
};

// Rolls back on destruction unless committed.
class Transaction {
 public:
  enum class Kind { Deferred, Immediate };
  static Result<Transaction> begin(Connection& conn, Kind kind = Kind::Deferred);
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  // A failed COMMIT is rolled back, so the connection is never left inside a transaction.
  Result<void> commit();

 private:
  explicit Transaction(Connection* conn) : conn_(conn) {}
  Connection* conn_ = nullptr;
};

}  // namespace ostrane::db
