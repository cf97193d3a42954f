// The page channel: requests from pages (origin check, grants, hand-over), their replies, events
// to pages, and the bridge script every page of the application gets.
#include <jsc/jsc.h>
#include <sys/random.h>

#include <cerrno>

#include <mutex>

#include "platform/app_impl.hpp"
#include "platform/font_stacks.hpp"
#include "platform/grants.hpp"
#include "platform/json_text.hpp"

// Read as a null-terminated string; open_page_channel() fills its label and key slots for each
// window.
extern "C" const char ostrane_page_bridge_js[];

namespace ostrane::platform {

// ---------------------------------------------------------------------------------------------
// Replies

struct Responder::State {
  App::Impl* impl = nullptr;
  std::string name;
  std::mutex mutex;
  // Guarded by `mutex` together with `reply`; once true it stays true.
  bool answered = false;
  // One reference held until an answer takes it, after which this is null. The reference in
  // js_context travels with it.
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* js_context = nullptr;
  void answer(std::string envelope);
  ~State();
};

namespace {

// Hands the envelope to the page and lets go of the reply (main thread).
void send_reply(WebKitScriptMessageReply* reply, JSCContext* js_context, const std::string& envelope) {
  // Uses up both references passed in, so it may run once per reply. The context goes last because
  // the value was made in it.
  JSCValue* v = jsc_value_new_string(js_context, envelope.c_str());
  webkit_script_message_reply_return_value(reply, v);
  g_object_unref(v);
  webkit_script_message_reply_unref(reply);
  g_object_unref(js_context);
}

// A string member of the request message, if it is one.
std::optional<std::string> message_string(JSCValue* message, const char* key) {
  // Nothing is converted: a missing member or a number yields none, not its text.
  if (!jsc_value_is_object(message) || !jsc_value_object_has_property(message, key)) return std::nullopt;
  JSCValue* v = jsc_value_object_get_property(message, key);
  std::optional<std::string> out;
  if (jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  g_object_unref(v);
  return out;
}

bool message_flag(JSCValue* message, const char* key) {
  if (!jsc_value_is_object(message) || !jsc_value_object_has_property(message, key)) return false;
  JSCValue* v = jsc_value_object_get_property(message, key);
  // A number such as 1 or the string "true" counts as false.
  bool out = jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
  g_object_unref(v);
  return out;
}

// 128 random bits as hex, or empty when the system gives none.
std::string channel_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues from what it has.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 adds "a" and then "7", so 16 bytes make 32 characters.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                         gpointer data) {
  auto* w = static_cast<WindowEntry*>(data);
  w->impl->on_page_request(w, message, reply);
  // TRUE tells WebKit the reply is taken care of, even if the answer comes later.
  return TRUE;
}

}  // namespace

Responder::State::~State() {
  // A null reply means answer() has already taken it.
  if (!reply) return;
  // Unanswered: the page is told rather than left waiting.
  std::string envelope = "{\"ok\":false,\"error\":" + json_quote("Command " + name + " ended without an answer") + "}";
  if (impl && !impl->stopped) {
    // The closure carries the bare pointers, since this State is gone by the time it runs.
    impl->post([r = reply, c = js_context, envelope] { send_reply(r, c, envelope); });
  }
  reply = nullptr;
}

void Responder::State::answer(std::string envelope) {
  WebKitScriptMessageReply* r;
  JSCContext* c;
  {
    // Taking the reply out under the lock makes the first answer win when two threads race; later
    // ones return without effect. Sending happens after the lock is released.
    std::lock_guard<std::mutex> lock(mutex);
    if (answered) return;
    answered = true;
    r = reply;
    c = js_context;
    reply = nullptr;
  }
  if (!r) return;
  // WebKit and JavaScriptCore objects are handled on the main thread, so an answer from elsewhere
  // goes through the queue.
  if (impl->on_main_thread()) send_reply(r, c, envelope);
  else impl->post([r, c, envelope = std::move(envelope)] { send_reply(r, c, envelope); });
}

void Responder::resolve(std::string value_json) const {
  // value_json is inserted as it stands and must already be valid JSON; plain text belongs in
  // reject_text().
  if (state_) state_->answer("{\"ok\":true,\"value\":" + value_json + "}");
}
void Responder::reject(std::string value_json) const {
  if (state_) state_->answer("{\"ok\":false,\"error\":" + value_json + "}");
}
void Responder::reject_text(std::string_view text) const { reject(json_quote(text)); }
bool Responder::answered() const {
  // Without a state there is no page waiting, which counts as answered.
  if (!state_) return true;
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->answered;
}

// ---------------------------------------------------------------------------------------------
// Requests

void App::Impl::on_page_request(WindowEntry* w, JSCValue* message, WebKitScriptMessageReply* reply) {
  if (hold_early_request(w, message, reply)) return;
  auto state = std::make_shared<Responder::State>();
  state->impl = this;
  // The extra references let the answer come after this call returns, possibly from another
  // thread.
  state->reply = webkit_script_message_reply_ref(reply);
  state->js_context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  Responder responder(state);

  std::string kind = message_string(message, "kind").value_or("");
  std::string name = message_string(message, "name").value_or("");
  // Set before the first check, as the message for an unanswered request quotes it.
  state->name = name;
  if (kind != "invoke" || name.empty()) {
    responder.reject_text("malformed request");
    return;
  }
  // Only pages of the application may reach native code, and only through the bridge script of
  // the top frame: a frame's own message does not carry the channel's key.
  const char* uri = webkit_web_view_get_uri(w->view);
  // The URI is null while the view has loaded nothing. A message without a key compares as none,
  // which differs from any string, so it is refused too.
  if (!uri || !is_app_url(uri) || w->channel_key.empty() || message_string(message, "key") != w->channel_key) {
    responder.reject_text("Command " + name + " not allowed by ACL");
    return;
  }
  CommandRequest request;
  request.name = name;
  // A missing or non-string member becomes an empty object, so the command still receives JSON.
  request.args_json = message_string(message, "args").value_or("{}");
  request.bytes_payload = message_flag(message, "bytes");
  request.window_label = w->label;
  request.responder = responder;

  // rfind limited to position 0 is a prefix test. These names need a grant for this window's
  // label; the others go to the application's handler.
  if (name.rfind("plugin:", 0) == 0) {
    if (!is_granted(default_capability(), w->label, name)) {
      responder.reject_text("Command " + name + " not allowed by ACL");
      return;
    }
    run_framework_command(w, name, request.args_json, responder);
    return;
  }
  bool handled = command_handler && command_handler(request);
  // False from the handler means it does not know the command. Had it answered all the same, this
  // rejection would be ignored.
  if (!handled) responder.reject_text("Command " + name + " not found");
}

// ---------------------------------------------------------------------------------------------
// The channel of one window

namespace {

// Runs in the top frame at the start of every document the channel's view loads, in the order added.
void add_start_script(WebKitUserContentManager* channel, const std::string& source) {
  // At document start the script runs before the page's own, which can then count on what it
  // defines.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(channel, script);
  webkit_user_script_unref(script);
}

}  // namespace

WebKitUserContentManager* open_page_channel(WindowEntry* w, const WindowConfig& config) {
  WebKitUserContentManager* channel = webkit_user_content_manager_new();
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(channel, "ostrane", nullptr)) {
    g_object_unref(channel);
    return nullptr;
  }
  // The signal detail after "::" must equal the registered handler name, here and in
  // close_page_channel().
  g_signal_connect(channel, "script-message-with-reply-received::ostrane", G_CALLBACK(on_page_message), w);

  // Each window gets its own key, which on_page_request() compares with the one in every message.
  w->channel_key = channel_key();
  if (w->channel_key.empty()) {
    g_object_unref(channel);
    return nullptr;
  }
  std::string bridge = ostrane_page_bridge_js;
  constexpr std::string_view kLabelSlot = "__OSTRANE_LABEL__";
  // Only the last occurrence of the label slot is filled, and below only the first of the key
  // slot. The key is inserted without quoting, being hex digits alone.
  bridge.replace(bridge.rfind(kLabelSlot), kLabelSlot.size(), json_quote(config.label));
  constexpr std::string_view kKeySlot = "__OSTRANE_CHANNEL_KEY__";
  bridge.replace(bridge.find(kKeySlot), kKeySlot.size(), w->channel_key);
  // The globals are quoted here, so a value can never become code.
  for (const auto& [name, value] : config.init_globals)
    bridge += "\nwindow[" + json_quote(name) + "] = " + json_quote(value) + ";";
  add_start_script(channel, bridge);
  // The reference created above passes to the caller.
  return channel;
}

void add_font_stacks(WebKitUserContentManager* channel) {
  // Before the first style pass, so no pass asks fontconfig for a family this machine lacks.
  add_start_script(channel, font_stacks_script(resolved_font_stacks()));
}

void close_page_channel(WindowEntry* w) {
  // Makes a second call do nothing.
  if (!w->content_manager) return;
  // Handlers are matched by their data pointer, so after this no page message can arrive with `w`.
  g_signal_handlers_disconnect_by_data(w->content_manager, w);
  webkit_user_content_manager_unregister_script_message_handler(w->content_manager, "ostrane");
  g_object_unref(w->content_manager);
  w->content_manager = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Events to pages

void App::Impl::deliver_event(const std::string* target, const std::string& event, const std::string& payload_json) {
  // The "&&" makes a page without the dispatcher ignore the event. The payload travels as a quoted
  // string: event "saved" with {"n":1} and no target calls the dispatcher with "saved",
  // "{\"n\":1}" and null.
  std::string script = "window.__OSTRANE_DISPATCH__&&window.__OSTRANE_DISPATCH__(" + json_quote(event) + "," +
                       json_quote(payload_json) + "," + (target ? json_quote(*target) : std::string("null")) + ");";
  for (auto& [label, w] : windows) {
    if (target && label != *target) continue;
    const char* uri = webkit_web_view_get_uri(w->view);
    // A view showing something other than an application page gets no events, just as its requests
    // are refused.
    if (!uri || !is_app_url(uri)) continue;
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

// Posts even on the main thread, so events reach pages in the order they were emitted.
void App::emit(std::string event, std::string payload_json) {
  impl_->post([impl = impl_.get(), event = std::move(event), payload = std::move(payload_json)] {
    impl->deliver_event(nullptr, event, payload);
  });
}

void App::emit_to(std::string label, std::string event, std::string payload_json) {
  // The closure owns the label, so the pointer given to deliver_event() is valid for the whole
  // call.
  impl_->post([impl = impl_.get(), label = std::move(label), event = std::move(event),
               payload = std::move(payload_json)] { impl->deliver_event(&label, event, payload); });
}

}  // namespace ostrane::platform
