// The annotation store with 10,000 live highlights and 10,000 verse notes spread over the
// canon, on verse texts made up for every canon verse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ostrane/canon.hpp"
#include "user/anchors.hpp"
#include "user/store.hpp"

using namespace ostrane;

namespace {

// Used both to open the store and as the content_version of the rows put in below, so the two
// agree.
const std::string CONTENT(64, 'c');

// The verse ids in canon order. Chapters and verses count from 1 but the index from 0, so
// verses[c] is the verse count of chapter c + 1.
std::vector<VerseId> all_verses() {
  std::vector<VerseId> out;
  for (const auto& b : canon::BOOKS)
    for (std::size_t c = 0; c < b.verses.size(); ++c)
      for (std::uint16_t v = 1; v <= b.verses[c]; ++v) out.push_back(make_verse_id(b.number, c + 1, v));
  return out;
}

// Texts as they stand, or with one word inserted at the front of every verse.
class Verses : public user::VerseText {
 public:
  explicit Verses(const std::vector<VerseId>& ids) {
    for (VerseId id : ids) texts_[id] = "and the word " + std::to_string(id) + " was with them in the beginning";
  }
  // With changed set, each text moves three characters to the right: "and the word 1001001"
  // becomes "lo and the word 1001001". An id that was not given to the constructor yields nullopt.
  std::optional<std::string> verse_text(VerseId id) const override {
    auto it = texts_.find(id);
    if (it == texts_.end()) return std::nullopt;
    return changed ? "lo " + it->second : it->second;
  }
  bool changed = false;

 private:
  std::unordered_map<VerseId, std::string> texts_;
};

// Members are built in the order they are declared; verses is filled from ids, so ids must stand
// above it.
struct Fixture {
  std::filesystem::path dir;
  std::vector<VerseId> ids = all_verses();
  Verses verses{ids};
  std::unique_ptr<user::Store> store;

  Fixture() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ostrane-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    dir = tmpl;
    store = std::move(user::Store::open((dir / "ostrane.sqlite").string(), "bench", CONTENT).value());
    store->with_conn([&](db::Connection& c) {
      // All 20,000 rows go in through one transaction with plain SQL, past the store's own
      // methods; the two statements are prepared once and reset after each row.
      auto tx = db::Transaction::begin(c).value();
      auto hl = c.prepare(
                     "INSERT INTO highlights (id, verse_id, quote, content_sha256, start_offset, end_offset, color, "
                     "created_at, updated_at, device_id, content_version) VALUES (?1, ?2, 'word', ?3, 4, 8, 'amber', "
                     "1, 1, 'bench', ?4)")
                    .value();
      auto nt = c.prepare(
                     "INSERT INTO notes (id, verse_id, quote, content_sha256, body_text, created_at, updated_at, "
                     "device_id, content_version, scope) VALUES (?1, ?2, ?3, ?4, 'a note', 1, 1, 'bench', ?5, "
                     "'verse')")
                    .value();
      // Spreads the rows evenly. With 31,102 verses the step is 3, so highlights fall on positions
      // 0, 3, 6 and notes on 1, 4, 7. A step of 2 or more keeps each verse to one row and the last
      // note, at 9,999 steps plus 1, in range.
      const std::size_t step = ids.size() / 10'000;
      for (std::size_t i = 0; i < 10'000; ++i) {
        const VerseId h = ids[i * step], n = ids[i * step + 1];
        const std::string htext = *verses.verse_text(h), ntext = *verses.verse_text(n);
        (void)hl.bind_text(1, "h" + std::to_string(i));
        (void)hl.bind_int(2, h);
        (void)hl.bind_text(3, user::anchors::verse_sha256(htext));
        (void)hl.bind_text(4, CONTENT);
        if (!hl.run()) std::abort();
        (void)hl.reset();
        (void)nt.bind_text(1, "n" + std::to_string(i));
        (void)nt.bind_int(2, n);
        (void)nt.bind_text(3, ntext);
        (void)nt.bind_text(4, user::anchors::verse_sha256(ntext));
        (void)nt.bind_text(5, CONTENT);
        if (!nt.run()) std::abort();
        (void)nt.reset();
      }
      if (!tx.commit()) std::abort();
    });
  }
  ~Fixture() {
    // The store goes first, so that it is done with the database before the folder is deleted.
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// One fixture serves all the benchmarks here, so rows changed in one are seen by the next.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SetHighlightOneVerse(benchmark::State& state) {
  Fixture& f = fixture();
  model::SetHighlightArgs args;
  args.start_verse_id = args.end_verse_id = 43003016;
  args.start_offset = 4;
  args.end_offset = 8;
  int i = 0;
  for (auto _ : state) {
    // Within a run the colour flips each round, amber then sky, so a call does not ask for the
    // colour the call before it set.
    args.color = ++i % 2 ? "amber" : "sky";
    auto r = f.store->set_highlight(args, f.verses);
    if (!r) state.SkipWithError(r.error().message().c_str());
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SetHighlightOneVerse)->Unit(benchmark::kMicrosecond);

void BM_ListHighlightsOfAChapter(benchmark::State& state) {
  Fixture& f = fixture();
  std::size_t n = 0;
  for (auto _ : state) {
    // Ids are book times 1,000,000 plus chapter times 1,000 plus verse, so this range is book 19,
    // chapter 119, verses 1 to 176.
    auto r = f.store->list_highlights(19119001, 19119176);  // Psalm 119
    if (!r) state.SkipWithError(r.error().message().c_str());
    n = r->size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["highlights"] = static_cast<double>(n);
}
BENCHMARK(BM_ListHighlightsOfAChapter)->Unit(benchmark::kMicrosecond);

// Every row checked against unchanged text: nothing to write.
void BM_ReanchorUnchangedContent(benchmark::State& state) {
  Fixture& f = fixture();
  f.verses.changed = false;
  (void)f.store->reanchor(f.verses, false);  // settle the rows the other benchmarks touched
  std::uint32_t touched = 0;
  for (auto _ : state) {
    auto r = f.store->reanchor(f.verses, false);
    if (!r) state.SkipWithError(r.error().message().c_str());
    touched = r->moved + r->flagged;
  }
  // Rows moved plus rows flagged in the last round; 0 shows that the timing is of checking alone.
  state.counters["written"] = touched;
}
BENCHMARK(BM_ReanchorUnchangedContent)->Unit(benchmark::kMillisecond);

// Every verse text gains one word (and loses it again on the next round): every row moves,
// in one transaction.
void BM_ReanchorEveryVerseChanged(benchmark::State& state) {
  Fixture& f = fixture();
  std::uint32_t moved = 0;
  for (auto _ : state) {
    f.verses.changed = !f.verses.changed;
    auto r = f.store->reanchor(f.verses, false);
    if (!r) state.SkipWithError(r.error().message().c_str());
    moved = r->moved;
  }
  state.counters["moved"] = moved;
  // The fixture outlives this function, so the flag is put back for whatever runs next.
  f.verses.changed = false;
}
BENCHMARK(BM_ReanchorEveryVerseChanged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
