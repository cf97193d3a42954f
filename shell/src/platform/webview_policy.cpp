#include "platform/webview_policy.hpp"

#include <EGL/egl.h>
#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/own_environment.hpp"

namespace ostrane::platform {

std::vector<std::pair<std::string, std::string>> asset_response_headers(std::string_view mime_type) {
  return {{"Content-Type", std::string(mime_type)}, {"Content-Security-Policy", std::string(kProductionCsp)}};
}

namespace {

// ---- The asset scheme -----------------------------------------------------------------------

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
  auto* owned = new std::string(std::move(body).value());
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                            [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string mime(mime_type_for(found.entry->path));
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : asset_response_headers(mime))
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- Navigation -------------------------------------------------------------------------------

// Pages of the application only; no new windows from pages; never a download.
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
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Without developer tools, only the editing entries stay.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
  auto* impl = static_cast<App::Impl*>(data);
  if (impl->options.developer_tools) return FALSE;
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

// WebKit still sets up EGL in this process when it starts a web process, though nothing here
// draws with it; without a GPU that loads Mesa's software rasteriser and LLVM on the way to the
// first page. EGL's dispatcher reads its list of drivers once, at its first call: made here with
// no driver listed, this process's EGL finds none, and WebKit does without it here. The variable
// goes again at once, so the web processes, which paint with EGL, find their driver as before.
void leave_this_process_without_egl() {
  if (std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") || std::getenv("__EGL_VENDOR_LIBRARY_DIRS")) return;
  ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 1);
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  ::unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
}

}  // namespace

bool hardware_rendering_available(const std::filesystem::path& dri_dir) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

bool prepare_rendering(const std::filesystem::path& dri_dir) {
  if (hardware_rendering_available(dri_dir)) return true;
  set_own_variable("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1");
  // No DMA-BUF renderer: the pages' frames reach this process in shared memory.
  set_own_variable("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
  // GTK opens no GLX on the display; no widget of this program draws with GL.
  set_own_variable("GDK_GL", "disable");
  leave_this_process_without_egl();
  return false;
}

void keep_pages_from_outside_inspectors(bool driven) {
  for (const char* name : kInspectorVariables)
    if (!driven || std::string_view(name) != "WEBKIT_INSPECTOR_SERVER") remove_own_variable(name);
}

WebKitWebContext* new_web_context(App::Impl* impl) {
  WebKitWebContext* context = nullptr;
  if (!impl->options.web_data_dir.empty()) {
    std::string cache = impl->options.web_data_dir + "/cache";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", impl->options.web_data_dir.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
  } else {
    context = webkit_web_context_new();
  }
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  std::string scheme(kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_asset, impl, nullptr);
  return context;
}

WebKitWebView* new_web_view(App::Impl* impl, WebKitUserContentManager* channel) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, impl->options.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // A driven test run reads the pages' console, uncaught errors included, from standard output.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, impl->automation ? TRUE : FALSE);
  if (!impl->options.accelerated_compositing)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", impl->web_context,
                                            "user-content-manager", channel, "settings", settings,
                                            "is-controlled-by-automation", impl->automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(settings);
  // The application state lives as long as the process, so these hold no window's record.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), impl);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), impl);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), impl);
  return view;
}

}  // namespace ostrane::platform
