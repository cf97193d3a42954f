// ostrane-bridge-run: the command bridge over stdin and stdout, after the shell's start-up
// steps that need no window. A test tool; it is not shipped.
//
//   ostrane-bridge-run [--data-dir DIR | --no-data-dir] [--content FILE] [--expected-digest HEX]
//
// One stderr line tells how the content fared. Then each input line {"cmd": NAME, "args": VALUE}
// (optionally "bytes": true) gets exactly one output line, {"ok": ...} or {"err": "..."}, followed
// by one {"event": ...} line per event emitted while the command ran.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "commands/bridge.hpp"
#include "ostrane/content_digest.hpp"
#include "verify/verify.hpp"

using namespace ostrane;

namespace {

struct Options {
  std::optional<std::filesystem::path> data_dir;
  bool no_data_dir = false;
  std::optional<std::filesystem::path> content;
  std::string expected_digest{kExpectedVersesSha256};
};

[[noreturn]] void usage(const std::string& why) {
  std::cerr << "ostrane-bridge-run: " << why << "\n"
            << "usage: ostrane-bridge-run [--data-dir DIR | --no-data-dir] [--content FILE] [--expected-digest HEX]\n";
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
// once on this thread.
class HeadlessHost final : public commands::Host {
 public:
  explicit HeadlessHost(std::shared_ptr<OstraneCore> core) : core_(std::move(core)) {}
  std::shared_ptr<OstraneCore> state() override { return core_; }
  void set_menu_enabled(const std::map<std::string, bool>&) override {}
  void set_shortcut_overrides(const std::map<std::string, std::string>&) override {}
  Result<std::string> open_or_focus(const windows::WindowRequest&) override {
    return Error::invalid_reference("windows are not opened here");
  }
  void spawn(std::function<void()> task) override { task(); }

 private:
  std::shared_ptr<OstraneCore> core_;
};

bool is_plain_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Start-up: the facade on the data folder, the content located and verified once per
// installation, the bus subscribed, content and store attached when verified.
std::shared_ptr<OstraneCore> start(const Options& o, std::optional<events::EventReceiver>& rx) {
  if (o.no_data_dir) {
    std::cerr << "ostrane-bridge-run: no content\n";
    return nullptr;
  }
  std::error_code ec;
  std::filesystem::create_directories(*o.data_dir, ec);
  if (ec) {
    std::cerr << "ostrane-bridge-run: the data folder " << o.data_dir->string() << " could not be made: " << ec.message()
              << "\n";
    std::exit(1);
  }
  auto core = std::make_shared<OstraneCore>(std::filesystem::absolute(*o.data_dir));

  std::optional<verify::VerifiedContent> verified;
  std::string refusal;
  if (!o.content) {
    refusal = "no content";
  } else if (!is_plain_file(*o.content)) {
    refusal = "content refused: Missing";
  } else {
    auto outcome = verify::verify_once_per_install(core->data_dir() / "content-verified.json",
                                                   std::filesystem::absolute(*o.content), o.expected_digest);
    if (auto* pass = std::get_if<verify::VerifiedContent>(&outcome)) {
      verified = *pass;
    } else {
      refusal = std::string("content refused: ") + unverified_name(std::get<verify::Unverified>(outcome).kind);
    }
  }

  rx.emplace(core->subscribe());
  if (verified) {
    auto attached = core->attach_content(*verified);
    if (!attached) refusal = "content refused: " + attached.error().message();
  }
  std::cerr << "ostrane-bridge-run: " << (refusal.empty() ? std::string("content verified") : refusal) << "\n";
  return core;
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// One request line to one reply line.
std::string serve(commands::Host& host, const std::string& line) {
  auto parsed = json::parse(line);
  if (!parsed) return "{\"err\":" + commands::json_string("bridge-run: " + parsed.error().message()) + "}";
  const json::Value& req = *parsed;
  const json::Value* cmd = req.is_object() ? req.find("cmd") : nullptr;
  if (!cmd || !cmd->is_string()) return "{\"err\":" + commands::json_string("bridge-run: a line needs \"cmd\" (a string)") + "}";
  const json::Value* args = req.find("args");
  const json::Value* bytes = req.find("bytes");
  commands::Payload payload = bytes && bytes->is_bool() && bytes->as_bool()
                                  ? commands::Payload::raw_bytes()
                                  : commands::Payload::json(args ? *args : json::Value::object());
  const std::string& name = cmd->as_string();

  std::optional<commands::Reply> reply;
  // Windows are not part of this harness: "openWindow" is answered as an unknown command.
  const bool handled = name != "openWindow" &&
                       commands::handle(host, name, std::move(payload), [&](commands::Reply r) { reply = std::move(r); });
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

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    print_line(serve(host, line));
    if (rx) {
      while (auto event = rx->try_recv()) {
        std::string out = "{\"event\":";
        events::write_json(out, *event);
        out += "}";
        print_line(out);
      }
    }
    std::fflush(stdout);
  }
  return 0;
}
