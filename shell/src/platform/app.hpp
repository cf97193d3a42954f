#pragma once
// The application layer over GTK 3 and WebKitGTK: lifecycle, windows by label, the asset
// scheme, the page bridge, events to pages, per-window grants and the page services.
//
// Threads: everything that touches a window runs on the main thread (debug builds end the process
// when a window method is called elsewhere). post(), emit(), emit_to(), quit() and Responder may
// be used from any thread; call_on_main() lets a worker wait for a main-thread answer.
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ostrane/result.hpp"
#include "platform/assets.hpp"
#include "platform/menu.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace ostrane::platform {

inline constexpr std::string_view kProductName = "Ostrane Bible App";
#ifdef NDEBUG
inline constexpr bool kDebugBuild = false;
#else
inline constexpr bool kDebugBuild = true;
#endif
inline constexpr std::string_view kApplicationId = "app.ostrane.BibleApp";

// What a native dialog's path was chosen for: a file to write, a file to read, a folder.
enum class DialogUse : unsigned char { Save, Open, Folder };

// Logical pixels throughout (GTK 3 already reports them; nothing here is divided by the scale).
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct MonitorInfo {
  Rect geometry;
  Rect work_area;
  int scale_factor = 1;  // for information only
};

struct WindowConfig {
  std::string label;
  std::string page = "index.html";  // a page of the asset table, with its query if any
  std::string title = std::string(kProductName);
  int width = 800, height = 600;     // inner size
  std::optional<std::pair<int, int>> position;
  // Each sets window[name] to the value, as a string, before the page's own scripts run. The
  // layer quotes both, so no value can become code.
  std::vector<std::pair<std::string, std::string>> init_globals;
  bool accept_first_mouse = false;   // no effect on this platform
};

enum class WindowEventKind { Focused, Unfocused, Moved, Resized, Destroyed };
struct WindowEvent {
  std::string label;
  WindowEventKind kind;
};

// The one-shot answer to a page's request. Copies share the answer; the first answer wins.
// An answer may be given from any thread; it is delivered on the main thread. A request whose
// last copy goes away unanswered is rejected, so no page waits forever.
class Responder {
 public:
  Responder() = default;
  void resolve(std::string value_json) const;  // a JSON value
  void reject(std::string value_json) const;   // a JSON value (normally a JSON string)
  void reject_text(std::string_view text) const;
  bool answered() const;
  explicit operator bool() const { return static_cast<bool>(state_); }

  struct State;
  explicit Responder(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

struct CommandRequest {
  std::string name;
  std::string args_json;  // the argument object as JSON text ("{}" when none was given)
  bool bytes_payload = false;  // the page passed raw bytes instead of JSON
  std::string window_label;
  Responder responder;
};

// Returns whether the name is one of the application's commands; for those it answers the
// request (now, or later through a copy of the responder). Unhandled names are rejected with
// "Command {} not found".
using CommandHandler = std::function<bool(CommandRequest& request)>;

struct AppOptions {
  std::string application_id = std::string(kApplicationId);
  const AssetTable* assets = nullptr;  // default: app_assets()
  std::string web_data_dir;            // web view data (local storage); empty: WebKit's default
  std::string store_dir;               // folder of the key-value store files; empty: none (every
                                       // store command refuses, nothing touches the current folder)
  bool developer_tools = kDebugBuild;  // the web inspector, in debug builds only
  bool follow_color_scheme = true;     // follow the desktop portal's colour scheme
  bool automation = false;             // let a WebDriver session drive the windows; honoured
                                       // only in builds with OSTRANE_AUTOMATION
  bool accelerated_compositing = true; // false: the views composite nothing (machines without a GPU)
  // A window whose view is made and whose page starts loading before the application registers
  // and builds the rest, so that the web process starts sooner. The page's requests wait until
  // create_window() makes a window of that label and page, which takes the view as it is; when
  // the setup ends without making it, the view and its waiting requests are dropped.
  std::optional<WindowConfig> early_window;
};

class App {
 public:
  // Creates the application and registers it with GTK (main thread, once per process).
  static App& create(AppOptions options);
  static App* current();

  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the event loop; setup runs once on the main thread when the loop is ready. A setup
  // error is fatal. Returns when the last window has closed or quit() was called.
  int run(std::function<Result<void>(App&)> setup);
  void quit();

  bool on_main_thread() const;
  void post(std::function<void()> fn);  // FIFO from every thread
  // Runs fn on the main thread and waits for its result (runs at once when already there).
  // None when the application has stopped.
  template <class F>
  auto call_on_main(F fn) -> std::optional<std::invoke_result_t<F>>;
  // Runs fn on a worker thread of its own (the asynchronous tasks, e.g. opening a window).
  void spawn(std::function<void()> fn);

  // Windows (main thread).
  Result<void> create_window(const WindowConfig& config);
  bool has_window(std::string_view label) const;
  std::vector<std::string> window_labels() const;
  std::optional<std::string> focused_window() const;
  bool focus_window(std::string_view label);
  bool unminimize_window(std::string_view label);
  bool minimize_window(std::string_view label);
  bool toggle_maximize_window(std::string_view label);
  bool set_window_title(std::string_view label, std::string_view title);
  bool close_window(std::string_view label);
  std::optional<bool> is_minimized(std::string_view label) const;
  std::optional<bool> is_focused(std::string_view label) const;
  std::optional<Rect> outer_rect(std::string_view label) const;  // frame position and size
  std::optional<Rect> inner_rect(std::string_view label) const;  // position and content size
  bool set_position(std::string_view label, int x, int y);
  bool set_inner_size(std::string_view label, int width, int height);
  std::vector<MonitorInfo> monitors() const;
  std::optional<MonitorInfo> current_monitor(std::string_view label) const;
  // Listeners run on the main thread for every window; the id removes one again.
  int add_window_listener(std::function<void(const WindowEvent&)> listener);
  void remove_window_listener(int id);
  GtkWindow* gtk_window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;
  // The view started for AppOptions::early_window while no window has taken it, else null.
  WebKitWebView* early_view() const;

  // Events to pages, delivered in the order of the calls (any thread).
  void emit(std::string event, std::string payload_json);
  void emit_to(std::string label, std::string event, std::string payload_json);

  void set_command_handler(CommandHandler handler);

  // Page services.
  KeyValueStores& stores();
  void set_dialogs(std::unique_ptr<Dialogs> dialogs);
  // Whether a native dialog of the window returned exactly this path for the use (main thread).
  bool dialog_returned(std::string_view label, DialogUse use, std::string_view path) const;
  void set_opener(std::unique_ptr<Opener> opener);
  void set_printer(std::unique_ptr<Printer> printer);

  // The application-wide menu bar shown in every window.
  MenuHost& menu();

  struct Impl;
  ~App();

 private:
  explicit App(AppOptions options);
  bool post_and_wait(std::function<void()> fn);
  std::unique_ptr<Impl> impl_;
};

template <class F>
auto App::call_on_main(F fn) -> std::optional<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_void_v<R>, "call_on_main needs a result; use post() for fire-and-forget");
  if (on_main_thread()) return std::optional<R>(fn());
  // The result is shared with the queued closure, which may outlive a wait that gave up (it is
  // then dropped unrun, so what fn refers to is never touched after this returns).
  auto out = std::make_shared<std::optional<R>>();
  if (!post_and_wait([out, fn = std::move(fn)]() mutable { out->emplace(fn()); })) return std::nullopt;
  return std::move(*out);
}

// Prints "ostrane: {line}" to standard error and ends the process with status 101.
[[noreturn]] void fatal(std::string_view line);

// Runs fn on a thread with an 8 MiB stack and waits for it. A thread that cannot be started is
// fatal; so is an exception escaping fn.
void run_on_large_stack(const char* thread_name, const std::function<void()>& fn);

}  // namespace ostrane::platform
