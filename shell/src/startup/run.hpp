#pragma once
// The process's start-up on the desktop: the application with its listeners and command
// handler, the setup hook that decides the first surface, and the event loop.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ostrane/result.hpp"
#include "platform/app.hpp"

namespace ostrane::startup {

// What a driver linked with the shell may change; the shipped program uses the defaults.
struct RunOptions {
  std::optional<std::filesystem::path> resource_dir;  // default: the program's own folder
  std::string expected_digest;                          // default: the built content's digest
  const platform::AssetTable* assets = nullptr;         // default: the embedded front end
  // Called on the main thread once the setup hook has shown the first surface.
  std::function<void(platform::App&)> after_setup;
  bool automation = false;  // test builds started with --automation: a WebDriver session may drive it
  bool developer_tools = platform::kDebugBuild;  // the web inspector, in debug builds only
};

// Builds and runs the application; returns the exit status when it quits.
int run();
int run(const RunOptions& options);

// The refusal window for a sentence, or the main reader window without one.
Result<void> show_first_surface(platform::App& app, const std::optional<std::string>& sentence);

}  // namespace ostrane::startup
