#pragma once
// What a page may load, run and open: the asset scheme and the headers of its responses, the
// navigation lock-down, the web view's settings and its context menu. Everything a security
// review reads is in webview_policy.cpp.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app_impl.hpp"

namespace ostrane::platform {

// The headers of every response the asset scheme serves. The content-security policy goes with
// every one: a top-level image document or a worker takes its policy from its own response.
std::vector<std::pair<std::string, std::string>> asset_response_headers(std::string_view mime_type);

// Whether the machine has a GPU render node under `dri_dir`.
bool hardware_rendering_available(const std::filesystem::path& dri_dir = "/dev/dri");

// Without a GPU render node, WebKit's GL is a software rasteriser, and GL buys nothing but cost:
// painting the page's tiles with it costs the page's process some 40 MB more than painting them on
// the CPU; composited layers cost it some 60 MB more and make a chapter turn slower; and setting up
// GL in this process (GTK's GLX probe when the display opens, WebKit's EGL set-up when it starts
// a web process) loads the rasteriser here too. So on such a machine the tiles are painted on
// the CPU, this process sets up no GL, and the views composite nothing (their acceleration policy
// is Never). WebKit and GTK take these from the environment, so this runs before gtk_init and
// before any thread or web process starts; a value the user set stands. Returns whether the
// machine has a render node.
bool prepare_rendering(const std::filesystem::path& dri_dir = "/dev/dri");

// The variables that make WebKit offer the pages to an inspector outside the program: a TCP
// server any local user can reach, an HTTP one, or a pipe.
inline constexpr const char* kInspectorVariables[] = {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER",
                                                      "WEBKIT_INSPECTOR_PIPE"};
// Without developer tools no one outside may inspect or script the pages, whatever the
// environment says: the variables go before any thread or web process starts. A test build
// driven by WebDriver keeps the server address: the driver reaches the program through it.
void keep_pages_from_outside_inspectors(bool driven = false);

// The web context every window shares, with the application's scheme registered on it.
WebKitWebContext* new_web_context(App::Impl* impl);

// A web view under the application's policy, speaking over `channel`.
WebKitWebView* new_web_view(App::Impl* impl, WebKitUserContentManager* channel);

#ifdef OSTRANE_AUTOMATION
// Lets a WebDriver session drive the windows made from now on (automation.cpp).
void allow_automation(App::Impl* impl);
#endif

}  // namespace ostrane::platform
