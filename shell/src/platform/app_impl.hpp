#pragma once
// Inside the application layer: the state its files share. Not for use outside shell/src/platform.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app.hpp"
#include "platform/main_queue.hpp"

namespace ostrane::platform {

// One open window: its widgets and the page channel of its web view.
struct WindowEntry {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content_manager = nullptr;
  std::string channel_key;  // what the bridge script sends with every request (page_channel.cpp)
  App::Impl* impl = nullptr;
  int last_x = INT_MIN, last_y = INT_MIN, last_width = -1, last_height = -1;
  // Every path this window's native dialogs returned, with the use it was chosen for; they go
  // with the window.
  std::set<std::pair<DialogUse, std::string>, std::less<>> dialog_paths;
};

struct App::Impl {
  App* self = nullptr;
  AppOptions options;
  std::thread::id main_thread;
  GtkApplication* gtk_app = nullptr;
  WebKitWebContext* web_context = nullptr;
  const AssetTable* assets = nullptr;
  bool automation = false;  // views are made for a driver's session (test builds only)

  MainQueue main_queue;
  std::atomic<bool> stopped{false};

  // The window registry (windows.cpp).
  std::map<std::string, WindowEntry*, std::less<>> windows;
  std::vector<std::pair<int, std::function<void(const WindowEvent&)>>> window_listeners;
  int next_listener_id = 1;

  CommandHandler command_handler;
  std::unique_ptr<KeyValueStores> stores;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<Opener> opener;
  std::unique_ptr<Printer> printer;
  std::unique_ptr<MenuHost> menu;
  std::function<Result<void>(App&)> setup;
  bool setup_ran = false;

  // The view started before the rest (AppOptions::early_window), not yet in a window, and the
  // page requests it sent meanwhile, in their order (windows.cpp).
  struct HeldRequest {
    JSCValue* message;
    WebKitScriptMessageReply* reply;
  };
  WindowEntry* early = nullptr;
  WindowConfig early_config;
  std::vector<HeldRequest> early_requests;
  void start_early_view(const WindowConfig& config);
  // Whether the request came from the early view, which keeps it until its window exists.
  bool hold_early_request(WindowEntry* w, JSCValue* message, WebKitScriptMessageReply* reply);
  void drop_early_view();

  void post(std::function<void()> fn) { main_queue.post(std::move(fn)); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  // Debug builds end the process when a window method runs on another thread.
  void expect_main_thread(const char* method) const;

  WindowEntry* find_window(std::string_view label) const;
  void tell_window_listeners(const std::string& label, WindowEventKind kind);

  // The page channel (page_channel.cpp).
  void on_page_request(WindowEntry* w, JSCValue* message, WebKitScriptMessageReply* reply);
  void deliver_event(const std::string* target, const std::string& event, const std::string& payload_json);

  // The framework commands (framework_commands.cpp), after the window's grant was checked.
  void run_framework_command(WindowEntry* w, const std::string& name, const std::string& args_json,
                             const Responder& reply);
};

// The page channel of a new window: the message handler, the bridge script with the window's
// label and the window's initial globals. Null when the handler could not be registered.
WebKitUserContentManager* open_page_channel(WindowEntry* w, const WindowConfig& config);
// The page's font stacks as this machine resolved them, run after the bridge script. Added once
// the view exists and before its page loads: resolving them may still be under way on another
// thread, and the view's web process starts meanwhile.
void add_font_stacks(WebKitUserContentManager* channel);
// Disconnects the channel from the window's record before the record goes.
void close_page_channel(WindowEntry* w);
// Routes GTK's events through a dispatcher that drops close requests aimed at popups (windows.cpp).
void refuse_popup_close_requests();

}  // namespace ostrane::platform
