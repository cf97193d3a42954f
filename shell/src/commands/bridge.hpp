#pragma once
// The command handler: the one place where the front end's named commands enter native code.
//
// The platform layer hands every request to `handle`. A recognised name is answered exactly
// once through the responder (at once, or later for "openWindow"); any other name is left
// unanswered and the platform rejects it with "Command {} not found".
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "commands/security_scope.hpp"
#include "commands/window_request.hpp"
#include "json/json.hpp"
#include "ostrane/core.hpp"

namespace ostrane::commands {

// The arguments of one request: a JSON value (the application always sends an object), or a
// raw bytes payload, which no command accepts as arguments.
struct Payload {
  bool bytes = false;
  json::Value value;

  static Payload json(json::Value v) { return Payload{false, std::move(v)}; }
  static Payload raw_bytes() { return Payload{true, {}}; }
};

// ok: `json` is the result's JSON text; otherwise `json` is the rejection, a JSON string.
struct Reply {
  bool ok = false;
  std::string json;
  bool operator==(const Reply&) const = default;
};
using Responder = std::function<void(Reply)>;

// What the bridge needs of the shell around it.
class Host {
 public:
  virtual ~Host() = default;
  // The managed engine state; null when none was handed over (no data folder).
  virtual std::shared_ptr<OstraneCore> state() = 0;
  virtual void set_menu_enabled(const std::map<std::string, bool>& enabled) = 0;
  virtual void set_shortcut_overrides(const std::map<std::string, std::string>& overrides) = 0;
  // Opens or focuses the window and gives its label; runs on a worker of the task runtime.
  virtual Result<std::string> open_or_focus(const windows::WindowRequest& request) = 0;
  // Runs the task on the asynchronous runtime; it may answer its request later.
  virtual void spawn(std::function<void()> task) = 0;
  // Whether a native dialog of the window returned exactly this absolute path for the use.
  // Nothing is granted unless the host says so.
  virtual bool dialog_returned(std::string_view window, security_scope::PathUse use, std::string_view path) {
    (void)window, (void)use, (void)path;
    return false;
  }
};

// Handles the request when `name` is one of the 50 commands (exact, case-sensitive). `window` is
// the label of the window whose page sent it.
bool handle(Host& host, std::string_view name, Payload payload, Responder respond, std::string_view window = {});

// The command names, in the order of the command table.
const std::array<std::string_view, 50>& command_names();

// A JSON string literal of the text, with invalid UTF-8 replaced.
std::string json_string(std::string_view text);

}  // namespace ostrane::commands
