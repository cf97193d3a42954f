#pragma once
// What the window suites use to wait on the main loop and to read a page: every wait is bounded.
#include <glib.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ostrane::test {

// Runs the main loop until `done` holds; false once the bound passed.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Runs an async function body in the page and answers its JSON result ("ERROR: ..." on a throw).
inline std::string run_js(WebKitWebView* view, const std::string& body, int timeout_ms = 20000) {
  struct State {
    bool done = false;
    std::string out;
  };
  auto* st = new State;
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* src, GAsyncResult* res, gpointer d) {
        auto* st = static_cast<State*>(d);
        GError* err = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, &err);
        if (!v) {
          st->out = std::string("ERROR: ") + (err ? err->message : "?");
          if (err) g_error_free(err);
        } else {
          char* j = jsc_value_to_json(v, 0);
          st->out = j ? j : "undefined";
          g_free(j);
          g_object_unref(v);
        }
        st->done = true;
      },
      st);
  const bool done = pump_until([&] { return st->done; }, timeout_ms);
  std::string out = done ? st->out : "ERROR: timed out";
  if (done) delete st;  // a late answer after a timeout would still write into it
  return out;
}

}  // namespace ostrane::test
