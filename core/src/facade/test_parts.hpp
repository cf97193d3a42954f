#pragma once
// For tests only: puts parts into a facade one at a time, so that the part checks and the
// operations can be exercised with either part alone. Production code attaches both with
// attach_content.
#include <memory>

#include "ostrane/core.hpp"

namespace ostrane::facade {

struct PartsForTest {
  static void set_content(OstraneCore& core, db::Connection conn) {
    auto reader = std::make_unique<ContentReader>();
    reader->conn = std::move(conn);
    core.content_ = std::move(reader);
  }
  static void set_store(OstraneCore& core, std::shared_ptr<user::Store> store) {
    core.store_ = std::move(store);
  }
  static ContentReader* content(OstraneCore& core) { return core.content_.get(); }
  static user::Store* store(OstraneCore& core) { return core.store_.get(); }
};

}  // namespace ostrane::facade
