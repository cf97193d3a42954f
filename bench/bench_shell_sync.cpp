// The background sync loop's once-a-second tick when nothing is due: no local change waiting and
// twenty peers' files already imported and unchanged.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "commands/security_scope.hpp"
#include "facade/test_parts.hpp"
#include "sync_loop/sync_loop.hpp"
#include "user/store.hpp"

using namespace ostrane;
namespace fs = std::filesystem;

namespace {

// One peer's file with a single highlight on verse 43003016. For i = 3 the device id ends in
// 000000000003 and the highlight is h3, so the twenty files share neither device nor record.
std::string peer(int i) {
  char id[40];
  std::snprintf(id, sizeof id, "0190f3a2-0000-7000-8000-%012d", i);
  const std::string device(id);
  return R"({"format":"ostrane-annotations","version":1,"exportedAt":4000,"device":{"id":")" + device +
         R"(","name":"Phone"},"contentVersion":"x","highlights":[{"id":"h)" + std::to_string(i) +
         R"(","anchor":{"verseId":43003016,"quote":"For God","contentSha256":"s"},"color":"amber","createdAt":1,)"
         R"("updatedAt":2,"deviceId":")" + device + R"(","contentVersion":"x"}]})";
}

void BM_IdleSyncTick(benchmark::State& state) {
  std::string tmpl = (fs::temp_directory_path() / "ostrane-bench-tick-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  const fs::path dir = tmpl;
  // The sync folder sits beside the data folder, never inside it.
  const fs::path data = dir / "data";
  fs::create_directory(data);
  {
    // Everything that uses the folder lives in this block, so the core, its store and the loop are
    // gone before remove_all() runs.
    auto core = std::make_shared<OstraneCore>(data);
    // A content database in memory, with the one verse that the peers' highlights quote.
    auto conn = db::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!conn || !conn->exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text);"
                             "INSERT INTO verses VALUES (43003016, 'For God so loved the world');"))
      std::abort();
    facade::PartsForTest::set_content(*core, std::move(conn).value());
    auto store = user::Store::open((data / "ostrane.sqlite").string(), "Bench", std::string(64, 'a'),
                                   [] { return std::int64_t{5'000}; });
    if (!store) std::abort();
    facade::PartsForTest::set_store(*core, std::shared_ptr<user::Store>(std::move(store).value()));
    fs::create_directory(dir / "shared");
    for (int i = 0; i < 20; ++i) {
      char id[40];
      // The same pattern as in peer(), so the file name and the device id inside the file agree.
      std::snprintf(id, sizeof id, "0190f3a2-0000-7000-8000-%012d", i);
      std::ofstream(dir / "shared" / (std::string(id) + ".ostrane-annotations.json")) << peer(i);
    }
    security_scope::PlatformScope scope;
    auto chosen = core->set_sync_folder(dir / "shared", scope);
    if (!chosen || chosen->status != model::SetSyncFolderResult::Status::Ok) std::abort();

    // Counts what the loop writes out; a quiet tick must leave it at 0. It stands ahead of env and
    // loop because the callback holds a reference to it.
    int lines = 0;
    sync_loop::Environment env;
    env.now_ms = [] { return std::int64_t{1'700'000'000'000}; };
    env.write_line = [&](std::string_view) { ++lines; };
    auto loop = sync_loop::SyncLoop::create([core] { return core; }, env);
    loop->tick(true);  // imports the twenty peers
    // The timing starts only from a settled state: nothing was written, the check itself worked,
    // and it says that no import is due.
    if (lines != 0 || !core->import_due() || *core->import_due()) std::abort();
    for (auto _ : state) loop->tick(false);
    // A line written during the timed ticks would mean they were not idle, so the run is thrown
    // away.
    if (lines != 0) std::abort();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_IdleSyncTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
