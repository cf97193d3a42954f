// The self-checks catch a damaged database: each fault written into a copy of the built file is
// reported with its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "checks.hpp"
#include "db/sqlite.hpp"

namespace ostrane::content_build {
namespace {

TEST(SelfChecks, ReportEachDamage) {
  namespace fs = std::filesystem;
  // The process id keeps two runs on one machine from sharing a file, and overwrite_existing
  // replaces a copy left behind by an aborted run.
  fs::path copy = fs::temp_directory_path() / ("content-build-checks-" + std::to_string(::getpid()) + ".sqlite");
  fs::copy_file(OSTRANE_CONTENT_DB, copy, fs::copy_options::overwrite_existing);
  {
    auto conn = db::Connection::open(copy.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(conn) << conn.error().message();
    // All the damage goes in before one check run, so the checks have to carry on past a fault.
    // Nine statements lead to ten expected problems, because changing verse text also breaks the
    // verses_sha256 value in content_meta.
    const char* damage[] = {
        "UPDATE verses SET text = text || ' ' WHERE id = 1001001",
        "UPDATE verses SET text = 'x' WHERE id = 40017021",
        "UPDATE footnotes SET runs = '[{\"t\":\"a\",\"t\":\"b\"}]' WHERE id = 1",
        "UPDATE footnotes SET runs = '[{\"t\":\"a\",\"ref\":[99999999]}]' WHERE id = 2",
        "UPDATE topic_targets SET label = 'Zz 9:9' WHERE entry_id = 1 AND ord = 0",
        ("UPDATE segments SET verse_offset = 3 WHERE verse_id = 19001001 AND marker = 0 AND verse_offset > 0 "
         "AND id = (SELECT MIN(id) FROM segments WHERE verse_id = 19001001 AND marker = 0 AND verse_offset > 0)"),
        "DELETE FROM content_meta WHERE key = 'built_at'",
        "DELETE FROM blocks WHERE chapter_id = 65001",
        "INSERT INTO segment_wj VALUES ((SELECT MIN(id) FROM segments WHERE verse_id = 1001001 AND marker = 0), 0, 9999, 9)",
    };
    for (const char* sql : damage) ASSERT_TRUE(conn->exec(sql)) << sql;
    Problems problems;
    // Success here means that the checks could run; the faults they found are in problems.
    ASSERT_TRUE(check_database(*conn, problems));
    const char* expected[] = {
        "verse 1001001: a space at an end",
        "verse 40017021: omitted but carries text",
        "content_meta: verses_sha256",
        "footnote 1 (verse 1001003): runs a repeated key",
        "footnote 2 (verse 1001005): runs a reference to 99999999, not a canon verse",
        "label \"Zz 9:9\" not found",
        "verse 19001001: the join before offset 3",
        "content_meta: built_at missing",
        "blocks: Jude 1 has no blocks",
        "span out of bounds",
    };
    // Parts of messages are looked for in any order, and further problems are allowed, since one
    // damaged row can upset several checks.
    for (const char* e : expected) {
      bool found = false;
      for (const std::string& p : problems.list) found = found || p.find(e) != std::string::npos;
      EXPECT_TRUE(found) << "no problem mentions: " << e;
    }
  }
  // The block above ends first, so conn is destroyed before its file is removed.
  fs::remove(copy);
}

}  // namespace
}  // namespace ostrane::content_build
