#pragma once
// A facade with its parts in place for the suites above the engine: content holding one verse
// (John 3:16) and an annotation store in the given folder, on a clock the suite sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "db/sqlite.hpp"
#include "facade/test_parts.hpp"
#include "ostrane/core.hpp"
#include "user/store.hpp"

namespace facade_test {

// The store it attached, or null after a test failure.
inline std::shared_ptr<ostrane::user::Store> attach_one_verse_and_store(ostrane::OstraneCore& core,
                                                                        const std::filesystem::path& dir,
                                                                        ostrane::user::Clock clock) {
  using namespace ostrane;
  auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!conn.ok()) {
    ADD_FAILURE() << "no memory database: " << conn.error().message();
    return nullptr;
  }
  if (!conn->exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text);"
                  "INSERT INTO verses VALUES (43003016, 'For God so loved the world');")
           .ok()) {
    ADD_FAILURE() << "the verse was not written";
    return nullptr;
  }
  facade::PartsForTest::set_content(core, std::move(conn).value());
  auto opened = user::Store::open((dir / "ostrane.sqlite").string(), "Test", std::string(64, 'a'), std::move(clock));
  if (!opened.ok()) {
    ADD_FAILURE() << "the store did not open: " << opened.error().message();
    return nullptr;
  }
  auto store = std::shared_ptr<user::Store>(std::move(opened).value());
  facade::PartsForTest::set_store(core, store);
  return store;
}

}  // namespace facade_test
