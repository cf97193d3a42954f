#pragma once
// The application's manifest as the shell reads it: names, version, the configured windows and
// the folders the platform gives the application.
#include <filesystem>
#include <optional>
#include <string_view>

#include "ostrane/result.hpp"
#include "platform/app.hpp"

namespace ostrane::platform {

inline constexpr std::string_view kVersion = "1.7.0";
inline constexpr std::string_view kPackageName = "ostrane-bible-app";

// The configured window with this label, if the manifest has one. Only "main" is configured
// (1024 x 768 on "index.html"); it is not created at start: the start-up code creates it.
std::optional<WindowConfig> configured_window(std::string_view label);

// The per-user data folder: the platform's user data directory joined with the application
// identifier. Not created here.
Result<std::filesystem::path> app_data_dir();

// The folder the program's resources sit in: the folder of the running executable.
Result<std::filesystem::path> resource_dir();

}  // namespace ostrane::platform
