/*
 * Turns hand-built peer records and SQL strings into calls on a store and unwraps the results for
 * the tests. Records from common, highlight and note go into a peer_file; merge writes each file
 * as JSON and hands the text to the store, so the file format is exercised along with the merge.
 * snap, scalar and text_of then look at what the store holds. A failing call records a test
 * failure, and helpers that return a value then give a fallback so the test goes on.
 */
#pragma once
// Shared pieces of the sync-on-store suites: raw rows written as another build would have,
// peer files built as records, and a store per test in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "store_fixture.hpp"
#include "sync/apply.hpp"
#include "sync/file.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

namespace syncstore_test {

using namespace ostrane;
using store_test::MapVerses;
using store_test::TempDir;
using store_test::TestClock;

inline const std::string PEER = "0190f3a2-0000-7000-8000-00000000beef";
inline const std::string PEER2 = "0190f3a2-0000-7000-8000-00000000cafe";

// ASSERT_TRUE needs a function returning void and ends only this one, so the calling test goes on
// after bad SQL.
inline void exec(user::Store& s, const std::string& sql) {
  auto r = s.with_conn([&](db::Connection& c) { return c.exec(sql.c_str()); });
  ASSERT_TRUE(r.ok()) << r.error().message() << "\n" << sql;
}

// Reads the first column of the first row. A query without rows counts as an error and gives -1,
// as does failing SQL. The lambda names its return type because it returns both an Error and a
// number.
inline std::int64_t scalar(user::Store& s, const std::string& sql) {
  auto r = s.with_conn([&](db::Connection& c) -> Result<std::int64_t> {
    db::Statement st = TRY(c.prepare(sql));
    if (!TRY(st.step())) return Error::sqlite("no row");
    return st.column_int(0);
  });
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : -1;
}

// An empty result may be real text or a failure; only the recorded test failure tells them apart.
inline std::string text_of(user::Store& s, const std::string& sql) {
  auto r = s.with_conn([&](db::Connection& c) -> Result<std::string> {
    db::Statement st = TRY(c.prepare(sql));
    if (!TRY(st.step())) return Error::sqlite("no row");
    return st.column_text(0);
  });
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : "";
}

inline sync::Common common(std::int64_t created, std::int64_t updated, std::string device = PEER,
                           std::optional<std::int64_t> deleted = std::nullopt) {
  return sync::Common{created, updated, deleted, std::move(device), store_test::CONTENT_V1};
}

inline sync::SyncFile peer_file(std::string device = PEER, std::string name = "Peer (linux)",
                                std::int64_t exported_at = 5'000) {
  sync::SyncFile f;
  f.exported_at = exported_at;
  f.device = {std::move(device), std::move(name)};
  f.content_version = store_test::CONTENT_V1;
  return f;
}

inline sync::SyncHighlight highlight(std::string id, VerseId v, std::string color, sync::Common c) {
  return sync::SyncHighlight{std::move(id), refs::Anchor{v, "For God so loved the world", std::string(64, 'd'), std::nullopt},
                             std::move(color), std::move(c)};
}

inline sync::SyncNote note(std::string id, VerseId v, std::string text, sync::Common c) {
  return sync::SyncNote{std::move(id), refs::Anchor{v, "", "", std::nullopt},
                        model::NoteBody{model::NoteBody::Text{std::move(text)}}, std::move(c), "verse"};
}

inline std::string json_of(const sync::SyncFile& f) {
  auto r = sync::to_json(f);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : "";
}

// Files beyond the end of names get a numbered one: two files with the single name "x.json" become
// "x.json" and "peer1.json".
inline model::MergeReport merge(user::Store& s, const std::vector<sync::SyncFile>& files, const MapVerses& verses,
                                const std::vector<std::string>& names = {}) {
  std::vector<sync::InputFile> in;
  for (std::size_t i = 0; i < files.size(); ++i)
    in.push_back(sync::InputFile::read(i < names.size() ? names[i] : "peer" + std::to_string(i) + ".json",
                                       json_of(files[i])));
  auto r = s.merge_files(std::move(in), verses);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : model::MergeReport{};
}

// The store's snapshot, checked.
inline sync::SyncFile snap(user::Store& s) {
  auto r = s.snapshot();
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
  return r.ok() ? *r : sync::SyncFile{};
}

}  // namespace syncstore_test
