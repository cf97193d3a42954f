// The window registry: windows by label, their geometry and monitors, and the listeners told
// when a window is focused, moved, resized or destroyed. Main thread only.
#include <algorithm>

#include "platform/app_impl.hpp"
#include "platform/webview_policy.hpp"
#include "text/utf8.hpp"
#include "window_icons.hpp"

namespace ostrane::platform {

// Only a debug build checks the thread, and it stops the program there with the method's name. In
// a release build this does nothing, so keeping to the main thread is the caller's duty: the
// registry has no lock. create_window tests the thread itself and returns an error in every build.
void App::Impl::expect_main_thread(const char* method) const {
  if (kDebugBuild && !on_main_thread()) fatal(std::string("App::") + method + " called off the main thread");
}

// The pointer is borrowed. It stays good until the window's destroy signal, when on_destroy takes
// the record out of the registry and deletes it, so don't keep one across a call that may close
// the window.
WindowEntry* App::Impl::find_window(std::string_view label) const {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second;
}

void App::Impl::tell_window_listeners(const std::string& label, WindowEventKind kind) {
  WindowEvent event{label, kind};
  auto copy = window_listeners;  // a listener may add or remove listeners
  // The copy keeps each function alive while it runs, even if it removes itself. Looking its id up
  // in the live list skips one that was removed earlier in the same round. With listeners 1, 2 and
  // 3, if 1 removes 2 and adds 4, then 3 is still told, 2 is not, and 4 waits for the next event.
  for (auto& [id, listener] : copy) {
    bool still_there = false;
    for (auto& [other, unused] : window_listeners) still_there |= other == id;
    if (still_there) listener(event);
  }
}

namespace {

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowEntry*>(data);
  w->impl->tell_window_listeners(w->label, WindowEventKind::Focused);
  // FALSE lets GTK's own focus handling run after this; TRUE would end the signal here.
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowEntry*>(data);
  w->impl->tell_window_listeners(w->label, WindowEventKind::Unfocused);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* ev, gpointer data) {
  auto* w = static_cast<WindowEntry*>(data);
  // GTK sends one configure event for moves and resizes alike, so the kind is found by comparing
  // with the last one seen. From 0,0 at 800x600 to 10,0 at 800x600 only Moved is told; if the size
  // changes too, Moved comes first and Resized second.
  bool moved = ev->x != w->last_x || ev->y != w->last_y;
  bool resized = ev->width != w->last_width || ev->height != w->last_height;
  w->last_x = ev->x;
  w->last_y = ev->y;
  w->last_width = ev->width;
  w->last_height = ev->height;
  std::string label = w->label;  // a listener may close the window
  App::Impl* impl = w->impl;
  if (moved) impl->tell_window_listeners(label, WindowEventKind::Moved);
  if (resized) impl->tell_window_listeners(label, WindowEventKind::Resized);
  return FALSE;
}

// Every handler that holds the record is disconnected before the record goes: the view and its
// channel outlive this signal.
void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WindowEntry*>(data);
  App::Impl* impl = w->impl;
  std::string label = w->label;
  auto it = impl->windows.find(label);
  // The record leaves the registry first and the listeners are told last, so a listener that hears
  // Destroyed no longer finds the label and may open a new window under it. The label and impl are
  // copied above because the record is gone by then.
  if (it != impl->windows.end() && it->second == w) impl->windows.erase(it);
  g_signal_handlers_disconnect_by_data(w->window, w);
  g_signal_handlers_disconnect_by_data(w->view, w);
  close_page_channel(w);
  delete w;
  impl->tell_window_listeners(label, WindowEventKind::Destroyed);
}

// GTK destroys any window a close request reaches, its own popups too, and its tooltip goes on
// using its freed window until the program crashes. No one can close a tooltip or a menu, so a
// request aimed at a popup is dropped.
void dispatch_event(GdkEvent* event, gpointer) {
  if (event->type == GDK_DELETE && event->any.window != nullptr &&
      gdk_window_get_window_type(event->any.window) == GDK_WINDOW_TEMP)
    return;
  // This handler stands in for GTK's own, so every event not dropped above has to be passed on, or
  // GTK would never see it.
  gtk_main_do_event(event);
}

// GDK gives both rectangles in application pixels, not device pixels: a panel 3840 pixels wide at
// scale 2 has a width of 1920 and a scale factor of 2. The work area is the geometry less what the
// desktop keeps for its panels.
MonitorInfo monitor_info(GdkMonitor* m) {
  MonitorInfo info;
  GdkRectangle g, a;
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &a);
  info.geometry = Rect{double(g.x), double(g.y), double(g.width), double(g.height)};
  info.work_area = Rect{double(a.x), double(a.y), double(a.width), double(a.height)};
  info.scale_factor = gdk_monitor_get_scale_factor(m);
  return info;
}

}  // namespace

// gtk_init installs GTK's own event handler, and GDK holds only one, so this has to run after
// gtk_init or it is overwritten.
void refuse_popup_close_requests() { gdk_event_handler_set(dispatch_event, nullptr, nullptr); }

// Every window's default icon: the brand mark at each size, decoded once.
static void install_default_icons() {
  static bool done = false;
  if (done) return;
  // Set before the work, so icons that fail to decode are not tried again for each new window.
  done = true;
  GList* list = nullptr;
  for (std::string_view png : window_icon_pngs()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) continue;
    bool fed = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    // The close comes first in the condition so that it runs even when the write failed: a loader
    // must be closed before its last reference goes. An icon that fails either step is left out
    // and the others are still used.
    if (gdk_pixbuf_loader_close(loader, nullptr) && fed) {
      // The loader owns the pixbuf, so the list takes a reference of its own to outlive the unref
      // below. GTK takes its own references too, and the whole list is released at the end.
      if (GdkPixbuf* p = gdk_pixbuf_loader_get_pixbuf(loader)) list = g_list_append(list, g_object_ref(p));
    }
    g_object_unref(loader);
  }
  if (list != nullptr) gtk_window_set_default_icon_list(list);
  g_list_free_full(list, g_object_unref);
}

// ---- The early view ----------------------------------------------------------------------------

void App::Impl::start_early_view(const WindowConfig& config) {
  // Nothing is reported for a bad label here; create_window makes the same checks and returns the
  // error.
  if (config.label.empty() || !text::is_valid_utf8(config.label)) return;
  auto* w = new WindowEntry;
  w->label = config.label;
  w->impl = this;
  w->content_manager = open_page_channel(w, config);
  if (!w->content_manager) {
    delete w;  // create_window makes the window the usual way, and says why it cannot
    return;
  }
  w->view = new_web_view(this, w->content_manager);
  g_object_ref_sink(w->view);  // no window holds it yet
  add_font_stacks(w->content_manager);
  std::string url = app_url(config.page);
  webkit_web_view_load_uri(w->view, url.c_str());
  early = w;
  // Kept so that create_window can tell whether the window asked for is the one this view was
  // started for.
  early_config = config;
}

// True means the request has been taken and will be answered later, or released unanswered if the
// early view is dropped. The references taken here keep the message and its reply alive until
// then; drop_early_view or the task posted by create_window gives them back.
bool App::Impl::hold_early_request(WindowEntry* w, JSCValue* message, WebKitScriptMessageReply* reply) {
  if (w == nullptr || w != early) return false;
  early_requests.push_back({JSC_VALUE(g_object_ref(message)), webkit_script_message_reply_ref(reply)});
  return true;
}

void App::Impl::drop_early_view() {
  if (!early) return;
  WindowEntry* w = early;
  // Cleared before the teardown, so hold_early_request takes nothing more for this view while its
  // list is being emptied.
  early = nullptr;
  for (auto& r : early_requests) {
    webkit_script_message_reply_unref(r.reply);
    g_object_unref(r.message);
  }
  early_requests.clear();
  close_page_channel(w);
  gtk_widget_destroy(GTK_WIDGET(w->view));
  // Gives back the reference that start_early_view took by sinking the view; no window ever held
  // this one.
  g_object_unref(w->view);
  delete w;
}

namespace {

bool same_window(const WindowConfig& a, const WindowConfig& b) {
  // Title, size and position are left out on purpose: create_window sets them on the GTK window,
  // which an adopted view does not have yet, so a difference there costs nothing.
  return a.label == b.label && a.page == b.page && a.init_globals == b.init_globals;
}

}  // namespace

WebKitWebView* App::early_view() const {
  impl_->expect_main_thread("early_view");
  return impl_->early ? impl_->early->view : nullptr;
}

// ---- Windows ------------------------------------------------------------------------------------

Result<void> App::create_window(const WindowConfig& config) {
  // Tested in release builds too, unlike the other methods here, because this one has an error to
  // return.
  if (!on_main_thread()) return Error::io("windows are created on the main thread");
  if (config.label.empty()) return Error::io("a window needs a label");
  if (impl_->find_window(config.label)) return Error::io("a window with the label " + config.label + " already exists");
  if (!text::is_valid_utf8(config.label)) return Error::io("the window label is not valid UTF-8");

  // The view started early for this window is taken as it is, its page already loading; one
  // started for another page under this label is of no use.
  WindowEntry* w = nullptr;
  std::vector<Impl::HeldRequest> held;
  // An early view under another label is left alone and waits for its own window. For the same
  // label, a matching configuration is adopted and any other is dropped, and the window is then
  // built from nothing.
  if (impl_->early && impl_->early->label == config.label) {
    if (same_window(impl_->early_config, config)) {
      w = impl_->early;
      // From here on hold_early_request no longer takes this view's requests; those already held
      // move to this call in the order they came.
      impl_->early = nullptr;
      held.swap(impl_->early_requests);
    } else {
      impl_->drop_early_view();
    }
  }
  const bool adopted = w != nullptr;
  if (!adopted) {
    w = new WindowEntry;
    w->label = config.label;
    w->impl = impl_.get();
    w->content_manager = open_page_channel(w, config);
    if (!w->content_manager) {
      delete w;
      return Error::io("the page bridge could not be registered");
    }
    w->view = new_web_view(impl_.get(), w->content_manager);
  }

  install_default_icons();
  w->window = gtk_application_window_new(impl_->gtk_app);
  gtk_window_set_title(GTK_WINDOW(w->window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w->window), config.width, config.height);
  if (config.position) gtk_window_move(GTK_WINDOW(w->window), config.position->first, config.position->second);
  // The window takes its own hold on the view. A new view's floating reference becomes the
  // window's; an adopted view gains a second reference, which is why the earlier one is released
  // below.
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(on_focus_in), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(on_focus_out), w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w);
  // Handlers and registry entry are both in place before the window is shown, so the first focus
  // and configure events find a registered window. From now on on_destroy is what frees the
  // record.
  impl_->windows.emplace(w->label, w);

  if (adopted) {
    g_object_unref(w->view);  // the window holds it now
  } else {
    add_font_stacks(w->content_manager);
    std::string url = app_url(config.page);
    webkit_web_view_load_uri(w->view, url.c_str());
  }
  gtk_widget_show_all(w->window);
  gtk_window_present(GTK_WINDOW(w->window));
  if (!held.empty()) {
    // Answered on the next turn of the loop, after the caller has finished setting up, in the
    // order the page sent them; a window closed by then takes them with it.
    impl_->post([impl = impl_.get(), label = config.label, w, held = std::move(held)] {
      // The window may have closed since the task was posted and its record been deleted, so w is
      // only compared with what the registry holds now, and is used only if they match.
      const bool there = impl->find_window(label) == w;
      for (const auto& r : held) {
        if (there) impl->on_page_request(w, r.message, r.reply);
        // Released whether or not the request was answered, to match the references taken in
        // hold_early_request.
        webkit_script_message_reply_unref(r.reply);
        g_object_unref(r.message);
      }
    });
  }
  return ok();
}

bool App::has_window(std::string_view label) const {
  impl_->expect_main_thread("has_window");
  return impl_->find_window(label) != nullptr;
}

std::vector<std::string> App::window_labels() const {
  impl_->expect_main_thread("window_labels");
  std::vector<std::string> out;
  for (auto& [label, w] : impl_->windows) out.push_back(label);
  return out;
}

// Empty when none of these windows is active, for instance while the user works in another
// program.
std::optional<std::string> App::focused_window() const {
  impl_->expect_main_thread("focused_window");
  for (auto& [label, w] : impl_->windows)
    if (gtk_window_is_active(GTK_WINDOW(w->window))) return label;
  return std::nullopt;
}

bool App::focus_window(std::string_view label) {
  impl_->expect_main_thread("focus_window");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  gtk_window_present(GTK_WINDOW(w->window));
  return true;
}

bool App::unminimize_window(std::string_view label) {
  impl_->expect_main_thread("unminimize_window");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  gtk_window_deiconify(GTK_WINDOW(w->window));
  return true;
}

// True means the window exists and the request was made. The window manager carries it out later
// or may ignore it, so is_minimized can still say false straight afterwards.
bool App::minimize_window(std::string_view label) {
  impl_->expect_main_thread("minimize_window");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  gtk_window_iconify(GTK_WINDOW(w->window));
  return true;
}

bool App::toggle_maximize_window(std::string_view label) {
  impl_->expect_main_thread("toggle_maximize_window");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  // Goes by the state GTK last heard from the window manager. A second toggle made before the
  // first has taken effect still sees the old state.
  if (gtk_window_is_maximized(GTK_WINDOW(w->window))) gtk_window_unmaximize(GTK_WINDOW(w->window));
  else gtk_window_maximize(GTK_WINDOW(w->window));
  return true;
}

bool App::set_window_title(std::string_view label, std::string_view title) {
  impl_->expect_main_thread("set_window_title");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  // The copy adds the closing zero that GTK needs and a string_view does not promise.
  gtk_window_set_title(GTK_WINDOW(w->window), std::string(title).c_str());
  return true;
}

bool App::close_window(std::string_view label) {
  impl_->expect_main_thread("close_window");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  // Destroying runs on_destroy before it returns: the record is already deleted and the listeners
  // told, so w must not be touched after this. No close request is sent, so nothing can refuse it.
  gtk_widget_destroy(w->window);
  return true;
}

std::optional<bool> App::is_minimized(std::string_view label) const {
  impl_->expect_main_thread("is_minimized");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  // A window not yet realised has no GdkWindow and so cannot be minimized; an unknown label gives
  // no value instead.
  if (!g) return false;
  return (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> App::is_focused(std::string_view label) const {
  impl_->expect_main_thread("is_focused");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return std::nullopt;
  return gtk_window_is_active(GTK_WINDOW(w->window)) != FALSE;
}

std::optional<Rect> App::outer_rect(std::string_view label) const {
  impl_->expect_main_thread("outer_rect");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  if (!g) return std::nullopt;
  GdkRectangle r;
  // Includes the frame and title bar the window manager draws, and needs a realised window.
  gdk_window_get_frame_extents(g, &r);
  return Rect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

// Gives the position and size in the terms that gtk_window_move and gtk_window_resize take, so
// they can be handed back to set_position and set_inner_size.
std::optional<Rect> App::inner_rect(std::string_view label) const {
  impl_->expect_main_thread("inner_rect");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return std::nullopt;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  return Rect{double(x), double(y), double(width), double(height)};
}

bool App::set_position(std::string_view label, int x, int y) {
  impl_->expect_main_thread("set_position");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return false;
  gtk_window_move(GTK_WINDOW(w->window), x, y);
  return true;
}

bool App::set_inner_size(std::string_view label, int width, int height) {
  impl_->expect_main_thread("set_inner_size");
  WindowEntry* w = impl_->find_window(label);
  // GTK takes only sizes above zero, so 0 by 600 returns false, just as an unknown label does.
  if (!w || width <= 0 || height <= 0) return false;
  gtk_window_resize(GTK_WINDOW(w->window), width, height);
  return true;
}

std::vector<MonitorInfo> App::monitors() const {
  impl_->expect_main_thread("monitors");
  std::vector<MonitorInfo> out;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return out;
  int n = gdk_display_get_n_monitors(d);
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i)) out.push_back(monitor_info(m));
  return out;
}

std::optional<MonitorInfo> App::current_monitor(std::string_view label) const {
  impl_->expect_main_thread("current_monitor");
  WindowEntry* w = impl_->find_window(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  GdkDisplay* d = gdk_display_get_default();
  if (!g || !d) return std::nullopt;
  // For a window lying across two monitors, GDK picks the one that holds the larger part of it.
  GdkMonitor* m = gdk_display_get_monitor_at_window(d, g);
  if (!m) return std::nullopt;
  return monitor_info(m);
}

int App::add_window_listener(std::function<void(const WindowEvent&)> listener) {
  impl_->expect_main_thread("add_window_listener");
  // Ids count up and are not handed out again on removal, so a stale id cannot remove a later
  // listener.
  int id = impl_->next_listener_id++;
  impl_->window_listeners.emplace_back(id, std::move(listener));
  return id;
}

void App::remove_window_listener(int id) {
  impl_->expect_main_thread("remove_window_listener");
  auto& ls = impl_->window_listeners;
  auto it = std::find_if(ls.begin(), ls.end(), [id](const auto& l) { return l.first == id; });
  // An unknown or already removed id is ignored. A listener may call this while being told of an
  // event, since the round runs over a copy.
  if (it != ls.end()) ls.erase(it);
}

GtkWindow* App::gtk_window(std::string_view label) const {
  impl_->expect_main_thread("gtk_window");
  WindowEntry* w = impl_->find_window(label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

// An early view is not found here until create_window has put it in a window; before that only
// early_view returns it.
WebKitWebView* App::web_view(std::string_view label) const {
  impl_->expect_main_thread("web_view");
  WindowEntry* w = impl_->find_window(label);
  return w ? w->view : nullptr;
}

}  // namespace ostrane::platform
