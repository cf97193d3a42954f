#pragma once
// The builder's self-checks over the written database, and the verses digest.
#include <map>
#include <string>
#include <utility>

#include "db/sqlite.hpp"
#include "model.hpp"

namespace ostrane::content_build {

// Every check of the file; each failure is added to `problems` with the place it concerns.
Result<void> check_database(db::Connection& conn, Problems& problems);

// The verses whose source sets the divine name: none may read "Lord God", and each capitalised
// word must stand in the text as often as `words` says.
Result<void> check_divine_name(db::Connection& conn, const std::map<VerseId, std::map<std::string, int>>& words,
                               Problems& problems);

// Opens the file as the program does and reads it with the engine's own readers: the book list,
// every chapter (each must be "ok"), the credits, and the content check against `expected`.
void check_with_engine_readers(const std::string& path, const std::string& expected, Problems& problems);

}  // namespace ostrane::content_build
