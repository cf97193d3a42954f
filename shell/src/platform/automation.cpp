// Test builds only: a WebDriver session may drive the program's windows. Every view is made
// controllable; the session's first browsing context is the window already on the screen.
#include "platform/webview_policy.hpp"

namespace ostrane::platform {

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  for (const char* label : {"main", "refusal"})
    if (WindowEntry* w = impl->find_window(label)) return w->view;
  return impl->windows.empty() ? nullptr : impl->windows.begin()->second->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "ostrane");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(App::Impl* impl) {
  impl->automation = true;
  webkit_web_context_set_automation_allowed(impl->web_context, TRUE);
  g_signal_connect(impl->web_context, "automation-started", G_CALLBACK(on_automation_started), impl);
}

}  // namespace ostrane::platform
