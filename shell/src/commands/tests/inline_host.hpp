#pragma once
// A host for bridge tests that drive the engine's commands: it holds the facade, has no
// windows or menus, and runs spawned tasks at once.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "commands/bridge.hpp"
#include "json/json.hpp"

namespace bridge_test {

class InlineHost : public ostrane::commands::Host {
 public:
  std::shared_ptr<ostrane::OstraneCore> core;
  std::shared_ptr<ostrane::OstraneCore> state() override { return core; }
  void set_menu_enabled(const std::map<std::string, bool>&) override {}
  void set_shortcut_overrides(const std::map<std::string, std::string>&) override {}
  ostrane::Result<std::string> open_or_focus(const ostrane::windows::WindowRequest&) override {
    return ostrane::Error::invalid("no windows");
  }
  void spawn(std::function<void()> task) override { task(); }

  // Stands in for the window's dialogs: what was granted here counts as their answers.
  using Use = ostrane::security_scope::PathUse;
  std::set<std::tuple<std::string, Use, std::string>> granted;
  void grant(Use use, const std::string& path, const std::string& window = "main") {
    granted.emplace(window, use, path);
  }
  bool dialog_returned(std::string_view window, Use use, std::string_view path) override {
    return granted.count({std::string(window), use, std::string(path)}) > 0;
  }
};

// Sends one command with JSON arguments and returns its one reply.
inline ostrane::commands::Reply call(ostrane::commands::Host& host, std::string_view name, std::string_view args,
                                     std::string_view window = "main") {
  auto parsed = ostrane::json::parse(args);
  EXPECT_TRUE(parsed.ok()) << args;
  ostrane::commands::Reply out;
  int replies = 0;
  EXPECT_TRUE(ostrane::commands::handle(host, name, ostrane::commands::Payload::json(std::move(parsed).value()),
                                        [&](ostrane::commands::Reply r) {
                                          ++replies;
                                          out = std::move(r);
                                        },
                                        window));
  EXPECT_EQ(replies, 1) << name;
  return out;
}

}  // namespace bridge_test
