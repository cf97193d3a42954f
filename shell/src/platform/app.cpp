// The application's creation, its run and its end; the main-thread queue's entry points.
#include "platform/app.hpp"

#include "platform/app_impl.hpp"
#include "platform/color_scheme.hpp"
#include "platform/webview_policy.hpp"

namespace ostrane::platform {

namespace {
// Null until create() assigns it, and never cleared or deleted afterwards, so closures may keep
// the App or its Impl for the life of the process.
App* g_app = nullptr;
}  // namespace

// The constructing thread is recorded as the main thread and on_main_thread() compares against it,
// so create() has to be called from the thread that will run the GTK loop.
App::App(AppOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->options = std::move(options);
  impl_->main_thread = std::this_thread::get_id();
  // Reads impl_->options because the parameter has already been moved from.
  impl_->assets = impl_->options.assets ? impl_->options.assets : &app_assets();
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and app.hpp only declares
// that type.
App::~App() = default;

App* App::current() { return g_app; }

App& App::create(AppOptions options) {
  if (g_app) fatal("the application was created twice");
  g_app = new App(std::move(options));  // lives as long as the process
  Impl* impl = g_app->impl_.get();
  // NON_UNIQUE makes each launch its own instance: a second start activates in its own process
  // instead of handing over to the first.
  impl->gtk_app = gtk_application_new(impl->options.application_id.c_str(), G_APPLICATION_NON_UNIQUE);
  // The context and the early view first: the web process then starts while the application
  // registers on the session bus and builds its stores and services.
  impl->web_context = new_web_context(impl);
  refuse_popup_close_requests();
#ifdef OSTRANE_AUTOMATION
  // Has to come before the early view is made, since it sets the automation flag that views are
  // created under.
  if (impl->options.automation) allow_automation(impl);
#endif
  if (impl->options.early_window) impl->start_early_view(*impl->options.early_window);

  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(impl->gtk_app), nullptr, &err)) {
    std::string msg = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    fatal("error while running the Ostrane Bible App: " + msg);
  }

  impl->stores = std::make_unique<KeyValueStores>(impl->options.store_dir);
  impl->dialogs = native_dialogs();
  impl->opener = desktop_opener();
  impl->printer = dialog_printer();
  impl->menu = std::make_unique<MenuHost>(
      impl->gtk_app,
      [impl]() -> WebKitWebView* {
        // Looks the active window up on each call, so the menu holds no view that may have closed.
        // The result is null when no window of the application is active.
        for (auto& [label, w] : impl->windows)
          if (gtk_window_is_active(GTK_WINDOW(w->window))) return w->view;
        return nullptr;
      },
      [app = g_app] { app->quit(); });
  if (impl->options.follow_color_scheme) {
    // The callback arrives on the watcher's own thread. GTK settings belong to the main thread,
    // hence the post().
    follow_color_scheme([impl](bool dark) {
      impl->post([dark] {
        if (GtkSettings* s = gtk_settings_get_default())
          g_object_set(s, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
      });
    });
  }
  return *g_app;
}

int App::run(std::function<Result<void>(App&)> setup) {
  impl_->setup = std::move(setup);
  g_signal_connect(impl_->gtk_app, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* impl = static_cast<Impl*>(data);
                     // GTK may emit "activate" more than once. The flag is set before setup runs,
                     // so a repeated signal cannot start it again.
                     if (impl->setup_ran) return;
                     impl->setup_ran = true;
                     if (!impl->setup) return;
                     auto r = impl->setup(*impl->self);
                     if (!r)
                       fatal("Failed to setup app: error encountered during setup hook: " + r.error().message());
                     // A setup that showed another surface (the refusal window) has no use for it.
                     impl->drop_early_view();
                   }),
                   impl_.get());
  int status = g_application_run(G_APPLICATION(impl_->gtk_app), 0, nullptr);
  // Once the loop has ended nothing drains the queue, so from here on post_and_wait() returns
  // false and call_on_main() gives none.
  impl_->stopped = true;
  return status;
}

void App::quit() {
  impl_->post([impl = impl_.get()] {
    // Closing every window ends the loop the same way the last window closing does.
    std::vector<std::string> labels;
    // The labels are copied first so that closing a window cannot disturb an iteration over the
    // registry.
    for (auto& [label, w] : impl->windows) labels.push_back(label);
    for (auto& l : labels) impl->self->close_window(l);
    g_application_quit(G_APPLICATION(impl->gtk_app));
  });
}

bool App::on_main_thread() const { return impl_->on_main_thread(); }

void App::post(std::function<void()> fn) { impl_->post(std::move(fn)); }

// For worker threads only: the main thread would wait for a closure that it has to run itself,
// which is why call_on_main() runs fn directly there.
bool App::post_and_wait(std::function<void()> fn) {
  if (impl_->stopped) return false;
  return impl_->main_queue.run_and_wait(std::move(fn), impl_->stopped);
}

// The thread is never joined, so fn must own what it uses or refer only to things that live as
// long as the process.
void App::spawn(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

void App::set_command_handler(CommandHandler handler) { impl_->command_handler = std::move(handler); }
KeyValueStores& App::stores() { return *impl_->stores; }
void App::set_dialogs(std::unique_ptr<Dialogs> dialogs) { impl_->dialogs = std::move(dialogs); }
void App::set_opener(std::unique_ptr<Opener> opener) { impl_->opener = std::move(opener); }
void App::set_printer(std::unique_ptr<Printer> printer) { impl_->printer = std::move(printer); }
MenuHost& App::menu() { return *impl_->menu; }

}  // namespace ostrane::platform
