// The sync loop over a real facade, a temporary store and a sync folder, with the clock, the
// standard-error sink and the thread start injected.
#include <gtest/gtest.h>

#include "../../../core/tests/facade_fixture.hpp"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "commands/security_scope.hpp"
#include "facade/test_parts.hpp"
#include "sync_loop/sync_loop.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

using namespace ostrane;
using sync_loop::SyncLoop;
namespace fs = std::filesystem;

namespace {

// The other device's id. It names that device's file in the sync folder and also appears inside
// the file, so the two agree.
const std::string kPeer = "0190f3a2-0000-7000-8000-00000000beef";

// A whole export from the other device with one amber highlight. It lies on the verse that
// highlight() marks, which lets a test see both devices' highlights side by side.
std::string peer_text() {
  return R"({"format":"ostrane-annotations","version":1,"exportedAt":4000,"device":{"id":")" + kPeer +
         R"(","name":"Phone"},"contentVersion":"x","highlights":[{"id":"h1","anchor":{"verseId":43003016,)"
         R"("quote":"For God","contentSha256":"s"},"color":"amber","createdAt":1,"updatedAt":2,"deviceId":")" +
         kPeer + R"(","contentVersion":"x"}]})";
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Joins a real core, store and sync folder to a loop whose clock and output the test controls. Two
// clocks run separately: store_ms stamps what is written to the store, and now is what the loop
// reads. A test sets the gap between them to decide whether a change has settled.
class SyncLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ostrane-syncloop-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    core = std::make_shared<OstraneCore>(dir);
    // The store reads its clock through this function at each call, so a later change to store_ms
    // affects the next write.
    store = facade_test::attach_one_verse_and_store(*core, dir, [this] { return store_ms.load(); });
    ASSERT_NE(store, nullptr);
    // Beside the data folder: a sync folder may not lie inside it.
    shared = dir.string() + "-shared";
    fs::create_directory(shared);
    security_scope::PlatformScope scope;
    auto chosen = core->set_sync_folder(shared, scope);
    ASSERT_TRUE(chosen.ok());
    ASSERT_EQ(chosen->status, model::SetSyncFolderResult::Status::Ok) << chosen->text;
    // The file this device writes is named after its own id; tests read it to see whether a sync
    // took place.
    own = shared / (store->device_id() + ".ostrane-annotations.json");
  }
  void TearDown() override {
    // The loop goes first, because its state function holds its own reference to the core. The
    // folders are removed last.
    loop.reset();
    core.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(shared, ec);
  }

  std::shared_ptr<SyncLoop> make_loop(std::shared_ptr<OstraneCore> state) {
    sync_loop::Environment env;
    // Captures the fixture, so the loop must not run past TearDown.
    env.now_ms = [this] { return now.load(); };
    env.write_line = [this](std::string_view line) {
      std::lock_guard<std::mutex> g(lines_lock);
      lines.emplace_back(line);
    };
    // Waiting is skipped; tests call tick() themselves and move the clock by hand.
    env.sleep = [](std::chrono::milliseconds) {};
    return SyncLoop::create([state] { return state; }, env);
  }
  std::vector<std::string> take_lines() {
    std::lock_guard<std::mutex> g(lines_lock);
    // Hands over the lines and leaves the list empty, so each check sees only what was printed
    // since the last one.
    return std::exchange(lines, {});
  }
  std::optional<std::string> recorded() { return user::kv::get_kv(*store, "sync_last_error"); }
  // A local change: a "sage" highlight, which the own file shows once synced.
  void highlight() {
    model::SetHighlightArgs args;
    // A range of a single verse, since start and end are the same.
    args.start_verse_id = args.end_verse_id = 43003016;
    args.color = "sage";
    auto written = core->set_highlight(args);
    ASSERT_TRUE(written.ok()) << written.error().message();
  }

  fs::path dir, shared, own;
  // The clocks are atomic so that they can be set while another thread reads them.
  std::atomic<std::int64_t> store_ms{5'000};
  std::atomic<std::int64_t> now{5'000};
  std::shared_ptr<OstraneCore> core;
  std::shared_ptr<user::Store> store;
  std::shared_ptr<SyncLoop> loop;
  std::mutex lines_lock;
  std::vector<std::string> lines;
};

TEST_F(SyncLoopTest, ForcedFirstTickThenASettledChangeThenANewPeer) {
  loop = make_loop(core);
  loop->rearm();
  // A forced tick syncs without waiting for a change, so the own file appears although nothing has
  // been highlighted yet.
  loop->tick(true);
  ASSERT_TRUE(fs::exists(own));
  EXPECT_EQ(slurp(own).find("\"sage\""), std::string::npos);

  store_ms = 10'000;
  highlight();
  // 1,999 ms after the change, one short of the two seconds it needs to settle; at 12,000 the gap
  // is exactly 2,000 and the sync runs.
  now = 11'999;
  loop->tick(false);
  EXPECT_EQ(slurp(own).find("\"sage\""), std::string::npos) << "synced before the change settled";
  now = 12'000;
  loop->tick(false);
  EXPECT_NE(slurp(own).find("\"sage\""), std::string::npos);

  std::ofstream(shared / (kPeer + ".ostrane-annotations.json")) << peer_text();
  // One millisecond after the last sync. A new file from another device is taken in at once,
  // without the settling time a local change has.
  now = 12'001;
  loop->tick(false);
  // The peer's highlight joins the local one on the same verse instead of replacing it.
  EXPECT_EQ(store->list_all_highlights()->size(), 2u);
  EXPECT_EQ(take_lines(), std::vector<std::string>{});
  EXPECT_EQ(loop->backoff(), sync_loop::Backoff{});
}

TEST_F(SyncLoopTest, AGoneFolderBacksOffAndRecordsEachTextOnce) {
  loop = make_loop(core);
  // A first success, so that the failures below start from an empty back-off.
  loop->tick(true);
  ASSERT_TRUE(take_lines().empty());
  fs::remove_all(shared);
  highlight();  // a change waits, so every unforced tick finds a sync due

  // Attempt times and the delay each failure announces.
  const std::vector<std::pair<std::int64_t, int>> attempts = {
      {100'000, 30}, {130'000, 60}, {190'000, 120}, {310'000, 240}, {550'000, 480}, {1'030'000, 600}, {1'630'000, 600}};
  std::string message;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const auto [at, seconds] = attempts[i];
    if (i > 0) {
      // One millisecond early nothing may be tried, which fixes the exact edge of each delay.
      now = at - 1;
      loop->tick(false);
      EXPECT_TRUE(take_lines().empty()) << "attempted before " << at;
    }
    now = at;
    loop->tick(false);
    auto got = take_lines();
    ASSERT_EQ(got.size(), 1u) << at;
    const std::string suffix = " (next attempt in " + std::to_string(seconds) + " s)\n";
    ASSERT_EQ(got[0].rfind("ostrane: sync failed \u2014 ", 0), 0u) << got[0];
    ASSERT_GE(got[0].size(), suffix.size());
    EXPECT_EQ(got[0].substr(got[0].size() - suffix.size()), suffix);
    if (i == 0) {
      // Cuts off the prefix and the retry note, which leaves the engine's own message. That is the
      // part recorded in the store.
      message = got[0].substr(std::string("ostrane: sync failed \u2014 ").size());
      message.resize(message.size() - suffix.size());
      EXPECT_EQ(recorded(), message);
      // A second failure with the same text must not hand it over again.
      ASSERT_TRUE(user::kv::delete_kv(*store, "sync_last_error").ok());
    }
  }
  // Still absent after six more failures with the same text, so none of them wrote it again.
  EXPECT_EQ(recorded(), std::nullopt);
  EXPECT_EQ(loop->backoff().failures, 7u);
  // The last attempt at 1,630,000 plus the longest delay of 600,000.
  EXPECT_EQ(loop->backoff().next_attempt_ms, 2'230'000);

  // A focus during the back-off syncs at once and, failing, lengthens it.
  now = 1'700'000;
  loop->tick(true);
  EXPECT_EQ(take_lines().size(), 1u);
  EXPECT_EQ(loop->backoff().failures, 8u);
  // Counted from the forced attempt, 1,700,000 + 600,000, and not from the time that had been
  // planned.
  EXPECT_EQ(loop->backoff().next_attempt_ms, 2'300'000);

  fs::create_directory(shared);
  // Planted so that the clearing can be seen: the key had been deleted above and would read as
  // absent in any case.
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_last_error", "stale").ok());
  loop->tick(true);
  EXPECT_EQ(recorded(), std::nullopt) << "the success hands over the clearing";
  EXPECT_EQ(loop->backoff(), sync_loop::Backoff{});
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_last_error", "stale").ok());
  loop->tick(true);
  EXPECT_EQ(recorded(), "stale") << "a second success hands nothing over";
  EXPECT_TRUE(take_lines().empty());
}

TEST_F(SyncLoopTest, TheNextAttemptSaturatesAtTheEndOfTime) {
  loop = make_loop(core);
  fs::remove_all(shared);
  // Adding the 30,000 ms delay to this would overflow, so the next attempt has to stop at the
  // largest value.
  now = std::numeric_limits<std::int64_t>::max() - 10;
  loop->tick(true);
  EXPECT_EQ(loop->backoff(), (sync_loop::Backoff{std::numeric_limits<std::int64_t>::max(), 30'000, 1}));
  loop->tick(false);  // not before the end of time
  // One line in all: the clock stands 10 ms before the planned time, so the unforced tick did not
  // try.
  EXPECT_EQ(take_lines().size(), 1u);
}

TEST_F(SyncLoopTest, APlantedTokenKeepsTheRearmSentenceUntilASuccess) {
  // Stands for a folder token kept from an earlier run, which is what makes rearm() report its
  // sentence.
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_bookmark", "token").ok());
  fs::remove_all(shared);
  loop = make_loop(core);
  loop->rearm();
  const std::string rearm(sync_loop::kRearmSentence);
  EXPECT_EQ(rearm.size(), 180u);
  EXPECT_EQ(take_lines(), std::vector<std::string>{"ostrane: " + rearm + "\n"});
  EXPECT_EQ(recorded(), rearm);

  loop->tick(true);
  auto failed = take_lines();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].find(rearm), std::string::npos) << "the line carries the engine's message";
  // The failure is printed but does not overwrite the recorded sentence, which stays until a sync
  // succeeds.
  EXPECT_EQ(recorded(), rearm);

  fs::create_directory(shared);
  loop->tick(true);
  EXPECT_EQ(recorded(), std::nullopt);
  fs::remove_all(shared);
  loop->tick(true);
  ASSERT_EQ(take_lines().size(), 1u);
  ASSERT_TRUE(recorded());
  // The success has ended the hold, so a later failure records its own message again.
  EXPECT_NE(*recorded(), rearm);
}

TEST_F(SyncLoopTest, WithoutAStoreOrStateNothingIsPrinted) {
  // A core with neither content nor store attached, which has nothing to sync.
  auto bare = std::make_shared<OstraneCore>(dir);
  loop = make_loop(bare);
  loop->rearm();
  loop->tick(true);
  loop->tick(false);
  // Here the state function returns null, so the loop has to check for that before it uses the
  // core.
  auto stateless = make_loop(nullptr);
  stateless->rearm();
  stateless->tick(true);
  EXPECT_TRUE(take_lines().empty());
}

// Whether each value reaches the store: a sentinel planted before the call stays when nothing
// was handed over. The first value always goes, so an error left by an earlier run is cleared.
TEST_F(SyncLoopTest, EachDifferentErrorIsHandedOverOnceAndTheFirstAlways) {
  loop = make_loop(core);
  struct Step {
    std::optional<std::string> value;
    bool handed_over;
  };
  // Only the value just before counts: "disk full" goes again after "gone", though it was handed
  // over earlier.
  const std::vector<Step> steps = {
      {std::nullopt, true}, {std::nullopt, false}, {"disk full", true}, {"disk full", false},
      {"gone", true},       {"disk full", true},   {std::nullopt, true}, {std::nullopt, false},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    ASSERT_TRUE(user::kv::set_kv(*store, "sync_last_error", "sentinel").ok());
    loop->record_error(*core, steps[i].value);
    // When an empty value is handed over the key is removed, so the record reads as absent and not
    // as an empty text.
    EXPECT_EQ(recorded(), steps[i].handed_over ? steps[i].value : std::optional<std::string>("sentinel"))
        << "step " << i;
  }
}

TEST_F(SyncLoopTest, TheFirstForcedTickWithoutAFolderClearsAStaleError) {
  security_scope::PlatformScope scope;
  // Takes the sync folder away, so the tick has nowhere to sync to; that is no failure, and it
  // still clears the old error.
  ASSERT_TRUE(core->set_sync_folder(std::nullopt, scope).ok());
  ASSERT_TRUE(user::kv::set_kv(*store, "sync_last_error", "left by the last run").ok());
  loop = make_loop(core);
  loop->rearm();
  loop->tick(true);
  EXPECT_EQ(recorded(), std::nullopt);
  EXPECT_TRUE(take_lines().empty());
  EXPECT_EQ(loop->backoff(), sync_loop::Backoff{});
}

TEST(SyncLoopDelay, ShiftsAreCappedAndSaturate) {
  // 30,000 doubled four times is 480,000; a fifth would give 960,000 and is cut to 600,000. The
  // counts from 32 up matter because shifting a 32-bit value that far is undefined, so the count
  // needs a limit before the shift.
  const std::vector<std::pair<std::uint32_t, std::int64_t>> cases = {
      {0, 30'000}, {1, 60'000}, {4, 480'000}, {5, 600'000}, {31, 600'000}, {32, 600'000}, {4'294'967'295u, 600'000}};
  for (auto [failures, delay] : cases) EXPECT_EQ(sync_loop::retry_delay_ms(failures), delay) << failures;
}

// One forced tick runs while the test holds it; focus changes meanwhile start no second thread,
// and no two ticks ever overlap.
TEST_F(SyncLoopTest, RapidFocusStartsOneTickAtATime) {
  fs::remove_all(shared);  // every tick fails and prints, inside the gate
  std::mutex m;
  std::condition_variable cv;
  bool hold = true;
  // inside counts ticks between reading the clock and printing their failure, most keeps the
  // highest number seen at once, and threads counts the starts.
  std::atomic<int> inside{0}, most{0}, threads{0};
  sync_loop::Environment env;
  env.now_ms = [&] {
    int n = ++inside;
    int seen = most.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once the
    // stored value is at least n.
    while (n > seen && !most.compare_exchange_weak(seen, n)) {
    }
    std::unique_lock<std::mutex> l(m);
    // Holds the first tick inside the loop until the test lets it go; afterwards calls pass
    // straight through.
    cv.wait(l, [&] { return !hold; });
    return std::int64_t{5'000};
  };
  // Closes what now_ms opened. This works because each failing tick prints exactly one line.
  env.write_line = [&](std::string_view) { --inside; };
  env.start_thread = [&](std::function<void()> fn) {
    ++threads;
    // Detached, so nothing can be joined. The test waits on foreground_running() before it ends,
    // as the callbacks use its local variables.
    std::thread(std::move(fn)).detach();
  };
  loop = SyncLoop::create([c = core] { return c; }, env);

  loop->on_foreground();
  while (inside.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 200; ++i) loop->on_foreground();
  EXPECT_EQ(threads.load(), 1);
  // Were a second tick to wait for the first, the join below would hang, since the hold is lifted
  // only after it.
  std::thread other([&] { loop->tick(true); });  // meets the held gate and returns
  other.join();
  {
    std::lock_guard<std::mutex> l(m);
    // Changed under the mutex, so the waiting tick cannot miss it between its check and its sleep.
    hold = false;
  }
  cv.notify_all();
  while (loop->foreground_running()) std::this_thread::yield();

  // Four threads mix focus changes with direct ticks, so both ways into a tick compete for the
  // same gate.
  std::vector<std::thread> focus;
  for (int t = 0; t < 4; ++t)
    focus.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        loop->on_foreground();
        loop->tick(true);
      }
    });
  for (auto& t : focus) t.join();
  while (loop->foreground_running()) std::this_thread::yield();
  EXPECT_EQ(most.load(), 1);
  // Back at zero: every tick that read the clock also printed its line.
  EXPECT_EQ(inside.load(), 0);
  // Only a lower bound, since how many of the 200 focus changes meet a running tick depends on
  // timing.
  EXPECT_GE(threads.load(), 2);
}

}  // namespace
