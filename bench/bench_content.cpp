// What readers wait for in the content library: a chapter, a search page, a quick search on
// every keystroke, and the start-up verification. Runs on the real content database; the
// path can be overridden with OSTRANE_CONTENT_DB in the environment.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/chapters.hpp"
#include "content/open.hpp"
#include "model/content_records.hpp"
#include "search/quick.hpp"
#include "search/verses.hpp"
#include "verify/verify.hpp"

using namespace ostrane;

namespace {

// The environment wins over the path compiled in as OSTRANE_CONTENT_DB. The variable counts as
// soon as it is set, so an empty value comes back as an empty path and does not fall back.
std::string content_path() {
  const char* env = std::getenv("OSTRANE_CONTENT_DB");
  return env != nullptr ? env : OSTRANE_CONTENT_DB;
}

// Opened on the first call and shared by every benchmark here until the process ends. A failed
// open leaves a default connection, which ready() sees as false; the static is not built a second
// time, so a failure lasts for the whole run.
db::Connection& connection() {
  static db::Connection conn = [] {
    auto c = content::open::open(content_path());
    if (!c.ok()) return db::Connection();
    return std::move(c).value();
  }();
  return conn;
}

// Call this before anything else uses connection(). On false the run is already marked as skipped,
// so the caller just returns.
bool ready(benchmark::State& state) {
  if (connection()) return true;
  state.SkipWithError("no content database");
  return false;
}

void BM_GetChapter(benchmark::State& state) {
  if (!ready(state)) return;
  const auto book = static_cast<std::uint8_t>(state.range(0));
  const auto chapter = static_cast<std::uint16_t>(state.range(1));
  for (auto _ : state) {
    auto r = content::chapters::get_chapter(connection(), book, chapter);
    // Two layers can fail: the outer result, and the answer held inside it.
    if (!r.ok() || !r->is_ok()) state.SkipWithError("chapter failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_GetChapter)->Args({19, 119})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The chapter's JSON form as the bridge sends it: the longest chapter and a short one.
void BM_ChapterJson(benchmark::State& state) {
  if (!ready(state)) return;
  auto r = content::chapters::get_chapter(connection(), static_cast<std::uint8_t>(state.range(0)),
                                          static_cast<std::uint16_t>(state.range(1)));
  // The chapter is read once, ahead of the loop, so the timing holds the JSON work alone.
  if (!r.ok() || !r->is_ok()) return state.SkipWithError("chapter failed");
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = model::to_json(*r);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["KB"] = static_cast<double>(bytes) / 1e3;
}
BENCHMARK(BM_ChapterJson)->Args({19, 119})->Args({1, 1})->Unit(benchmark::kMicrosecond);

// A full search page's JSON form.
void BM_SearchPageJson(benchmark::State& state) {
  if (!ready(state)) return;
  auto r = search::verses::search_page(connection(), "love", std::nullopt, search::verses::SearchOrder::Canonical,
                                       false, 0, 50);
  if (!r.ok()) return state.SkipWithError(r.error().message().c_str());
  for (auto _ : state) {
    std::string out = model::to_json(*r);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_SearchPageJson)->Unit(benchmark::kMicrosecond);

// Shared body for the captures below, which supply the words and the order. Unlike the JSON
// benchmark above, the query itself runs in every round.
void search(benchmark::State& state, const char* q, search::verses::SearchOrder order) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto r = search::verses::search_page(connection(), q, std::nullopt, order, false, 0, 50);
    if (!r.ok()) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK_CAPTURE(search, love_canonical, "love", search::verses::SearchOrder::Canonical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, love_relevance, "love", search::verses::SearchOrder::Relevance)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, t_canonical, "t", search::verses::SearchOrder::Canonical)->Unit(benchmark::kMillisecond);

// The same two statements a page runs, straight on the connection, to show the library's
// own cost on top.
void BM_SearchStatementsDirect(benchmark::State& state) {
  if (!ready(state)) return;
  // In FTS5 the quotes make the word a plain string and the star makes it a prefix, so loved and
  // loves match as well as love.
  const std::string expr = "\"love\" *";
  for (auto _ : state) {
    // Both statements are prepared inside the loop, so compiling the SQL is part of the time. The
    // integer division yields the book number: 43003016 / 1000000 is 43, which gives one count per
    // book.
    auto counts = connection().prepare(
        "SELECT v.id / 1000000, count(*) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid WHERE verses_fts MATCH ?1 GROUP BY 1 ORDER BY 1");
    (void)counts->bind_text(1, expr);
    std::int64_t n = 0;
    while (*counts->step()) n += sqlite3_column_int64(counts->handle(), 1);
    // highlight() puts char(2) and char(3) around each match. Parameters 4 and 5 take the lowest
    // and highest 64-bit integers, so the range filter stays in the statement but shuts out no
    // verse.
    auto hits = connection().prepare(
        "SELECT v.id, v.text, highlight(verses_fts, 0, char(2), char(3)) FROM verses_fts JOIN verses v ON v.id = verses_fts.rowid WHERE verses_fts MATCH ?1 AND verses_fts.rowid BETWEEN ?4 AND ?5 ORDER BY v.id LIMIT ?2 OFFSET ?3");
    (void)hits->bind_text(1, expr);
    (void)hits->bind_int(2, 50);
    (void)hits->bind_int(3, 0);
    (void)hits->bind_int(4, INT64_MIN);
    (void)hits->bind_int(5, INT64_MAX);
    while (*hits->step()) {
      benchmark::DoNotOptimize(sqlite3_column_text(hits->handle(), 1));
      benchmark::DoNotOptimize(sqlite3_column_text(hits->handle(), 2));
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_SearchStatementsDirect)->Unit(benchmark::kMillisecond);

void quick(benchmark::State& state, const char* q) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto r = search::quick::quick_search(connection(), q, {});
    if (!r.ok()) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
// Typing love one letter at a time, one benchmark per keystroke; the last capture is a verse
// reference in place of a word.
BENCHMARK_CAPTURE(quick, l, "l")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quick, lo, "lo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quick, lov, "lov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quick, love, "love")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quick, jn_3_16, "jn 3:16")->Unit(benchmark::kMillisecond);

void BM_VerifyFull(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    // The digest is worked out again in each round and handed straight to verify(), so the time
    // holds both, and the expected value comes from the same database that is checked.
    auto d = verify::verses_sha256(connection());
    if (!d.ok()) state.SkipWithError("digest failed");
    auto o = verify::verify(connection(), content_path(), d->hex);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_VerifyFull)->Unit(benchmark::kMillisecond);

void BM_VerifyCacheHit(benchmark::State& state) {
  if (!ready(state)) return;
  // The process id in the folder name keeps two runs at the same time from sharing a cache file.
  const auto cache = std::filesystem::temp_directory_path() /
                     ("ostrane-bench-" + std::to_string(::getpid())) / "content-verified.json";
  auto d = verify::verses_sha256(connection());
  if (!d.ok()) return state.SkipWithError("digest failed");
  (void)verify::verify_once_per_install(cache, content_path(), d->hex);  // writes the cache
  for (auto _ : state) {
    auto o = verify::verify_once_per_install(cache, content_path(), d->hex);
    if (!std::holds_alternative<verify::VerifiedContent>(o)) state.SkipWithError("not verified");
    benchmark::DoNotOptimize(o);
  }
  std::error_code ec;
  // This removes the folder made for this process, not just the file in it. The error code keeps a
  // failed removal from throwing.
  std::filesystem::remove_all(cache.parent_path(), ec);
}
BENCHMARK(BM_VerifyCacheHit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
