// A heavy user's annotations file: writing it, reading and fitting it, merging it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sync/file.hpp"
#include "sync/merge.hpp"
#include "sync/validate.hpp"
#include "text/digest.hpp"

using namespace ostrane;
using namespace ostrane::sync;

// Heap accounting, so the reader's peak memory can be compared with the file's size.
std::atomic<std::size_t> g_live{0};
// The highest g_live seen since it was last set; BM_ParseNormalise sets it back to the current
// level each round.
std::atomic<std::size_t> g_peak{0};

// Stands outside any namespace, since a replacement operator new has to be global. The library's
// new[] calls it by default, so arrays are counted as well.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  // The usable size is counted, not n, because delete can ask malloc for that same number and the
  // two sides then balance.
  const std::size_t live = g_live += malloc_usable_size(p);
  std::size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop goes on until this thread's value is stored or
  // another thread has stored one at least as high.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_live -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

Common common(std::int64_t i) {
  return Common{1700000000000 + i, 1700000001000 + i, std::nullopt, "0190f3a2-7b1c-7d2e-8f00-aabbccddeeff",
                std::string(64, 'c')};
}

// For i = 70 the book index is 70 % 66 = 4; if that book has 34 chapters, the chapter is 70 % 34 +
// 1 = 3. Verse 1 is used because every chapter has one.
VerseId verse(std::int64_t i) {
  const auto& b = canon::BOOKS[static_cast<std::size_t>(i % 66)];
  const auto ch = static_cast<std::int64_t>(i % b.chapter_count()) + 1;
  return make_verse_id(b.number, ch, 1);
}

// 10,000 highlights, 5,000 notes, 2,000 bookmarks, 50 groups, 2,000 group items.
SyncFile heavy() {
  SyncFile f;
  f.exported_at = 1700000005000;
  f.device = {"0190f3a2-7b1c-7d2e-8f00-aabbccddeeff", "reader (linux)"};
  f.content_version = std::string(64, 'c');
  for (int i = 0; i < 10000; ++i) {
    f.highlights.push_back({text::uuid_v7(i), {verse(i), "For God so loved the world", std::string(64, 'a'), refs::Span{4, 26}},
                            "amber", common(i)});
  }
  for (int i = 0; i < 5000; ++i) {
    f.notes.push_back({text::uuid_v7(20000 + i), {verse(i), "In the beginning", std::string(64, 'b'), std::nullopt},
                       {model::NoteBody::Text{std::string(200, 'n')}}, common(i), "verse"});
  }
  for (int i = 0; i < 2000; ++i) f.bookmarks.push_back({text::uuid_v7(40000 + i), verse(i), "label", common(i)});
  for (int i = 0; i < 50; ++i) f.bookmark_groups.push_back({text::uuid_v7(50000 + i), "Group " + std::to_string(i), common(i)});
  for (int i = 0; i < 2000; ++i) {
    // Item i ties bookmark i to group i % 50, so each group gets 40 bookmarks and no bookmark is
    // used twice.
    f.group_items.push_back({text::uuid_v7(60000 + i), f.bookmark_groups[static_cast<std::size_t>(i % 50)].id,
                             f.bookmarks[static_cast<std::size_t>(i)].id, "m" + std::to_string(i), common(i)});
  }
  f.position = SyncPosition{43003016, 1700000004000};
  return f;
}

const SyncFile& file() {
  static const SyncFile f = heavy();
  return f;
}

const std::string& text() {
  static const std::string t = to_json(file()).value();
  return t;
}


void BM_ToJson(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(to_json(file()));
  state.counters["bytes"] = static_cast<double>(text().size());
}
BENCHMARK(BM_ToJson)->Unit(benchmark::kMillisecond);

void BM_ParseNormalise(benchmark::State& state) {
  const std::size_t size = text().size();
  std::size_t worst = 0;
  for (auto _ : state) {
    // The text and whatever else is live already belongs to base, so only what the reader adds is
    // measured.
    const std::size_t base = g_live.load();
    g_peak.store(base);
    {
      auto p = parse(text(), "peer.json");
      benchmark::DoNotOptimize(normalise(std::get<Parsed>(p).file));
    }
    // p is gone by now, but the peak keeps its height. A base of 10 MB and a peak of 30 MB make
    // 20, which for a 5 MB file shows as 4.
    worst = std::max(worst, g_peak.load() - base);
  }
  // The most memory held at once while reading, against the file's size.
  state.counters["peak_heap_x_file"] = static_cast<double>(worst) / static_cast<double>(size);
}
BENCHMARK(BM_ParseNormalise)->Unit(benchmark::kMillisecond);

void BM_MergeEqual(benchmark::State& state) {
  // Both sides come from the same file, so the merge has no difference to bring over.
  const Snapshot local = Snapshot::from_file(file());
  const std::vector<std::pair<SyncFile, Snapshot>> files{{file(), Snapshot::from_file(file())}};
  for (auto _ : state) benchmark::DoNotOptimize(merge::merge(local, files, 1700000006000));
}
BENCHMARK(BM_MergeEqual)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
