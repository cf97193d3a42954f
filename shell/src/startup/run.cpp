#include "startup/run.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <future>

#include "commands/bridge.hpp"
#include "events/pump.hpp"
#include "json/json.hpp"
#include "menu/menu_app.hpp"
#include "menu/menu_model.hpp"
#include "ostrane/content_digest.hpp"
#include "platform/font_stacks.hpp"
#include "platform/manifest.hpp"
#include "platform/webview_policy.hpp"
#include "startup/engine_start.hpp"
#include "sync_loop/sync_loop.hpp"
#include "windows/windows_app.hpp"

namespace ostrane::startup {

using platform::App;

namespace {

inline constexpr std::string_view kRefusalLabel = "refusal";

// Everything the process shares between the main thread, the pump, the sync loop and the
// command handler. Made once and never torn down: detached threads may still hold parts of it
// while the process ends.
struct Shell {
  App* app = nullptr;  // set once the application exists; signals are handled only from its loop
  RunOptions options;
  state::StateSlot slot;
  std::shared_ptr<sync_loop::SyncLoop> loop;
};

// The whole text in one write, so the line reaches the log in one piece.
void write_stderr(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

class AppHost final : public commands::Host {
 public:
  AppHost(App& app, Shell& shell) : app_(app), shell_(shell) {}
  std::shared_ptr<OstraneCore> state() override { return shell_.slot.core(); }
  void set_menu_enabled(const std::map<std::string, bool>& enabled) override {
    windows::set_menu_enabled(app_, enabled);
  }
  void set_shortcut_overrides(const std::map<std::string, std::string>& overrides) override {
    menu::apply_shortcut_overrides(app_, overrides);
  }
  Result<std::string> open_or_focus(const windows::WindowRequest& request) override {
    return windows::open_or_focus(app_, shell_.slot, request);
  }
  void spawn(std::function<void()> task) override { app_.spawn(std::move(task)); }
  bool dialog_returned(std::string_view window, security_scope::PathUse use, std::string_view path) override {
    const auto kind = use == security_scope::PathUse::Save   ? platform::DialogUse::Save
                      : use == security_scope::PathUse::Open ? platform::DialogUse::Open
                                                             : platform::DialogUse::Folder;
    return app_
        .call_on_main([this, label = std::string(window), kind, p = std::string(path)] {
          return app_.dialog_returned(label, kind, p);
        })
        .value_or(false);
  }

 private:
  App& app_;
  Shell& shell_;
};

bool handle_command(commands::Host& host, platform::CommandRequest& request) {
  const auto& names = commands::command_names();
  if (std::find(names.begin(), names.end(), request.name) == names.end()) return false;
  commands::Payload payload = commands::Payload::raw_bytes();
  if (!request.bytes_payload) {
    auto parsed = json::parse(request.args_json);
    if (!parsed) {
      request.responder.reject(commands::json_string("invalid args for command " + request.name + ": " +
                                                     parsed.error().message()));
      return true;
    }
    payload = commands::Payload::json(std::move(parsed).value());
  }
  platform::Responder responder = request.responder;
  return commands::handle(
      host, request.name, std::move(payload),
      [responder](commands::Reply reply) {
        if (reply.ok) responder.resolve(std::move(reply.json));
        else responder.reject(std::move(reply.json));
      },
      request.window_label);
}

// The steps of the setup hook that need no window: the data folder, the facade, the content
// located and verified, the state built. They run on a thread of their own while the main
// thread brings up the application, and the setup hook waits for them.
using EngineOutcome = std::variant<NoDataDir, Started>;

EngineOutcome start_without_windows(const RunOptions& options) {
  auto opened = open_core(platform::app_data_dir());
  if (auto* why = std::get_if<NoDataDir>(&opened)) return std::move(*why);
  const auto where = content_locate::locate(options.resource_dir ? Result<std::filesystem::path>(*options.resource_dir)
                                                                 : platform::resource_dir());
  const std::string_view digest =
      options.expected_digest.empty() ? std::string_view(kExpectedVersesSha256) : options.expected_digest;
  return start_engine(std::get<OpenedCore>(std::move(opened)), where, digest);
}

Result<void> setup(App& app, Shell& shell, EngineOutcome outcome) {
  if (auto* why = std::get_if<NoDataDir>(&outcome)) {
    const std::string sentence = sentence_for(*why);
    write_stderr("ostrane: " + sentence + "\n");
    return show_first_surface(app, sentence);
  }
  Started& started = std::get<Started>(outcome);
  shell.slot.manage(std::move(started.state));
  events::pump(std::move(started.receiver),
               events::PumpTargets{[&app](std::string payload) { app.emit(events::kPageEvent, std::move(payload)); },
                                   [&app] { windows::raise_main(app); }});
  if (auto line = menu::install(app)) write_stderr(*line);
  shell.loop->start();
  return show_first_surface(app, started.sentence);
}

gboolean on_signal(gpointer data) {
  if (App* app = static_cast<Shell*>(data)->app) app->quit();
  return G_SOURCE_CONTINUE;
}

}  // namespace

namespace {

// The reader window, as the configuration describes it.
platform::WindowConfig reader_window() {
  if (auto configured = platform::configured_window("main")) return *configured;
  platform::WindowConfig config;
  config.label = "main";
  config.page = "index.html";
  config.title = std::string(platform::kProductName);
  return config;
}

}  // namespace

Result<void> show_first_surface(App& app, const std::optional<std::string>& sentence) {
  if (sentence) {
    platform::WindowConfig config;
    config.label = std::string(kRefusalLabel);
    config.page = "refusal.html";
    config.title = std::string(platform::kProductName);
    config.width = 620;
    config.height = 400;
    config.init_globals = refusal_globals(*sentence);
    TRY(app.create_window(config));
    if (app.has_window("main")) app.close_window("main");
    return ok();
  }
  return app.create_window(reader_window());
}

int run() { return run(RunOptions{}); }

int run(const RunOptions& options) {
  // Before any thread exists: it sets the environment GTK reads and the web processes inherit.
  const bool gpu = platform::prepare_rendering();
  if (!options.developer_tools) platform::keep_pages_from_outside_inspectors(options.automation);
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* name = gdk_get_display_arg_name();
    if (!name) name = std::getenv("DISPLAY");
    platform::fatal(std::string("error while running the Ostrane Bible App: cannot open display: ") +
                    (name ? name : ""));
  }

  // The page's font stacks against this machine's fonts, worked out beside the engine's start;
  // the first window waits for them.
  std::future<void> font_stacks = std::async(std::launch::async, [] { platform::resolved_font_stacks(); });

  auto* shell = new Shell;  // lives as long as the process
  shell->options = options;
  // Before the engine starts making files: a signal from then on ends the app as Exit does,
  // once its loop runs, instead of killing it halfway through its start.
  g_unix_signal_add(SIGINT, on_signal, shell);
  g_unix_signal_add(SIGTERM, on_signal, shell);
  std::future<EngineOutcome> engine =
      std::async(std::launch::async, [shell] { return start_without_windows(shell->options); });
  shell->loop = sync_loop::SyncLoop::create([shell] { return shell->slot.core(); });

  platform::AppOptions app_options;
  platform::run_on_large_stack("app-context", [&] {
    if (auto data = platform::app_data_dir()) {
      app_options.store_dir = data->string();
      app_options.web_data_dir = (*data / "webview").string();
    }
    app_options.assets = options.assets ? options.assets : &platform::app_assets();
    app_options.automation = options.automation;
    app_options.developer_tools = options.developer_tools;
    app_options.accelerated_compositing = gpu;
    // Most starts open the reader: its page starts loading while the rest is set up, and the
    // setup drops it when it shows the refusal window instead.
    app_options.early_window = reader_window();
  });
  App& app = App::create(app_options);
  shell->app = &app;

  app.add_window_listener([&app, shell](const platform::WindowEvent& event) {
    if (event.kind == platform::WindowEventKind::Focused) shell->loop->on_foreground();
    windows::remember_topics_place(app, event);
  });
  auto* host = new AppHost(app, *shell);
  app.set_command_handler([host](platform::CommandRequest& request) { return handle_command(*host, request); });

  const int status = app.run([shell, &engine](App& a) -> Result<void> {
    auto shown = setup(a, *shell, engine.get());
    if (shown && shell->options.after_setup) shell->options.after_setup(a);
    return shown;
  });
  shell->loop->stop();
  return status;
}

}  // namespace ostrane::startup
