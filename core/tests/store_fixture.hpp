/*
 * Gives store tests an isolated place to run: a folder of their own, time that moves only when
 * told to, and verse texts they can change midway. A test declares the folder and clock first and
 * then opens the store through them, so that the store is destroyed before its folder is removed.
 * The clock state is shared with the function handed to the store, and the verse map is guarded by
 * a mutex, so both may be used from several threads.
 */
#pragma once
// Shared pieces of the store suites: a scratch folder, a settable clock and verse texts kept
// in a map.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "user/anchors.hpp"
#include "user/store.hpp"

namespace store_test {

inline const std::string CONTENT_V1(64, 'a');
inline const std::string CONTENT_V2(64, 'b');

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrane-store-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the path is taken from the buffer only
    // after the call.
    char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, as a destructor must not
    // throw.
    std::filesystem::remove_all(path_, ec);
  }
  // An empty name gives the folder itself with a trailing separator.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A clock the test sets; shared so the store's copy follows it.
struct TestClock {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(1'000);
  ostrane::user::Clock fn() const {
    auto p = ms;
    // The lambda holds its own shared_ptr, so it stays valid after the TestClock is gone.
    return [p] { return p->load(); };
  }
  void set(std::int64_t v) const { ms->store(v); }
};

class MapVerses : public ostrane::user::VerseText {
 public:
  std::optional<std::string> verse_text(ostrane::VerseId verse) const override {
    std::lock_guard<std::mutex> g(mu_);
    ++calls_;
    auto it = texts_.find(verse);
    // nullopt means the verse is absent; a verse that exists without text returns an empty string.
    // The highlight tests depend on the difference.
    if (it == texts_.end()) return std::nullopt;
    return it->second;
  }
  void set(ostrane::VerseId verse, std::string text) {
    std::lock_guard<std::mutex> g(mu_);
    texts_[verse] = std::move(text);
  }
  void erase(ostrane::VerseId verse) {
    std::lock_guard<std::mutex> g(mu_);
    texts_.erase(verse);
  }
  int calls() const {
    std::lock_guard<std::mutex> g(mu_);
    return calls_;
  }

 private:
  mutable std::mutex mu_;
  mutable int calls_ = 0;
  std::map<ostrane::VerseId, std::string> texts_;
};

inline std::unique_ptr<ostrane::user::Store> open_store(const std::string& path, const TestClock& clock,
                                                        const std::string& content_version = CONTENT_V1) {
  auto r = ostrane::user::Store::open(path, "Test device", content_version, clock.fn());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  // The failure above does not stop the test, so callers must check for null before use.
  if (!r) return nullptr;
  return std::move(r).value();
}

}  // namespace store_test
