// What the annotation store makes users wait for: the note search behind every keystroke of
// the quick search, the bookmark group listing, and order keys under front insertions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "user/rank.hpp"
#include "user/store.hpp"

using namespace ostrane;

namespace {

// A folder for one benchmark, deleted at the end. Declare it before the store: locals are
// destroyed in reverse order, and the store must let go of its files first.
struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrane-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

std::unique_ptr<user::Store> open_store(const Scratch& s) {
  auto r = user::Store::open((s.dir / "bench.sqlite").string(), "Bench", std::string(64, 'a'));
  if (!r) std::abort();
  return std::move(r).value();
}

void must(const Result<void>& r) {
  if (!r) std::abort();
}

// About 500 characters of ordinary note prose, a few non-ASCII letters and marks among them.
std::string note_text(int i) {
  static const char* words[] = {"grace", "faith", "Jerusalem", "covenant", "mercy", "shepherd", "Caf\u00e9",
                                "\u201cpeace\u201d", "kingdom", "\u2014", "prophet", "wilderness", "light", "word"};
  std::string s = "Note " + std::to_string(i) + ":";
  // The sequence depends on i alone, so each run searches the same notes. Unsigned arithmetic
  // wraps by rule, so the overflow is well defined.
  unsigned x = static_cast<unsigned>(i) * 2654435761u + 1;
  // size() counts bytes, not letters. The loop ends with the first word that reaches 500, so a
  // note has at most 511 bytes: 499, a space and the longest word, the quoted peace, with 11.
  while (s.size() < 500) {
    x = x * 1103515245u + 12345u;
    s += ' ';
    // The upper bits choose the word, because the low bits of such a generator repeat after a
    // short cycle.
    s += words[(x >> 16) % (sizeof words / sizeof *words)];
  }
  return s;
}

void BM_SearchNotesNoMatch(benchmark::State& state) {
  Scratch scratch;
  auto store = open_store(scratch);
  // TRY leaves the lambda with the error and must() then aborts, so the timed loop does not run on
  // a half-filled store.
  must(store->with_conn([](db::Connection& c) -> Result<void> {
    db::Transaction tx = TRY(db::Transaction::begin(c));
    db::Statement st = TRY(c.prepare(
        "INSERT INTO notes (id, verse_id, quote, content_sha256, body_text, created_at, updated_at, device_id, "
        "content_version) VALUES (?1, ?2, '', '', ?3, ?4, ?4, 'd', 'c')"));
    for (int i = 0; i < 5000; ++i) {
      TRY(st.reset());
      TRY(st.bind_text(1, "note-" + std::to_string(i)));
      // Fills chapters 1 to 50 of book 1, verses 1 to 20. For i = 123 the chapter part is 23 and
      // the verse part is 123 / 50 % 20 = 2, which gives 1024003.
      TRY(st.bind_int(2, 1001001 + (i % 50) * 1000 + i / 50 % 20));
      TRY(st.bind_text(3, note_text(i)));
      TRY(st.bind_int(4, i));
      TRY(st.run());
    }
    return tx.commit();
  }));
  for (auto _ : state) {
    // No generated note has the letter z in it, so the answer must be empty however the words are
    // matched.
    auto hits = store->search_notes("zebra crossing", 8);
    if (!hits || !hits->empty()) std::abort();
    benchmark::DoNotOptimize(hits);
  }
  state.counters["notes"] = 5000;
}
BENCHMARK(BM_SearchNotesNoMatch)->Unit(benchmark::kMillisecond);

void BM_ListBookmarkGroups(benchmark::State& state) {
  Scratch scratch;
  auto store = open_store(scratch);
  for (int g = 0; g < 100; ++g) {
    auto group = store->set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "Group " + std::to_string(g), false});
    if (!group || !*group) std::abort();
    // The 10,000 members go in one call at a time, before the timing starts. The ids are just
    // names; no bookmark is stored under them here.
    for (int m = 0; m < 100; ++m) {
      auto r = store->set_bookmark_group_member(
          model::SetGroupMemberArgs{(*group)->id, "bookmark-" + std::to_string(g) + "-" + std::to_string(m), true});
      if (!r) std::abort();
    }
  }
  for (auto _ : state) {
    auto list = store->list_bookmark_groups();
    if (!list || list->size() != 100 || (*list)[0].bookmark_ids.size() != 100) std::abort();
    benchmark::DoNotOptimize(list);
  }
  state.counters["groups"] = 100;
  state.counters["members"] = 10000;
}
BENCHMARK(BM_ListBookmarkGroups)->Unit(benchmark::kMillisecond);

// 10,000 keys each placed before the current first one, as moves to the front make them.
void BM_FrontInsertionKeys(benchmark::State& state) {
  std::size_t longest = 0;
  for (auto _ : state) {
    std::string first = user::rank::between(std::nullopt, std::nullopt);
    longest = first.size();
    for (int i = 1; i < 10000; ++i) {
      // first is replaced only after next is complete, since between() is given a view of its
      // characters.
      std::string next = user::rank::between(std::nullopt, std::string_view(first));
      // The keys order by plain string comparison, so a key that is not smaller would not put its
      // item in front.
      if (!(next < first)) std::abort();
      first = std::move(next);
      if (first.size() > longest) longest = first.size();
    }
    benchmark::DoNotOptimize(first);
  }
  state.counters["longest_key"] = static_cast<double>(longest);
}
BENCHMARK(BM_FrontInsertionKeys)->Unit(benchmark::kMillisecond);

// Moves to the front of a 100-member group through the store, one transaction each.
void BM_MoveToFront(benchmark::State& state) {
  Scratch scratch;
  auto store = open_store(scratch);
  auto group = store->set_bookmark_group(model::SetBookmarkGroupArgs{std::nullopt, "G", false});
  if (!group || !*group) std::abort();
  const std::string id = (*group)->id;
  for (int m = 0; m < 100; ++m)
    if (!store->set_bookmark_group_member(model::SetGroupMemberArgs{id, "b" + std::to_string(m), true})) std::abort();
  std::size_t longest = 0;
  int moves = 0;
  for (auto _ : state) {
    // The last member goes before the first, so each move makes a new smallest key.
    auto g = store->read_group(id);
    // The read above is part of the timing. It is made anew each round because a move changes
    // which members are first and last.
    if (!g) std::abort();
    auto moved = store->move_bookmark_in_group(
        model::MoveBookmarkArgs{id, g->bookmark_ids.back(), g->bookmark_ids.front()});
    if (!moved) std::abort();
    ++moves;
  }
  // Runs after the timing. max() without GROUP BY yields exactly one row, and this store holds
  // only the one group.
  must(store->with_conn([&](db::Connection& c) -> Result<void> {
    db::Statement st = TRY(c.prepare("SELECT max(length(rank)) FROM bookmark_group_item"));
    TRY(st.step());
    longest = static_cast<std::size_t>(TRY(st.column_int(0)));
    return ok();
  }));
  state.counters["moves"] = moves;
  state.counters["longest_key"] = static_cast<double>(longest);
}
BENCHMARK(BM_MoveToFront)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
