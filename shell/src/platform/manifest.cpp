/*
 * Answers from constants, the user data directory and /proc where the application's window, data
 * and resources are, creating nothing on disk.
 */
#include "platform/manifest.hpp"

#include <glib.h>

#include <system_error>

namespace ostrane::platform {

std::optional<WindowConfig> configured_window(std::string_view label) {
  if (label != "main") return std::nullopt;
  WindowConfig c;
  c.label = "main";
  c.page = "index.html";
  c.title = std::string(kProductName);
  c.width = 1024;
  c.height = 768;
  return c;
}

Result<std::filesystem::path> app_data_dir() {
  const char* base = g_get_user_data_dir();
  // A relative base would make the folder depend on the working directory.
  if (!base || !*base || !g_path_is_absolute(base))
    return Error::io("the user data directory is unknown (neither XDG_DATA_HOME nor HOME gives one)");
  return std::filesystem::path(base) / std::string(kApplicationId);
}

Result<std::filesystem::path> resource_dir() {
  std::error_code ec;
  // The kernel's link names the running binary whatever argv[0] says; with `ec` a failure is
  // returned, not thrown.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::io("the program's own path could not be read: " + ec.message());
  return exe.parent_path();
}

}  // namespace ostrane::platform
