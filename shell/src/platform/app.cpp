#include "platform/app.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/color_scheme.hpp"
#include "platform/grants.hpp"
#include "platform/json_text.hpp"
#include "platform/jsc_shared.hpp"

extern "C" const char ostrane_page_bridge_js[];

namespace ostrane::platform {

namespace {

App* g_app = nullptr;

std::string quote(std::string_view s) { return json_quote(s).value_or("\"\""); }

// A parsed JSON argument object, read with JavaScriptCore's own JSON reader.
class Args {
 public:
  explicit Args(const std::string& json) : ctx_(shared_json_context()) {
    root_ = jsc_value_new_from_json(ctx_, json.c_str());
    if (jsc_context_get_exception(ctx_)) {
      jsc_context_clear_exception(ctx_);
      if (root_) g_object_unref(root_);
      root_ = nullptr;
    }
  }
  ~Args() {
    if (root_) g_object_unref(root_);
  }
  Args(const Args&) = delete;
  Args& operator=(const Args&) = delete;

  JSCValue* root() const { return root_ && jsc_value_is_object(root_) ? root_ : nullptr; }

  // Owned reference or null.
  static JSCValue* member(JSCValue* obj, const char* key) {
    if (!obj || !jsc_value_is_object(obj) || !jsc_value_object_has_property(obj, key)) return nullptr;
    return jsc_value_object_get_property(obj, key);
  }
  static std::optional<std::string> string_of(JSCValue* obj, const char* key) {
    JSCValue* v = member(obj, key);
    std::optional<std::string> out;
    if (v && jsc_value_is_string(v)) {
      char* s = jsc_value_to_string(v);
      out = s;
      g_free(s);
    }
    if (v) g_object_unref(v);
    return out;
  }
  static bool bool_of(JSCValue* obj, const char* key) {
    JSCValue* v = member(obj, key);
    bool out = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
    if (v) g_object_unref(v);
    return out;
  }
  static std::string json_of(JSCValue* obj, const char* key) {
    JSCValue* v = member(obj, key);
    std::string out = "null";
    if (v) {
      char* j = jsc_value_to_json(v, 0);
      if (j) out = j;
      g_free(j);
      g_object_unref(v);
    }
    return out;
  }
  static std::vector<FileFilter> filters_of(JSCValue* obj) {
    std::vector<FileFilter> out;
    JSCValue* list = member(obj, "filters");
    if (list && jsc_value_is_array(list)) {
      JSCValue* len = jsc_value_object_get_property(list, "length");
      int n = jsc_value_to_int32(len);
      g_object_unref(len);
      for (int i = 0; i < n; ++i) {
        JSCValue* f = jsc_value_object_get_property_at_index(list, static_cast<guint>(i));
        FileFilter filter;
        filter.name = string_of(f, "name").value_or("");
        JSCValue* exts = member(f, "extensions");
        if (exts && jsc_value_is_array(exts)) {
          JSCValue* el = jsc_value_object_get_property(exts, "length");
          int m = jsc_value_to_int32(el);
          g_object_unref(el);
          for (int k = 0; k < m; ++k) {
            JSCValue* e = jsc_value_object_get_property_at_index(exts, static_cast<guint>(k));
            if (jsc_value_is_string(e)) {
              char* s = jsc_value_to_string(e);
              filter.extensions.emplace_back(s);
              g_free(s);
            }
            g_object_unref(e);
          }
        }
        if (exts) g_object_unref(exts);
        g_object_unref(f);
        out.push_back(std::move(filter));
      }
    }
    if (list) g_object_unref(list);
    return out;
  }

 private:
  JSCContext* ctx_;
  JSCValue* root_ = nullptr;
};

struct WindowRec {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* ucm = nullptr;
  App::Impl* impl = nullptr;
  int last_x = INT32_MIN, last_y = INT32_MIN, last_w = -1, last_h = -1;
};

}  // namespace

struct Responder::State {
  App::Impl* impl = nullptr;
  std::string name;
  std::mutex mu;
  bool answered = false;
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* ctx = nullptr;
  void answer(std::string envelope);
  ~State();
};

struct App::Impl {
  App* self = nullptr;
  AppOptions options;
  std::thread::id main_thread;
  GtkApplication* gapp = nullptr;
  WebKitWebContext* ctx = nullptr;
  const AssetTable* assets = nullptr;

  std::mutex qmu;
  std::deque<std::function<void()>> queue;
  bool drain_scheduled = false;
  std::atomic<bool> stopped{false};

  std::map<std::string, WindowRec*, std::less<>> windows;
  std::vector<std::pair<int, std::function<void(const WindowEvent&)>>> listeners;
  int next_listener = 1;
  CommandHandler handler;
  std::unique_ptr<KeyValueStores> stores;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<Opener> opener;
  std::unique_ptr<Printer> printer;
  std::unique_ptr<MenuHost> menu;
  std::function<Result<void>(App&)> setup;
  bool setup_ran = false;

  void post(std::function<void()> fn) {
    bool schedule = false;
    {
      std::lock_guard<std::mutex> lock(qmu);
      queue.push_back(std::move(fn));
      if (!drain_scheduled) {
        drain_scheduled = true;
        schedule = true;
      }
    }
    if (schedule) {
      // A source rather than an immediate call, so a post from the main thread never runs
      // inside its caller.
      GSource* source = g_idle_source_new();
      g_source_set_priority(source, G_PRIORITY_DEFAULT);
      g_source_set_callback(source, &Impl::drain, this, nullptr);
      g_source_attach(source, nullptr);
      g_source_unref(source);
    }
  }
  static gboolean drain(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard<std::mutex> lock(self->qmu);
        if (self->queue.empty()) {
          self->drain_scheduled = false;
          return G_SOURCE_REMOVE;
        }
        fn = std::move(self->queue.front());
        self->queue.pop_front();
      }
      fn();
    }
  }

  WindowRec* find(std::string_view label) const {
    auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second;
  }
  void notify(const std::string& label, WindowEventKind kind) {
    WindowEvent ev{label, kind};
    auto copy = listeners;  // a listener may add or remove listeners
    for (auto& [id, l] : copy) {
      bool still = false;
      for (auto& [other, unused] : listeners) still |= other == id;
      if (still) l(ev);
    }
  }
  void deliver(const std::string* target, const std::string& event, const std::string& payload_json);
  void on_request(WindowRec* w, JSCValue* message, WebKitScriptMessageReply* reply);
  void run_plugin(WindowRec* w, const std::string& name, const std::string& args_json, const Responder& r);
};

// ---------------------------------------------------------------------------------------------
// Responder

Responder::State::~State() {
  if (!reply) return;
  // Unanswered: the page is told rather than left waiting.
  std::string env = "{\"ok\":false,\"error\":" + quote("Command " + name + " ended without an answer") + "}";
  WebKitScriptMessageReply* r = reply;
  JSCContext* c = ctx;
  reply = nullptr;
  if (impl && !impl->stopped) {
    impl->post([r, c, env] {
      JSCValue* v = jsc_value_new_string(c, env.c_str());
      webkit_script_message_reply_return_value(r, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(r);
      g_object_unref(c);
    });
  }
}

void Responder::State::answer(std::string envelope) {
  WebKitScriptMessageReply* r;
  JSCContext* c;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (answered) return;
    answered = true;
    r = reply;
    c = ctx;
    reply = nullptr;
  }
  if (!r) return;
  auto deliver = [r, c, env = std::move(envelope)] {
    JSCValue* v = jsc_value_new_string(c, env.c_str());
    webkit_script_message_reply_return_value(r, v);
    g_object_unref(v);
    webkit_script_message_reply_unref(r);
    g_object_unref(c);
  };
  if (impl->self->on_main_thread()) deliver();
  else impl->post(std::move(deliver));
}

void Responder::resolve(std::string value_json) const {
  if (state_) state_->answer("{\"ok\":true,\"value\":" + value_json + "}");
}
void Responder::reject(std::string value_json) const {
  if (state_) state_->answer("{\"ok\":false,\"error\":" + value_json + "}");
}
void Responder::reject_text(std::string_view text) const { reject(quote(text)); }
bool Responder::answered() const {
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->answered;
}

// ---------------------------------------------------------------------------------------------
// The asset scheme

namespace {

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  auto fail = [&](const char* why) {
    GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
  };
  if (!uri || !is_app_url(uri) || !raw_path) return fail("not an address of the application");
  char* decoded = g_uri_unescape_string(raw_path, nullptr);
  if (!decoded) return fail("malformed path");
  std::string path = decoded;
  g_free(decoded);
  AssetLookup found = resolve_asset(*impl->assets, path);
  if (!found.entry) return fail("no such asset");
  if (found.fallback) std::fprintf(stderr, "ostrane: no asset at %s; serving index.html\n", path.c_str());
  auto body = decompress_asset(*impl->assets, *found.entry);
  if (!body) return fail("asset could not be decompressed");
  std::string* owned = new std::string(std::move(body).value());
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string mime(mime_type_for(found.entry->path));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  if (is_html_path(found.entry->path))
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(kProductionCsp).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---------------------------------------------------------------------------------------------
// Navigation lock-down

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      WebKitURIRequest* req = webkit_navigation_action_get_request(action);
      const char* uri = webkit_uri_request_get_uri(req);
      if (uri && is_app_url(uri)) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(resp)) {
        webkit_policy_decision_ignore(decision);  // never a download
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  if (impl->options.developer_tools) return FALSE;
  // Without developer tools, keep only the editing entries.
  GList* items = webkit_context_menu_get_items(menu);
  std::vector<WebKitContextMenuItem*> drop;
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        break;
      default:
        drop.push_back(item);
    }
  }
  for (auto* item : drop) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->impl->on_request(w, message, reply);
  return TRUE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->impl->notify(w->label, WindowEventKind::Focused);
  return FALSE;
}
gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  w->impl->notify(w->label, WindowEventKind::Unfocused);
  return FALSE;
}
gboolean on_configure(GtkWidget*, GdkEventConfigure* ev, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  bool moved = ev->x != w->last_x || ev->y != w->last_y;
  bool resized = ev->width != w->last_w || ev->height != w->last_h;
  w->last_x = ev->x;
  w->last_y = ev->y;
  w->last_w = ev->width;
  w->last_h = ev->height;
  std::string label = w->label;
  App::Impl* impl = w->impl;
  if (moved) impl->notify(label, WindowEventKind::Moved);
  if (resized) impl->notify(label, WindowEventKind::Resized);
  return FALSE;
}
void on_destroy(GtkWidget*, gpointer data) {
  auto* w = static_cast<WindowRec*>(data);
  App::Impl* impl = w->impl;
  std::string label = w->label;
  auto it = impl->windows.find(label);
  if (it != impl->windows.end() && it->second == w) impl->windows.erase(it);
  g_signal_handlers_disconnect_by_data(w->ucm, w);
  webkit_user_content_manager_unregister_script_message_handler(w->ucm, "ostrane");
  g_object_unref(w->ucm);
  delete w;
  impl->notify(label, WindowEventKind::Destroyed);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Requests from pages

void App::Impl::on_request(WindowRec* w, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto state = std::make_shared<Responder::State>();
  state->impl = this;
  state->reply = webkit_script_message_reply_ref(reply);
  state->ctx = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  Responder responder(state);

  std::string kind = Args::string_of(message, "kind").value_or("");
  std::string name = Args::string_of(message, "name").value_or("");
  state->name = name;
  if (kind != "invoke" || name.empty()) {
    responder.reject_text("malformed request");
    return;
  }
  // Only pages of the application may reach native code.
  const char* uri = webkit_web_view_get_uri(w->view);
  if (!uri || !is_app_url(uri)) {
    responder.reject_text("Command " + name + " not allowed by ACL");
    return;
  }
  CommandRequest request;
  request.name = name;
  request.args_json = Args::string_of(message, "args").value_or("{}");
  request.bytes_payload = Args::bool_of(message, "bytes");
  request.window_label = w->label;
  request.responder = responder;

  if (name.rfind("plugin:", 0) == 0) {
    if (!is_granted(default_capability(), w->label, name)) {
      responder.reject_text("Command " + name + " not allowed by ACL");
      return;
    }
    run_plugin(w, name, request.args_json, responder);
    return;
  }
  bool handled = handler && handler(request);
  if (!handled) responder.reject_text("Command " + name + " not found");
}

namespace {
std::string json_list(const std::vector<std::string>& items, bool quote_items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += quote_items ? quote(items[i]) : items[i];
  }
  return out + "]";
}
}  // namespace

void App::Impl::run_plugin(WindowRec* w, const std::string& name, const std::string& args_json,
                           const Responder& r) {
  Args args(args_json);
  JSCValue* a = args.root();
  std::string label = w->label;
  std::string_view cmd = std::string_view(name).substr(7);  // after "plugin:"

  if (cmd == "event|listen" || cmd == "event|unlisten") return r.resolve("null");

  if (cmd == "window|set_title") {
    auto title = Args::string_of(a, "title");
    if (!title) return r.reject_text("invalid args `title` for command `set_title`");
    self->set_window_title(label, *title);
    return r.resolve("null");
  }
  if (cmd == "window|close") {
    r.resolve("null");
    self->close_window(label);
    return;
  }
  if (cmd == "window|minimize") {
    self->minimize_window(label);
    return r.resolve("null");
  }
  if (cmd == "window|toggle_maximize") {
    self->toggle_maximize_window(label);
    return r.resolve("null");
  }
  if (cmd == "webview|print") {
    printer->print(w->view, GTK_WINDOW(w->window), [r](Result<void> done) {
      if (done) r.resolve("null");
      else r.reject_text(done.error().message());
    });
    return;
  }
  if (cmd == "dialog|open") {
    JSCValue* o = Args::member(a, "options");
    OpenDialogOptions opts;
    opts.multiple = Args::bool_of(o, "multiple");
    opts.directory = Args::bool_of(o, "directory");
    opts.filters = Args::filters_of(o);
    opts.default_path = Args::string_of(o, "defaultPath").value_or("");
    opts.title = Args::string_of(o, "title").value_or("");
    if (o) g_object_unref(o);
    bool multiple = opts.multiple;
    dialogs->open(GTK_WINDOW(w->window), opts, [r, multiple](std::optional<std::vector<std::string>> paths) {
      if (!paths || paths->empty()) return r.resolve("null");
      if (multiple) return r.resolve(json_list(*paths, true));
      r.resolve(quote(paths->front()));
    });
    return;
  }
  if (cmd == "dialog|save") {
    JSCValue* o = Args::member(a, "options");
    SaveDialogOptions opts;
    opts.filters = Args::filters_of(o);
    opts.default_path = Args::string_of(o, "defaultPath").value_or("");
    opts.title = Args::string_of(o, "title").value_or("");
    if (o) g_object_unref(o);
    dialogs->save(GTK_WINDOW(w->window), opts, [r](std::optional<std::string> path) {
      if (!path) return r.resolve("null");
      r.resolve(quote(*path));
    });
    return;
  }
  if (cmd == "opener|open_url") {
    auto url = Args::string_of(a, "url");
    if (!url) return r.reject_text("invalid args `url` for command `open_url`");
    // Exact addresses only; nothing outside the scope reaches the desktop.
    if (!opener_allows(*url)) return r.reject_text("Not allowed to open the address " + *url);
    auto opened = opener->open_url(*url);
    if (!opened) return r.reject_text(opened.error().message());
    return r.resolve("null");
  }
  if (cmd == "share|share_text") return r.reject_text("not supported");

  if (cmd.rfind("store|", 0) == 0) {
    std::string_view op = cmd.substr(6);
    auto path = Args::string_of(a, "path");
    if (!path) return r.reject_text("invalid args `path` for command `" + std::string(op) + "`");
    if (auto checked = KeyValueStores::check_name(*path); !checked) return r.reject_text(checked.error().message());
    auto key = Args::string_of(a, "key");
    auto need_key = [&]() -> bool {
      if (key) return true;
      r.reject_text("invalid args `key` for command `" + std::string(op) + "`");
      return false;
    };
    auto fail = [&](const Error& e) { r.reject_text(e.message()); };
    if (op == "load") {
      auto res = stores->load(*path);
      return res ? r.resolve(quote(*path)) : fail(res.error());
    }
    if (op == "get_store") return r.resolve(stores->is_loaded(*path) ? quote(*path) : "null");
    if (op == "reload") {
      auto res = stores->reload(*path);
      return res ? r.resolve("null") : fail(res.error());
    }
    if (op == "get") {
      if (!need_key()) return;
      auto res = stores->get(*path, *key);
      if (!res) return fail(res.error());
      return r.resolve(res->value_or("null"));
    }
    if (op == "set") {
      if (!need_key()) return;
      auto res = stores->set(*path, *key, Args::json_of(a, "value"));
      return res ? r.resolve("null") : fail(res.error());
    }
    if (op == "has" || op == "delete") {
      if (!need_key()) return;
      auto res = op == "has" ? stores->has(*path, *key) : stores->remove(*path, *key);
      if (!res) return fail(res.error());
      return r.resolve(*res ? "true" : "false");
    }
    if (op == "clear" || op == "reset") {
      auto res = stores->clear(*path);
      return res ? r.resolve("null") : fail(res.error());
    }
    if (op == "save") {
      auto res = stores->save(*path);
      return res ? r.resolve("null") : fail(res.error());
    }
    if (op == "keys" || op == "values") {
      auto res = op == "keys" ? stores->keys(*path) : stores->values(*path);
      if (!res) return fail(res.error());
      return r.resolve(json_list(*res, op == "keys"));
    }
    if (op == "entries") {
      auto res = stores->entries(*path);
      if (!res) return fail(res.error());
      std::string out = "[";
      for (std::size_t i = 0; i < res->size(); ++i) {
        if (i) out += ',';
        out += "[" + quote((*res)[i].first) + "," + (*res)[i].second + "]";
      }
      return r.resolve(out + "]");
    }
    if (op == "length") {
      auto res = stores->length(*path);
      if (!res) return fail(res.error());
      return r.resolve(std::to_string(*res));
    }
  }
  r.reject_text("Command " + name + " not found");
}

// ---------------------------------------------------------------------------------------------
// Events to pages

void App::Impl::deliver(const std::string* target, const std::string& event, const std::string& payload_json) {
  auto ev = json_quote(event);
  auto payload = json_quote(payload_json);
  if (!ev || !payload) return;
  std::string script = "window.__OSTRANE_DISPATCH__&&window.__OSTRANE_DISPATCH__(" + *ev + "," + *payload + "," +
                       (target ? quote(*target) : std::string("null")) + ");";
  for (auto& [label, w] : windows) {
    if (target && label != *target) continue;
    const char* uri = webkit_web_view_get_uri(w->view);
    if (!uri || !is_app_url(uri)) continue;
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

void App::emit(std::string event, std::string payload_json) {
  impl_->post([impl = impl_.get(), event = std::move(event), payload = std::move(payload_json)] {
    impl->deliver(nullptr, event, payload);
  });
}

void App::emit_to(std::string label, std::string event, std::string payload_json) {
  impl_->post([impl = impl_.get(), label = std::move(label), event = std::move(event),
               payload = std::move(payload_json)] { impl->deliver(&label, event, payload); });
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

App::App(AppOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->options = std::move(options);
  impl_->main_thread = std::this_thread::get_id();
  impl_->assets = impl_->options.assets ? impl_->options.assets : &app_assets();
}

App::~App() = default;

App* App::current() { return g_app; }

App& App::create(AppOptions options) {
  if (g_app) fatal("the application was created twice");
  g_app = new App(std::move(options));  // lives as long as the process
  Impl* impl = g_app->impl_.get();
  impl->gapp = gtk_application_new(impl->options.application_id.c_str(), G_APPLICATION_NON_UNIQUE);
  GError* err = nullptr;
  if (!g_application_register(G_APPLICATION(impl->gapp), nullptr, &err)) {
    std::string msg = err ? err->message : "unknown error";
    if (err) g_error_free(err);
    fatal("error while running the Ostrane Bible App: " + msg);
  }

  WebKitWebsiteDataManager* data = nullptr;
  if (!impl->options.web_data_dir.empty()) {
    std::string cache = impl->options.web_data_dir + "/cache";
    data = webkit_website_data_manager_new("base-data-directory", impl->options.web_data_dir.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
    impl->ctx = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  } else {
    impl->ctx = webkit_web_context_new();
  }
  webkit_web_context_set_cache_model(impl->ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* sec = webkit_web_context_get_security_manager(impl->ctx);
  std::string scheme(kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(sec, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sec, scheme.c_str());
  webkit_web_context_register_uri_scheme(impl->ctx, scheme.c_str(), serve_asset, impl, nullptr);

  impl->stores = std::make_unique<KeyValueStores>(impl->options.store_dir);
  impl->dialogs = native_dialogs();
  impl->opener = desktop_opener();
  impl->printer = dialog_printer();
  impl->menu = std::make_unique<MenuHost>(
      impl->gapp,
      [impl]() -> WebKitWebView* {
        for (auto& [label, w] : impl->windows)
          if (gtk_window_is_active(GTK_WINDOW(w->window))) return w->view;
        return nullptr;
      },
      [app = g_app] { app->quit(); });
  if (impl->options.follow_color_scheme) {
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
  g_signal_connect(impl_->gapp, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     auto* impl = static_cast<Impl*>(data);
                     if (impl->setup_ran) return;
                     impl->setup_ran = true;
                     if (!impl->setup) return;
                     auto r = impl->setup(*impl->self);
                     if (!r)
                       fatal("Failed to setup app: error encountered during setup hook: " + r.error().message());
                   }),
                   impl_.get());
  int status = g_application_run(G_APPLICATION(impl_->gapp), 0, nullptr);
  impl_->stopped = true;
  return status;
}

void App::quit() {
  impl_->post([impl = impl_.get()] {
    // Closing every window ends the loop the same way the last window closing does.
    std::vector<std::string> labels;
    for (auto& [label, w] : impl->windows) labels.push_back(label);
    for (auto& l : labels) impl->self->close_window(l);
    g_application_quit(G_APPLICATION(impl->gapp));
  });
}

bool App::on_main_thread() const { return std::this_thread::get_id() == impl_->main_thread; }

void App::post(std::function<void()> fn) { impl_->post(std::move(fn)); }

bool App::post_and_wait(std::function<void()> fn) {
  if (impl_->stopped) return false;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> fut = done->get_future();
  impl_->post([fn = std::move(fn), done] {
    fn();
    done->set_value();
  });
  while (fut.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    if (impl_->stopped) return false;
  return true;
}

void App::spawn(std::function<void()> fn) { std::thread(std::move(fn)).detach(); }

// ---------------------------------------------------------------------------------------------
// Windows

Result<void> App::create_window(const WindowConfig& config) {
  if (!on_main_thread()) return Error::io("windows are created on the main thread");
  if (config.label.empty()) return Error::io("a window needs a label");
  if (impl_->find(config.label)) return Error::io("a window with the label " + config.label + " already exists");
  auto label_json = json_quote(config.label);
  if (!label_json) return Error::io("the window label is not valid UTF-8");

  auto* w = new WindowRec;
  w->label = config.label;
  w->impl = impl_.get();
  w->ucm = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(w->ucm, "ostrane", nullptr)) {
    g_object_unref(w->ucm);
    delete w;
    return Error::io("the page bridge could not be registered");
  }
  g_signal_connect(w->ucm, "script-message-with-reply-received::ostrane", G_CALLBACK(on_message), w);

  std::string bridge = ostrane_page_bridge_js;
  auto at = bridge.rfind("__OSTRANE_LABEL__");
  bridge.replace(at, std::string_view("__OSTRANE_LABEL__").size(), *label_json);
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(w->ucm, script);
  webkit_user_script_unref(script);
  if (!config.init_script.empty()) {
    WebKitUserScript* init = webkit_user_script_new(config.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(w->ucm, init);
    webkit_user_script_unref(init);
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, impl_->options.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl_->ctx, "user-content-manager",
                                         w->ucm, "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), w);
  g_signal_connect(w->view, "create", G_CALLBACK(on_create), w);
  g_signal_connect(w->view, "context-menu", G_CALLBACK(on_context_menu), impl_.get());

  w->window = gtk_application_window_new(impl_->gapp);
  gtk_window_set_title(GTK_WINDOW(w->window), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(w->window), config.width, config.height);
  if (config.position) gtk_window_move(GTK_WINDOW(w->window), config.position->first, config.position->second);
  gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
  g_signal_connect(w->window, "focus-in-event", G_CALLBACK(on_focus_in), w);
  g_signal_connect(w->window, "focus-out-event", G_CALLBACK(on_focus_out), w);
  g_signal_connect(w->window, "configure-event", G_CALLBACK(on_configure), w);
  g_signal_connect(w->window, "destroy", G_CALLBACK(on_destroy), w);
  impl_->windows.emplace(w->label, w);

  std::string url = app_url(config.page);
  webkit_web_view_load_uri(w->view, url.c_str());
  gtk_widget_show_all(w->window);
  gtk_window_present(GTK_WINDOW(w->window));
  return ok();
}

bool App::has_window(std::string_view label) const { return impl_->find(label) != nullptr; }

std::vector<std::string> App::window_labels() const {
  std::vector<std::string> out;
  for (auto& [label, w] : impl_->windows) out.push_back(label);
  return out;
}

std::optional<std::string> App::focused_window() const {
  for (auto& [label, w] : impl_->windows)
    if (gtk_window_is_active(GTK_WINDOW(w->window))) return label;
  return std::nullopt;
}

bool App::focus_window(std::string_view label) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_window_present(GTK_WINDOW(w->window));
  return true;
}

bool App::unminimize_window(std::string_view label) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_window_deiconify(GTK_WINDOW(w->window));
  return true;
}

bool App::minimize_window(std::string_view label) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_window_iconify(GTK_WINDOW(w->window));
  return true;
}

bool App::toggle_maximize_window(std::string_view label) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  if (gtk_window_is_maximized(GTK_WINDOW(w->window))) gtk_window_unmaximize(GTK_WINDOW(w->window));
  else gtk_window_maximize(GTK_WINDOW(w->window));
  return true;
}

bool App::set_window_title(std::string_view label, std::string_view title) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_window_set_title(GTK_WINDOW(w->window), std::string(title).c_str());
  return true;
}

bool App::close_window(std::string_view label) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_widget_destroy(w->window);
  return true;
}

std::optional<bool> App::is_minimized(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  if (!g) return false;
  return (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::optional<bool> App::is_focused(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  if (!w) return std::nullopt;
  return gtk_window_is_active(GTK_WINDOW(w->window)) != FALSE;
}

std::optional<Rect> App::outer_rect(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  if (!g) return std::nullopt;
  GdkRectangle r;
  gdk_window_get_frame_extents(g, &r);
  return Rect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

std::optional<Rect> App::inner_rect(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  if (!w) return std::nullopt;
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(GTK_WINDOW(w->window), &x, &y);
  gtk_window_get_size(GTK_WINDOW(w->window), &width, &height);
  return Rect{double(x), double(y), double(width), double(height)};
}

bool App::set_position(std::string_view label, int x, int y) {
  WindowRec* w = impl_->find(label);
  if (!w) return false;
  gtk_window_move(GTK_WINDOW(w->window), x, y);
  return true;
}

bool App::set_inner_size(std::string_view label, int width, int height) {
  WindowRec* w = impl_->find(label);
  if (!w || width <= 0 || height <= 0) return false;
  gtk_window_resize(GTK_WINDOW(w->window), width, height);
  return true;
}

namespace {
MonitorInfo info_of(GdkMonitor* m) {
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

std::vector<MonitorInfo> App::monitors() const {
  std::vector<MonitorInfo> out;
  GdkDisplay* d = gdk_display_get_default();
  if (!d) return out;
  int n = gdk_display_get_n_monitors(d);
  for (int i = 0; i < n; ++i)
    if (GdkMonitor* m = gdk_display_get_monitor(d, i)) out.push_back(info_of(m));
  return out;
}

std::optional<MonitorInfo> App::current_monitor(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  if (!w) return std::nullopt;
  GdkWindow* g = gtk_widget_get_window(w->window);
  GdkDisplay* d = gdk_display_get_default();
  if (!g || !d) return std::nullopt;
  GdkMonitor* m = gdk_display_get_monitor_at_window(d, g);
  if (!m) return std::nullopt;
  return info_of(m);
}

int App::add_window_listener(std::function<void(const WindowEvent&)> listener) {
  int id = impl_->next_listener++;
  impl_->listeners.emplace_back(id, std::move(listener));
  return id;
}

void App::remove_window_listener(int id) {
  auto& ls = impl_->listeners;
  for (auto it = ls.begin(); it != ls.end(); ++it) {
    if (it->first == id) {
      ls.erase(it);
      return;
    }
  }
}

GtkWindow* App::gtk_window(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  return w ? GTK_WINDOW(w->window) : nullptr;
}

WebKitWebView* App::web_view(std::string_view label) const {
  WindowRec* w = impl_->find(label);
  return w ? w->view : nullptr;
}

void App::set_command_handler(CommandHandler handler) { impl_->handler = std::move(handler); }
KeyValueStores& App::stores() { return *impl_->stores; }
void App::set_dialogs(std::unique_ptr<Dialogs> dialogs) { impl_->dialogs = std::move(dialogs); }
void App::set_opener(std::unique_ptr<Opener> opener) { impl_->opener = std::move(opener); }
void App::set_printer(std::unique_ptr<Printer> printer) { impl_->printer = std::move(printer); }
MenuHost& App::menu() { return *impl_->menu; }

}  // namespace ostrane::platform
