// The sync code on a real store: importing a heavy user's file, the sync cycle with five such
// peers, the once-a-second import check, the Markdown export and the status screen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sync/apply.hpp"
#include "sync/file.hpp"
#include "sync/folder.hpp"
#include "text/digest.hpp"
#include "user/anchors.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

using namespace ostrane;
using namespace ostrane::sync;
namespace fs = std::filesystem;

namespace {

const std::string kContent(64, 'c');

// A folder for one benchmark. Make it before the store, so that the store is destroyed first and
// its files are no longer in use when the folder goes.
struct Folder {
  fs::path path;
  Folder() {
    std::string tmpl = (fs::temp_directory_path() / "ostrane-bench-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Gives the same text for every id, so no verse is ever missing during an import, a sync or an
// export.
class FixedVerses : public user::VerseText {
 public:
  std::optional<std::string> verse_text(VerseId) const override { return "For God so loved the world"; }
};

// Spreads i over the books, their chapters and verses 1 to 5. For i = 70 the book index is 4 and
// the verse is 1 + 70 / 66 % 5 = 2; if that book has 34 chapters, the chapter is 3.
VerseId verse(std::int64_t i) {
  const auto& b = canon::BOOKS[static_cast<std::size_t>(i % 66)];
  const auto ch = static_cast<std::int64_t>(i % b.chapter_count()) + 1;
  return make_verse_id(b.number, ch, 1 + (i / 66) % 5);
}

// The heavy user: 10,000 highlights, 5,000 notes, 2,000 bookmarks, 50 groups, 2,000 group
// items. `edition` shifts every record's time and content, so two editions differ everywhere.
SyncFile heavy(const std::string& device, std::uint64_t id_base, int edition) {
  SyncFile f;
  f.exported_at = 1'700'000'005'000 + edition;
  f.device = {device, "reader (linux)"};
  f.content_version = kContent;
  // edition moves the second time and not the first, so a higher edition is the same record
  // changed later.
  auto common = [&](std::int64_t i) {
    return Common{1'700'000'000'000 + i, 1'700'000'001'000 + i + edition, std::nullopt, device, kContent};
  };
  // The id depends on id_base and n alone: base 2 and n = 20000 give
  // 0190f3a2-0002-7000-8000-000000004e20, with n in hex. The same base in a later edition
  // therefore names the same records, and another base names new ones, as long as the bases differ
  // in their low 16 bits.
  auto id = [&](std::uint64_t n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "0190f3a2-%04x-7000-8000-%012llx", static_cast<unsigned>(id_base & 0xffff),
                  static_cast<unsigned long long>(n));
    return std::string(buf);
  };
  const char* colors[] = {"amber", "sage", "sky", "rose"};
  const std::string tag = std::to_string(edition);
  // The five kinds start their ids at 0, 20000, 40000, 50000 and 60000, so the ranges do not
  // touch. Each edition moves the colours one step on: highlight 0 goes from amber to sage.
  for (int i = 0; i < 10000; ++i)
    f.highlights.push_back({id(i), {verse(i), "For God so loved the world", std::string(64, 'a'), refs::Span{4, 26}},
                            colors[(i + edition) % 4], common(i)});
  for (int i = 0; i < 5000; ++i)
    f.notes.push_back({id(20000 + i), {verse(i), "In the beginning", std::string(64, 'b'), std::nullopt},
                       {model::NoteBody::Text{std::string(200, 'n') + tag}}, common(i), "verse"});
  for (int i = 0; i < 2000; ++i) f.bookmarks.push_back({id(40000 + i), verse(i), "label " + tag, common(i)});
  for (int i = 0; i < 50; ++i) f.bookmark_groups.push_back({id(50000 + i), "Group " + std::to_string(i) + tag, common(i)});
  // Item i joins bookmark i to group i % 50, 40 to a group. The ids are read back from the lists
  // filled above, so those loops have to come first.
  for (int i = 0; i < 2000; ++i)
    f.group_items.push_back({id(60000 + i), f.bookmark_groups[static_cast<std::size_t>(i % 50)].id,
                             f.bookmarks[static_cast<std::size_t>(i)].id, "m" + std::to_string(i + 1), common(i)});
  f.position = SyncPosition{43003016, 1'700'000'004'000};
  return f;
}

std::unique_ptr<user::Store> open(const Folder& f) {
  return user::Store::open((f.path / "ostrane.sqlite").string(), "bench (linux)", kContent).value();
}

model::MergeReport merge_text(user::Store& s, const std::string& text) {
  std::vector<InputFile> in;
  in.push_back(InputFile::read("peer.ostrane-annotations.json", text));
  return s.merge_files(std::move(in), FixedVerses()).value();
}

// Used with id base 1. fill_folder() starts at base 2 and numbers its own devices, so the two sets
// of records do not overlap.
const std::string peer_device = "0190f3a2-0000-7000-8000-00000000beef";

void BM_ImportIdentical(benchmark::State& state) {
  Folder dir;
  auto store = open(dir);
  const std::string text = to_json(heavy(peer_device, 1, 0)).value();
  // This merge adds the records and is not timed; the ones in the loop meet a store that has
  // already taken them in.
  merge_text(*store, text);
  std::uint64_t written = 0;
  for (auto _ : state) {
    const model::MergeReport r = merge_text(*store, text);
    written += r.highlights_added + r.highlights_updated + r.notes_added + r.notes_updated + r.bookmarks_added +
               r.bookmarks_updated;
  }
  // Summed over all rounds, so a single highlight, note or bookmark written in any of them shows.
  // Groups and their items are not in the sum.
  state.counters["records_written"] = static_cast<double>(written);
  state.counters["file_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ImportIdentical)->Unit(benchmark::kMillisecond);

void BM_ImportEveryRecordChanged(benchmark::State& state) {
  Folder dir;
  auto store = open(dir);
  merge_text(*store, to_json(heavy(peer_device, 1, 0)).value());
  int edition = 0;
  std::uint64_t updated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Making the next edition is left out of the time. The number rises each round, so no round
    // gets the text of the one before.
    const std::string text = to_json(heavy(peer_device, 1, ++edition)).value();
    state.ResumeTiming();
    const model::MergeReport r = merge_text(*store, text);
    updated += r.highlights_updated + r.notes_updated + r.bookmarks_updated;
  }
  // An average per round: 10,000 highlights, 5,000 notes and 2,000 bookmarks make 17,000 when all
  // of them are updated.
  state.counters["updated_per_import"] = static_cast<double>(updated) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ImportEveryRecordChanged)->Unit(benchmark::kMillisecond);

struct NoToken : SyncScope {
  std::optional<std::string> token_for(const fs::path&) override { return std::nullopt; }
};

// A sync folder holding `peers` heavy users' files, each with its own device and record ids.
void fill_folder(const fs::path& folder, int peers) {
  // Peer 0 gets the device ending in 1 and id base 2, peer 4 the device ending in 5 and base 6.
  // The folder must exist already, as ofstream does not make one and does not throw by default.
  for (int p = 0; p < peers; ++p) {
    char dev[40];
    std::snprintf(dev, sizeof dev, "0190f3a2-0000-7000-8000-%012d", p + 1);
    std::ofstream(folder / (std::string(dev) + std::string(folder::kSuffix)), std::ios::binary)
        << to_json(heavy(dev, static_cast<std::uint64_t>(p + 2), 0)).value();
  }
}

void BM_SyncNowFivePeers(benchmark::State& state) {
  Folder dir;
  fs::create_directory(dir.path / "shared");
  fill_folder(dir.path / "shared", 5);
  auto store = open(dir);
  NoToken scope;
  (void)store->set_sync_folder(dir.path / "shared", scope).value();
  const FixedVerses verses;
  if (state.range(0) == 0) {
    // Steady state: everything already merged once.
    (void)store->sync_now(verses).value();
    for (auto _ : state) benchmark::DoNotOptimize(store->sync_now(verses).value());
  } else {
    // The first cycle: 95,000 records merged into an empty store.
    for (auto _ : state) {
      state.PauseTiming();
      // The store goes before its files do. The -wal and -shm files are removed too, because
      // SQLite could take a log left beside a new database for its own; remove() on a missing file
      // is no error.
      store.reset();
      fs::remove(dir.path / "ostrane.sqlite");
      fs::remove(dir.path / "ostrane.sqlite-wal");
      fs::remove(dir.path / "ostrane.sqlite-shm");
      store = open(dir);
      (void)user::kv::set_kv(*store, folder::kSyncFolder, (dir.path / "shared").string()).value();
      state.ResumeTiming();
      benchmark::DoNotOptimize(store->sync_now(verses).value());
    }
  }
}
// A fixed count of 3 stops the library from trying out larger counts, each of which would build
// the five files again.
BENCHMARK(BM_SyncNowFivePeers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// What a highlight set during the first sync cycle waits for: a second thread takes the store
// lock over and over while five heavy peers are merged into an empty store. Its longest wait
// stands beside the longest single peer file's merge (its transaction and the reading around it).
void BM_StoreWaitDuringFirstSync(benchmark::State& state) {
  Folder dir;
  fs::create_directory(dir.path / "shared");
  fill_folder(dir.path / "shared", 5);
  const FixedVerses verses;
  std::vector<fs::path> peers;
  // Listed before any store has used the folder, so it holds the five peers and nothing else;
  // reset_store relies on that to tell which files to delete.
  for (const auto& e : fs::directory_iterator(dir.path / "shared")) peers.push_back(e.path());
  double longest_wait_ms = 0, longest_file_ms = 0;
  // A fresh store is a new device: the own file an earlier cycle wrote would be one more peer.
  const auto reset_store = [&] {
    for (const auto& e : fs::directory_iterator(dir.path / "shared"))
      if (std::find(peers.begin(), peers.end(), e.path()) == peers.end()) fs::remove(e.path());
    fs::remove(dir.path / "ostrane.sqlite");
    fs::remove(dir.path / "ostrane.sqlite-wal");
    fs::remove(dir.path / "ostrane.sqlite-shm");
    auto store = open(dir);
    (void)user::kv::set_kv(*store, folder::kSyncFolder, (dir.path / "shared").string()).value();
    return store;
  };
  for (auto _ : state) {
    state.PauseTiming();
    {
      // One peer's file alone into an empty store, for the comparison.
      auto single = reset_store();
      std::ifstream in(peers.front(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The benchmark's timer is paused, so this merge has a clock of its own. Reading the file
      // from disk is done before it starts.
      const auto t0 = std::chrono::steady_clock::now();
      merge_text(*single, text);
      longest_file_ms = std::max(
          longest_file_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // single ended with the block above, so its database files can be removed here.
    auto store = reset_store();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      while (!done.load()) {
        // The callback below does no work, so what is timed is in essence the wait for the store.
        const auto t0 = std::chrono::steady_clock::now();
        (void)store->with_conn([](db::Connection&) { return 0; });
        // Written by this thread alone and read after join(), so a plain double is enough.
        longest_wait_ms = std::max(
            longest_wait_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    state.ResumeTiming();
    benchmark::DoNotOptimize(store->sync_now(verses).value());
    state.PauseTiming();
    done.store(true);
    // The thread uses store and done by reference, so it has to end before they go out of scope.
    waiter.join();
    state.ResumeTiming();
  }
  state.counters["longest_wait_ms"] = longest_wait_ms;
  state.counters["one_file_merge_ms"] = longest_file_ms;
}
BENCHMARK(BM_StoreWaitDuringFirstSync)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportDueTwentyPeers(benchmark::State& state) {
  Folder dir;
  fs::create_directory(dir.path / "shared");
  for (int p = 0; p < 20; ++p)
    std::ofstream(dir.path / "shared" / ("peer-" + std::to_string(p) + std::string(folder::kSuffix))) << "{}";
  // Names without the suffix, so that each check has forty files to look through and only half of
  // them bear a peer's name.
  for (int p = 0; p < 20; ++p) std::ofstream(dir.path / "shared" / ("other-" + std::to_string(p) + ".txt")) << "x";
  auto store = open(dir);
  (void)user::kv::set_kv(*store, folder::kSyncFolder, (dir.path / "shared").string()).value();
  for (auto _ : state) benchmark::DoNotOptimize(store->import_due().value());
}
BENCHMARK(BM_ImportDueTwentyPeers)->Unit(benchmark::kMicrosecond);

void BM_ExportMarkdown17000(benchmark::State& state) {
  Folder dir;
  auto store = open(dir);
  merge_text(*store, to_json(heavy(peer_device, 1, 0)).value());
  const FixedVerses verses;
  std::uint64_t bytes = 0;
  for (auto _ : state) bytes = store->export_markdown(dir.path / "out.md", false, verses).value().bytes;
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ExportMarkdown17000)->Unit(benchmark::kMillisecond);

void BM_SyncStatusFivePeers(benchmark::State& state) {
  Folder dir;
  fs::create_directory(dir.path / "shared");
  fill_folder(dir.path / "shared", 5);
  std::uint64_t total = 0;
  for (const auto& e : fs::directory_iterator(dir.path / "shared")) total += e.file_size();
  auto store = open(dir);
  (void)user::kv::set_kv(*store, folder::kSyncFolder, (dir.path / "shared").string()).value();
  (void)store->sync_status().value();
  // 0: the settings screen asking again while the peers' files stay as they are; 1: every
  // peer's file changed (a new modification time) since the last look.
  const bool changed = state.range(0) == 1;
  std::int64_t tick = 0;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      ++tick;
      // Both times are set to a whole second that rises each round, so the change shows even where
      // file times are coarse. Contents and sizes stay the same.
      const struct timespec times[2] = {{1'700'000'000 + tick, 0}, {1'700'000'000 + tick, 0}};
      for (const auto& e : fs::directory_iterator(dir.path / "shared"))
        (void)::utimensat(AT_FDCWD, e.path().c_str(), times, 0);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(store->sync_status().value());
  }
  // The total was taken before the store was opened, so it covers the five peers alone. Dividing
  // by 5e6 is five files times a million bytes: 30,000,000 bytes in all show as 6.
  state.counters["MB_per_peer"] = static_cast<double>(total) / 5e6;
}
BENCHMARK(BM_SyncStatusFivePeers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
