// ostrane-bridge-run: the command bridge over stdin and stdout, after the shell's start-up
// steps that need no window. A test tool; it is not shipped.
//
//   ostrane-bridge-run [--data-dir DIR | --no-data-dir] [--content FILE] [--expected-digest HEX]
//                      [--sync-loop]
//
// One stderr line tells how the content fared. Then each input line {"cmd": NAME, "args": VALUE}
// (optionally "bytes": true) gets exactly one output line, {"ok": ...} or {"err": "..."}, followed
// by one {"event": ...} line per event emitted while the command ran. "openWindow" answers the
// label or the error the window code computes; no window is opened.
//
// No dialog runs here: a line {"grant": "save" | "open" | "folder", "path": PATH} stands in for a
// dialog of the window that returned PATH for that use, and is answered {"ok":null}. A line may
// name its window with "window" (both kinds; "main" when absent).
//
// With --sync-loop the background sync loop runs as in the app (a forced tick at start, then one
// every second), and events are printed as they come instead of after each command.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <tuple>
#include <string>
#include <system_error>

#include <mutex>
#include <thread>

#include "commands/bridge.hpp"
#include "ostrane/content_digest.hpp"
#include "startup/engine_start.hpp"
#include "sync_loop/sync_loop.hpp"
#include "verify/verify.hpp"
#include "windows/windows_logic.hpp"

using namespace ostrane;

namespace {

struct Options {
  std::optional<std::filesystem::path> data_dir;
  bool no_data_dir = false;
  std::optional<std::filesystem::path> content;
  std::string expected_digest{kExpectedVersesSha256};
  bool sync_loop = false;
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "ostrane-bridge-run: " << why << "\n"
            << "usage: ostrane-bridge-run [--data-dir DIR | --no-data-dir] [--content FILE] [--expected-digest HEX]"
               " [--sync-loop]\n";
  std::exit(2);
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--data-dir") o.data_dir = value();
    else if (a == "--no-data-dir") o.no_data_dir = true;
    else if (a == "--content") o.content = value();
    else if (a == "--expected-digest") o.expected_digest = value();
    else if (a == "--sync-loop") o.sync_loop = true;
    else usage("unknown option " + a);
  }
  if (o.no_data_dir && o.data_dir) usage("--data-dir and --no-data-dir exclude each other");
  if (!o.no_data_dir && !o.data_dir) usage("give --data-dir DIR or --no-data-dir");
  return o;
}

const char* unverified_name(verify::Unverified::Kind k) {
  switch (k) {
    case verify::Unverified::Kind::NoVerses: return "NoVerses";
    case verify::Unverified::Kind::TextDiffers: return "TextDiffers";
    case verify::Unverified::Kind::DigestUnrecorded: return "DigestUnrecorded";
    case verify::Unverified::Kind::DigestDiffers: return "DigestDiffers";
    case verify::Unverified::Kind::Unreadable: return "Unreadable";
  }
  return "Unreadable";
}

// The shell around the bridge, without windows: menus are accepted and forgotten, tasks run at
// once on this thread, a window request is answered with what it would open.
class HeadlessHost final : public commands::Host {
 public:
  explicit HeadlessHost(std::shared_ptr<OstraneCore> core) : core_(std::move(core)) {}
  std::shared_ptr<OstraneCore> state() override { return core_; }
  void set_menu_enabled(const std::map<std::string, bool>&) override {}
  void set_shortcut_overrides(const std::map<std::string, std::string>&) override {}
  Result<std::string> open_or_focus(const windows::WindowRequest& request) override {
    auto plan = windows::plan_window(request, core_.get());
    if (!plan) return std::move(plan).error();
    return plan->label;
  }
  void spawn(std::function<void()> task) override { task(); }
  bool dialog_returned(std::string_view window, security_scope::PathUse use, std::string_view path) override {
    return granted_.count({std::string(window), use, std::string(path)}) > 0;
  }
  void grant(std::string window, security_scope::PathUse use, std::string path) {
    granted_.emplace(std::move(window), use, std::move(path));
  }

 private:
  std::shared_ptr<OstraneCore> core_;
  std::set<std::tuple<std::string, security_scope::PathUse, std::string>> granted_;
};

bool is_plain_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Start-up through the shell's own steps: the facade on the data folder, the content located
// and verified once per installation, the bus subscribed, content and store attached when
// verified.
std::shared_ptr<OstraneCore> start(const Options& o, std::optional<events::EventReceiver>& rx) {
  if (o.no_data_dir) {
    std::cerr << "ostrane-bridge-run: no content\n";
    return nullptr;
  }
  auto opened = startup::open_core(Result<std::filesystem::path>(std::filesystem::absolute(*o.data_dir)));
  if (auto* why = std::get_if<startup::NoDataDir>(&opened)) {
    std::cerr << "ostrane-bridge-run: the data folder " << o.data_dir->string() << " could not be made: " << why->detail
              << "\n";
    std::exit(1);
  }
  content_locate::ContentLocation where = content_locate::Missing{};
  if (o.content && is_plain_file(*o.content)) where = content_locate::Found{std::filesystem::absolute(*o.content)};

  startup::Started started =
      startup::start_engine(std::get<startup::OpenedCore>(std::move(opened)), where, o.expected_digest);
  std::string said;
  switch (started.outcome) {
    case startup::Started::Outcome::Reader: said = "content verified"; break;
    case startup::Started::Outcome::NotLocated: said = o.content ? "content refused: Missing" : "no content"; break;
    case startup::Started::Outcome::Unverified:
      said = std::string("content refused: ") + unverified_name(started.unverified->kind);
      break;
    case startup::Started::Outcome::OpenFailed: said = "content refused: " + started.open_error; break;
  }
  std::cerr << "ostrane-bridge-run: " << said << "\n";
  rx.emplace(std::move(started.receiver));
  return std::move(started.state.core);
}

// Output lines from the command loop and the event thread, one whole line at a time.
std::mutex& out_lock() {
  static auto* m = new std::mutex;
  return *m;
}

void print_line(const std::string& line) {
  std::lock_guard<std::mutex> g(out_lock());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string event_line(const OstraneEvent& event) {
  std::string out = "{\"event\":";
  events::write_json(out, event);
  out += "}";
  return out;
}

std::optional<security_scope::PathUse> path_use(std::string_view name) {
  if (name == "save") return security_scope::PathUse::Save;
  if (name == "open") return security_scope::PathUse::Open;
  if (name == "folder") return security_scope::PathUse::Folder;
  return std::nullopt;
}

std::string window_of(const json::Value& req) {
  const json::Value* w = req.find("window");
  return w && w->is_string() ? w->as_string() : std::string("main");
}

// One request line to one reply line.
std::string serve(HeadlessHost& host, const std::string& line) {
  auto parsed = json::parse(line);
  if (!parsed) return "{\"err\":" + commands::json_string("bridge-run: " + parsed.error().message()) + "}";
  const json::Value& req = *parsed;
  if (const json::Value* grant = req.is_object() ? req.find("grant") : nullptr) {
    const json::Value* path = req.find("path");
    const auto use = grant->is_string() ? path_use(grant->as_string()) : std::nullopt;
    if (!use || !path || !path->is_string())
      return "{\"err\":" + commands::json_string("bridge-run: a grant names \"save\", \"open\" or \"folder\" and a \"path\"") + "}";
    host.grant(window_of(req), *use, path->as_string());
    return "{\"ok\":null}";
  }
  const json::Value* cmd = req.is_object() ? req.find("cmd") : nullptr;
  if (!cmd || !cmd->is_string()) return "{\"err\":" + commands::json_string("bridge-run: a line needs \"cmd\" (a string)") + "}";
  const json::Value* args = req.find("args");
  const json::Value* bytes = req.find("bytes");
  commands::Payload payload = bytes && bytes->is_bool() && bytes->as_bool()
                                  ? commands::Payload::raw_bytes()
                                  : commands::Payload::json(args ? *args : json::Value::object());
  const std::string& name = cmd->as_string();

  std::optional<commands::Reply> reply;
  const bool handled = commands::handle(
      host, name, std::move(payload), [&](commands::Reply r) { reply = std::move(r); }, window_of(req));
  if (!handled) return "{\"err\":" + commands::json_string("Command " + name + " not found") + "}";
  if (!reply) return "{\"err\":" + commands::json_string("bridge-run: the command did not answer") + "}";
  return std::string(reply->ok ? "{\"ok\":" : "{\"err\":") + reply->json + "}";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse_options(argc, argv);
  std::optional<events::EventReceiver> rx;
  auto core = start(options, rx);
  HeadlessHost host(core);

  std::shared_ptr<sync_loop::SyncLoop> loop;
  if (options.sync_loop && core) {
    std::thread([events = std::make_shared<events::EventReceiver>(std::move(*rx))] {
      while (auto event = events->recv()) print_line(event_line(*event));
    }).detach();
    rx.reset();
    loop = sync_loop::SyncLoop::create([core] { return core; });
    loop->start();
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    print_line(serve(host, line));
    if (rx) {
      while (auto event = rx->try_recv()) print_line(event_line(*event));
    }
  }
  // A tick in progress finishes; none starts after it.
  if (loop) loop->stop();
  return 0;
}
