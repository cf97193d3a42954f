// The shell in real windows. Each case forks a child that runs the real start-up (data folder
// from XDG_DATA_HOME, content from a resource folder laid out for the case) and probes the
// windows once the first surface is up; the child's expectations decide its exit status.
// Every wait is bounded.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "../support/page_probe.hpp"
#include "commands/bridge.hpp"
#include "content_locate/content_locate.hpp"
#include "db/sqlite.hpp"
#include "json/json.hpp"
#include "menu/menu_app.hpp"
#include "menu/menu_model.hpp"
#include "platform/app.hpp"
#include "platform/json_text.hpp"
#include "platform/webview_policy.hpp"
#include "startup/engine_start.hpp"
#include "startup/run.hpp"
#include "verify/verify.hpp"
#include "windows/windows_logic.hpp"

const ostrane::platform::AssetTable& shell_test_assets();

// From Xlib, declared alone: its header's macros clash with ordinary names.
extern "C" struct _XDisplay* XOpenDisplay(const char* name);

namespace fs = std::filesystem;
using namespace ostrane;
using platform::App;

namespace {

bool g_display = false;

std::string q(std::string_view s) { return platform::json_quote(s); }

using test::pump_until;

std::string js(App& app, const std::string& label, const std::string& body, int timeout_ms = 20000) {
  WebKitWebView* view = app.web_view(label);
  if (!view) return "ERROR: no window " + label;
  return test::run_js(view, body, timeout_ms);
}

// Waits until the page of the window has loaded and its bridge answers.
bool loaded(App& app, const std::string& label) {
  if (!pump_until([&] { return app.web_view(label) != nullptr; })) return false;
  return pump_until([&] {
    WebKitWebView* view = app.web_view(label);
    return view && !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr;
  }) && js(app, label, "return typeof window.__OSTRANE__;") == "\"object\"";
}

// Starts collecting "ostrane://event" and "menu://command" payloads in the page.
void collect(App& app, const std::string& label) {
  EXPECT_EQ(js(app, label,
               "window.__got = []; window.__menu = [];"
               "await window.__OSTRANE__.event.listen('ostrane://event', (e) => window.__got.push(e.payload));"
               "await window.__OSTRANE__.event.listen('menu://command', (e) => window.__menu.push(e.payload));"
               "return true;"),
            "true")
      << label;
}

// A page value as the page writes it (JSON.stringify keeps the members' order).
std::string page_json(App& app, const std::string& label, const std::string& expression_body) {
  const std::string text = js(app, label, "return JSON.stringify(await (async () => {" + expression_body + "})());");
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_string()) return text;
  return parsed->as_string();
}

std::string invoke(App& app, const std::string& label, const std::string& name, const std::string& args) {
  return page_json(app, label,
                   "try { return {ok: await window.__OSTRANE__.invoke(" + q(name) + ", " + args +
                       ")}; } catch (e) { return {err: e}; }");
}

struct Layout {
  fs::path root, data_home, data, resources;
};

Layout make_layout(const std::string& name) {
  Layout l;
  std::string tmpl = (fs::temp_directory_path() / ("ostrane-app-" + name + "-XXXXXX")).string();
  l.root = ::mkdtemp(tmpl.data());
  l.data_home = l.root / "xdg";
  l.data = l.data_home / std::string(platform::kApplicationId);
  l.resources = l.root / "res";
  fs::create_directories(l.resources / "content");
  return l;
}

void link_content(const Layout& l) {
  std::error_code ec;
  fs::create_hard_link(OSTRANE_CONTENT_DB, l.resources / "content" / "bsb.sqlite", ec);
  if (ec) fs::copy_file(OSTRANE_CONTENT_DB, l.resources / "content" / "bsb.sqlite");
}

void copy_content(const Layout& l, const char* sql) {
  const fs::path to = l.resources / "content" / "bsb.sqlite";
  fs::copy_file(OSTRANE_CONTENT_DB, to, fs::copy_options::overwrite_existing);
  auto conn = db::Connection::open(to.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn->exec(sql).ok()) << sql;
}

// A case's child and everything it starts (web processes, helpers) share one process group, so
// ending the group ends them all. Whatever way a case leaves (an assertion, a throw), the group
// is killed and reaped before the case ends.
class ChildGroup {
 public:
  explicit ChildGroup(pid_t pid) : pid_(pid) {}
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;
  ~ChildGroup() {
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      int ignored = 0;
      while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
      }
    }
    end_orphans();
  }
  // Waits for the child; false once `limit` passed, when the group is killed and reaped.
  bool wait(int& status, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        // The child is gone; what it left running in its group goes with it.
        pid_ = 0;
        end_orphans();
        return true;
      }
      if (got < 0 && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Kills what is left of the group and reaps the processes this one took in as their reaper.
  void end_orphans() {
    ::kill(-group_, SIGKILL);
    int ignored = 0;
    for (;;) {
      const pid_t got = ::waitpid(-group_, &ignored, 0);
      if (got > 0 || (got < 0 && errno == EINTR)) continue;
      break;
    }
  }

 private:
  pid_t pid_;
  const pid_t group_ = pid_;
};

// Runs the real start-up in a child; `probe` runs on its main thread once the first surface is
// up, and the app quits after it unless it says it ended the app itself. The child's exit
// status: 0 when every expectation held and the app ended with status 0.
void run_child(const Layout& l, const std::function<bool(App&)>& probe,
               const std::function<void(startup::RunOptions&)>& arrange = {}) {
  std::fflush(stdout);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Never back into the test runner: every way out of here ends the process.
    try {
      ::setpgid(0, 0);
      // The child dies with the test process, even when that is killed.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) _exit(3);
      ::alarm(240);
      ::setenv("XDG_DATA_HOME", l.data_home.c_str(), 1);
      startup::RunOptions options;
      options.resource_dir = l.resources;
      options.assets = &shell_test_assets();
      if (arrange) arrange(options);
      // The probe runs from a source of its own, so the platform's posted work (which it waits
      // for) is still dispatched while it pumps the loop.
      struct Job {
        App* app;
        const std::function<bool(App&)>* probe;
      };
      options.after_setup = [&probe](App& app) {
        g_idle_add(+[](gpointer d) -> gboolean {
          auto* job = static_cast<Job*>(d);
          if (!(*job->probe)(*job->app)) job->app->quit();
          delete job;
          return G_SOURCE_REMOVE;
        }, new Job{&app, &probe});
      };
      const int status = startup::run(options);
      std::fflush(stdout);
      EXPECT_EQ(status, 0) << "the app's own exit status";
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    } catch (const std::exception& e) {
      std::printf("the child threw: %s\n", e.what());
    } catch (...) {
      std::printf("the child threw\n");
    }
    std::fflush(stdout);
    _exit(2);
  }
  // Set from both sides, so the group exists before either relies on it.
  ::setpgid(pid, pid);
  ChildGroup child(pid);
  int status = 0;
  ASSERT_TRUE(child.wait(status, std::chrono::seconds(270))) << "the child did not end; it was killed";
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "see the child's failures above";
  std::error_code ec;
  fs::permissions(l.root, fs::perms::all, ec);
  fs::remove_all(l.root, ec);
}

// The bar as the menu host shows it: titles and labels, "" for a separator.
std::vector<std::pair<std::string, std::vector<std::string>>> expected_layout() {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const auto& sub : menu::build()) {
    std::vector<std::string> labels;
    for (const auto& e : sub.entries)
      labels.push_back(e.kind == platform::MenuEntry::Kind::Separator ? std::string() : e.label);
    out.emplace_back(sub.title, labels);
  }
  return out;
}

TEST(MenuInstall, ABarThatFailsItsChecksIsReportedAsNotBuiltAndTouchesNothing) {
  platform::MenuHost host(nullptr, nullptr, nullptr);
  std::vector<platform::Submenu> bar = {{"File", {platform::MenuEntry::item("app.print", "Print"), platform::MenuEntry::item("app.print", "Again")}}};
  EXPECT_EQ(menu::install_bar(host, bar, nullptr),
            "ostrane: the menu bar could not be built \u2014 I/O error: the menu item id \"app.print\" appears twice\n");
  bar = {{"File", {platform::MenuEntry::item("app.print", "Print", "Hyper+P")}}};
  EXPECT_EQ(menu::install_bar(host, bar, nullptr),
            "ostrane: the menu bar could not be built \u2014 I/O error: the accelerator \"Hyper+P\" is not understood\n");
  EXPECT_FALSE(host.installed());
}

class ShellApp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!g_display) GTEST_SKIP() << "no X display";
  }
};

TEST_F(ShellApp, FirstSurfaceOnTheBuiltContentAndClosingEnds) {
  Layout l = make_layout("first");
  link_content(l);
  run_child(l, [&](App& app) {
    EXPECT_TRUE(loaded(app, "main"));
    EXPECT_EQ(app.window_labels(), std::vector<std::string>{"main"});
    EXPECT_STREQ(gtk_window_get_title(app.gtk_window("main")), "Ostrane Bible App");
    auto inner = app.inner_rect("main");
    EXPECT_TRUE(inner && inner->width == 1024 && inner->height == 768);
    EXPECT_EQ(js(app, "main", "return location.href;"), "\"ostrane://localhost/index.html\"");
    EXPECT_TRUE(fs::is_regular_file(l.data / "ostrane.sqlite"));
    EXPECT_TRUE(fs::is_regular_file(l.data / "content-verified.json"));
    EXPECT_TRUE(app.menu().installed());
    EXPECT_EQ(app.menu().layout(), expected_layout());
    std::vector<std::string> titles;
    for (const auto& [title, labels] : app.menu().layout()) titles.push_back(title);
    EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Bible", "Help"}));
    EXPECT_EQ(platform::gtk_menu_label("Books && Chapters\u2026"), "Books & Chapters\u2026");
    EXPECT_EQ(invoke(app, "main", "getBooks", "{}").rfind("{\"ok\":[{", 0), 0u);
    // Closing the last window ends the app by itself.
    app.close_window("main");
    return true;
  });
}

TEST_F(ShellApp, WhatACaseLeftRunningEndsWithIt) {
  Layout l = make_layout("orphan");
  link_content(l);
  const fs::path pid_file = l.root.parent_path() / (l.root.filename().string() + ".pid");
  run_child(l, [&](App& app) {
    EXPECT_TRUE(loaded(app, "main"));
    // A process the case started and never ended, as a stuck helper would be.
    const pid_t stray = ::fork();
    if (stray == 0) {
      for (;;) ::pause();
    }
    std::ofstream(pid_file) << stray;
    return false;
  });
  pid_t stray = 0;
  std::ifstream(pid_file) >> stray;
  fs::remove(pid_file);
  ASSERT_GT(stray, 0);
  const bool gone = ::kill(stray, 0) != 0 && errno == ESRCH;
  if (!gone) ::kill(stray, SIGKILL);
  EXPECT_TRUE(gone) << "process " << stray << " outlived its case";
}

// The processes of the child's group other than itself: the web processes it started.
std::vector<pid_t> group_members() {
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid pgrp ...; comm may hold spaces, so the fields are read after ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    const pid_t pid = std::stoi(name);
    if (pgrp == ::getpgrp() && pid != ::getpid()) out.push_back(pid);
  }
  return out;
}

bool environment_names(pid_t pid, const std::string& variable) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string entry;
  while (std::getline(in, entry, '\0'))
    if (entry.rfind(variable + "=", 0) == 0) return true;
  return false;
}

int unused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return -1;
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

bool something_listens(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return connected;
}

// Runs the app in a child with a free loopback address for the inspector's variables to name.
void run_with_inspector_address(const std::string& name, const std::function<bool(App&, int, const std::string&)>& probe,
                                const std::function<void(startup::RunOptions&, const std::string&)>& arrange) {
  Layout l = make_layout(name);
  link_content(l);
  const int port = unused_port();
  ASSERT_GT(port, 0);
  const std::string address = "127.0.0.1:" + std::to_string(port);
  run_child(
      l, [&](App& app) { return probe(app, port, address); },
      [&](startup::RunOptions& options) { arrange(options, address); });
}

// A program without developer tools offers its pages to no inspector outside it, whatever its
// environment asks for: nothing listens at the address given, and neither the program nor any
// web process it started still holds the variable.
TEST_F(ShellApp, WithoutDeveloperToolsNoOutsideInspectorReachesThePages) {
  for (const char* variable : platform::kInspectorVariables) {
    SCOPED_TRACE(variable);
    run_with_inspector_address(
        "inspector",
        [&](App& app, int port, const std::string& address) {
          EXPECT_TRUE(loaded(app, "main"));
          EXPECT_EQ(std::getenv(variable), nullptr);
          const std::vector<pid_t> web = group_members();
          EXPECT_FALSE(web.empty()) << "no web process to look at";
          for (pid_t pid : web) EXPECT_FALSE(environment_names(pid, variable)) << "process " << pid;
          EXPECT_FALSE(something_listens(port)) << address;
          return false;
        },
        [&](startup::RunOptions& options, const std::string& address) {
          options.developer_tools = false;
          ::setenv(variable, address.c_str(), 1);
        });
  }
}

#ifdef OSTRANE_AUTOMATION
// A test build driven by WebDriver without developer tools (the bench build) still lets the
// driver in: the program serves the automation session at the address the driver gives it.
TEST_F(ShellApp, ADrivenBuildWithoutDeveloperToolsLetsItsDriverIn) {
  run_with_inspector_address(
      "driven",
      [&](App& app, int port, const std::string& address) {
        EXPECT_TRUE(loaded(app, "main"));
        EXPECT_STREQ(std::getenv("WEBKIT_INSPECTOR_SERVER"), address.c_str());
        for (const char* other : {"WEBKIT_INSPECTOR_HTTP_SERVER", "WEBKIT_INSPECTOR_PIPE"})
          EXPECT_EQ(std::getenv(other), nullptr) << other;
        EXPECT_TRUE(something_listens(port)) << address;
        return false;
      },
      [&](startup::RunOptions& options, const std::string& address) {
        options.developer_tools = false;
        options.automation = true;
        ::setenv("WEBKIT_INSPECTOR_SERVER", address.c_str(), 1);
        ::setenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:1", 1);
        ::setenv("WEBKIT_INSPECTOR_PIPE", "1", 1);
      });
}
#endif

struct RefusalCase {
  const char* name;
  std::function<void(const Layout&)> arrange;
  std::function<std::string(const Layout&)> sentence;
  bool menu;
};

std::string unverified(verify::Unverified u) { return content_locate::sentence_for(u); }

TEST_F(ShellApp, EveryRefusalShowsItsSentence) {
  const std::vector<RefusalCase> cases = {
      {"data folder",
       [](const Layout& l) { std::ofstream(l.data_home) << "a file where the folder should be"; },
       [](const Layout& l) {
         auto why = startup::open_core(Result<fs::path>(l.data));
         return startup::sentence_for(std::get<startup::NoDataDir>(why));
       },
       false},
      {"missing", [](const Layout&) {},
       [](const Layout& l) {
         return content_locate::sentence_for_missing(content_locate::Missing{l.resources / "content" / "bsb.sqlite"});
       },
       true},
      {"a directory", [](const Layout& l) { fs::create_directory(l.resources / "content" / "bsb.sqlite"); },
       [](const Layout& l) {
         return content_locate::sentence_for_missing(content_locate::Missing{l.resources / "content" / "bsb.sqlite"});
       },
       true},
      {"no verses",
       [](const Layout& l) {
         auto conn = db::Connection::open((l.resources / "content" / "bsb.sqlite").string(),
                                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
         ASSERT_TRUE(conn.ok());
         ASSERT_TRUE(conn->exec("CREATE TABLE verses (id INTEGER PRIMARY KEY, text TEXT);").ok());
       },
       [](const Layout&) { return unverified(verify::Unverified::no_verses()); }, true},
      {"not a database",
       [](const Layout& l) { std::ofstream(l.resources / "content" / "bsb.sqlite") << std::string(4096, 'x'); },
       [](const Layout& l) {
         return unverified(verify::Unverified::unreadable(
             std::get<verify::Unverified>(verify::verify_once_per_install(l.root / "scratch-cache.json",
                                                                          l.resources / "content" / "bsb.sqlite", ""))
                 .first));
       },
       true},
      {"no digest entry",
       [](const Layout& l) { copy_content(l, "DELETE FROM content_meta WHERE key = 'verses_sha256';"); },
       [](const Layout&) { return unverified(verify::Unverified::digest_unrecorded()); }, true},
      {"a changed verse",
       [](const Layout& l) { copy_content(l, "UPDATE verses SET text = 'In the beginning' WHERE id = 1001001;"); },
       [](const Layout&) { return unverified(verify::Unverified::text_differs("", "")); }, true},
      {"another digest",
       [](const Layout& l) {
         copy_content(l, "UPDATE content_meta SET value = 'x' WHERE key = 'verses_sha256';");
       },
       [](const Layout&) { return unverified(verify::Unverified::digest_differs("", "")); }, true},
      {"store a directory",
       [](const Layout& l) {
         link_content(l);
         fs::create_directories(l.data / "ostrane.sqlite");
       },
       nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Layout l = make_layout("refusal");
    c.arrange(l);
    run_child(l, [&](App& app) {
      EXPECT_TRUE(loaded(app, "refusal"));
      EXPECT_EQ(app.window_labels(), std::vector<std::string>{"refusal"});
      EXPECT_STREQ(gtk_window_get_title(app.gtk_window("refusal")), "Ostrane Bible App");
      auto inner = app.inner_rect("refusal");
      EXPECT_TRUE(inner && inner->width == 620 && inner->height == 400)
          << (inner ? inner->width : -1) << " x " << (inner ? inner->height : -1);
      const std::string shown = js(app, "refusal", "return window.__OSTRANE_REFUSAL__;");
      if (c.sentence) {
        EXPECT_EQ(shown, q(c.sentence(l)));
      } else {
        EXPECT_EQ(shown.rfind("\"The scripture text was verified, and then could not be opened.", 0), 0u) << shown;
      }
      EXPECT_EQ(js(app, "refusal", "return document.getElementById('sentence').textContent;"), shown);
      EXPECT_EQ(app.menu().installed(), c.menu);
      if (c.menu) {
        EXPECT_EQ(invoke(app, "refusal", "getBooks", "{}"),
                  "{\"err\":\"getBooks needs the content database reader, which is not in this build\"}");
        EXPECT_EQ(invoke(app, "refusal", "parseReference", "{input: 'John 3:16'}"),
                  "{\"ok\":{\"status\":\"exact\",\"value\":{\"range\":{\"start\":43003016,\"end\":43003016},"
                  "\"clamped\":false}}}");
        if (c.sentence) EXPECT_FALSE(fs::exists(l.data / "content-verified.json"));
      } else {
        EXPECT_EQ(invoke(app, "refusal", "getBooks", "{}"),
                  "{\"err\":\"state not managed for field `state` on command `getBooks`. You must call `.manage()` "
                  "before using this command\"}");
      }
      collect(app, "refusal");
      if (c.menu) {
        // A click from the focused refusal window has no window to go to.
        app.focus_window("refusal");
        EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>("refusal"); }));
        EXPECT_TRUE(app.menu().activate("bible.nextChapter"));
        // Events still reach the refusal window; goToVerse raises nothing. The event is sent
        // after the click, so a click sent here would have arrived before it.
        EXPECT_EQ(invoke(app, "refusal", "requestGoToVerse", "{verseId: 43003016}"), "{\"ok\":null}");
        EXPECT_TRUE(pump_until([&] { return js(app, "refusal", "return window.__got.length;") == "1"; }));
        EXPECT_EQ(page_json(app, "refusal", "return window.__got;"), "[{\"kind\":\"goToVerse\",\"value\":{\"verseId\":43003016}}]");
        EXPECT_EQ(js(app, "refusal", "return window.__menu;"), "[]");
        EXPECT_FALSE(app.has_window("main"));
      }
      return false;
    });
  }
}

TEST_F(ShellApp, WindowsByLabelAndTheTopicsPlace) {
  Layout l = make_layout("windows");
  link_content(l);
  run_child(l, [&](App& app) {
    EXPECT_TRUE(loaded(app, "main"));
    EXPECT_TRUE(app.set_position("main", 100, 50));
    EXPECT_TRUE(pump_until([&] {
      auto r = app.outer_rect("main");
      return r && r->x == 100 && r->y == 50;
    }));

    // Two requests at once give one window, and both answer its label.
    EXPECT_EQ(js(app, "main",
                 "const r = {request: {kind: 'topics'}};"
                 "return await Promise.all([window.__OSTRANE__.invoke('openWindow', r),"
                 " window.__OSTRANE__.invoke('openWindow', r)]);"),
              "[\"topics\",\"topics\"]");
    EXPECT_TRUE(loaded(app, "topics"));
    EXPECT_STREQ(gtk_window_get_title(app.gtk_window("topics")), "Topics \u2014 Ostrane Bible");
    EXPECT_EQ(js(app, "topics", "return location.href;"), "\"ostrane://localhost/index.html?view=topics\"");
    auto outer = app.outer_rect("topics");
    auto inner = app.inner_rect("topics");
    EXPECT_TRUE(outer && outer->x == 1132 && outer->y == 50) << (outer ? outer->x : -1) << "," << (outer ? outer->y : -1);
    EXPECT_TRUE(inner && inner->width == 720 && inner->height == 860);

    // Moved, closed, reopened: it comes back where it was.
    EXPECT_TRUE(app.set_position("topics", 300, 120));
    EXPECT_TRUE(pump_until([&] {
      auto r = app.outer_rect("topics");
      return r && r->x == 300 && r->y == 120;
    }));
    EXPECT_TRUE(pump_until([&] {
      auto p = windows::topics_last_place().get();
      return p && p->x == 300 && p->y == 120;
    })) << "the move was not remembered";
    app.close_window("topics");
    EXPECT_TRUE(pump_until([&] { return !app.has_window("topics"); }));
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'topics'}}"), "{\"ok\":\"topics\"}");
    EXPECT_TRUE(pump_until([&] {
      auto r = app.outer_rect("topics");
      return r && r->x == 300 && r->y == 120;
    }));

    // Passage windows.
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: 'John 3:16'}}"),
              "{\"ok\":\"passage-john-3-16\"}");
    EXPECT_TRUE(loaded(app, "passage-john-3-16"));
    EXPECT_EQ(js(app, "passage-john-3-16", "return location.href;"), "\"ostrane://localhost/index.html?ref=43003016\"");
    EXPECT_STREQ(gtk_window_get_title(app.gtk_window("passage-john-3-16")), "John 3:16");
    auto passage = app.inner_rect("passage-john-3-16");
    EXPECT_TRUE(passage && passage->width == 720 && passage->height == 860);
    // Asked again from main with another title: the same window takes the focus.
    app.focus_window("main");
    EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>("main"); }));
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: 'John 3:16', title: 'Other'}}"),
              "{\"ok\":\"passage-john-3-16\"}");
    EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>("passage-john-3-16"); }))
        << "focused: " << app.focused_window().value_or("none");
    EXPECT_STREQ(gtk_window_get_title(app.gtk_window("passage-john-3-16")), "John 3:16");
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: ' John 3:16'}}"),
              "{\"ok\":\"passage--john-3-16\"}");
    EXPECT_TRUE(app.has_window("passage--john-3-16"));
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'Topics'}}"),
              "{\"err\":\"invalid reference: this build has no window kind \\\"Topics\\\"\"}");
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: 'Jo 3'}}"),
              "{\"err\":\"invalid reference: \\\"Jo 3\\\" does not name a passage this build can open in a window\"}");
    EXPECT_EQ(app.window_labels().size(), 4u);
    return false;
  });
}

TEST_F(ShellApp, MenuClicksGoToOneWindowAndEnablingSparesUndo) {
  Layout l = make_layout("menu");
  link_content(l);
  run_child(l, [&](App& app) {
    EXPECT_TRUE(loaded(app, "main"));
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'topics'}}"), "{\"ok\":\"topics\"}");
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: 'Rom 8'}}"),
              "{\"ok\":\"passage-rom-8\"}");
    for (const char* label : {"main", "topics", "passage-rom-8"}) {
      EXPECT_TRUE(loaded(app, label));
      collect(app, label);
    }
    struct Click {
      const char* focus;
      const char* id;
      const char* target;
    };
    const std::vector<Click> clicks = {{"passage-rom-8", "bible.nextChapter", "passage-rom-8"},
                                       {"topics", "edit.undo", "topics"},
                                       {"topics", "view.reader", "main"},
                                       {"main", "annotate.note", "main"}};
    std::map<std::string, std::vector<std::string>> expected;
    for (const auto& c : clicks) {
      app.focus_window(c.focus);
      EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>(c.focus); })) << c.focus;
      EXPECT_TRUE(app.menu().activate(c.id));
      expected[c.target].push_back(q(c.id));
      for (const char* label : {"main", "topics", "passage-rom-8"}) {
        std::string want = "[";
        for (std::size_t i = 0; i < expected[label].size(); ++i) want += (i ? "," : "") + expected[label][i];
        want += "]";
        EXPECT_TRUE(pump_until([&] { return js(app, label, "return window.__menu;") == want; }, 5000))
            << c.focus << " " << c.id << " at " << label << ": " << js(app, label, "return window.__menu;");
      }
    }

    EXPECT_EQ(invoke(app, "main", "menuEnabledSet", "{enabled: {'edit.undo': false, 'annotate.highlight': false}}"),
              "{\"ok\":null}");
    EXPECT_EQ(app.menu().is_enabled("edit.undo"), true);
    EXPECT_EQ(app.menu().is_enabled("annotate.highlight"), false);
    EXPECT_EQ(app.menu().is_enabled("annotate.note"), true);
    EXPECT_EQ(invoke(app, "main", "menuEnabledSet", "{enabled: {}}"), "{\"ok\":null}");
    EXPECT_EQ(app.menu().is_enabled("annotate.highlight"), false);
    EXPECT_EQ(invoke(app, "main", "menuEnabledSet", "{enabled: {'annotate.highlight': true}}"), "{\"ok\":null}");
    EXPECT_EQ(app.menu().is_enabled("annotate.highlight"), true);
    // Each item shows its binding beside it; the user's replaces the default, an empty one shows none.
    EXPECT_EQ(app.menu().accel_label("bible.goTo"), "<Control>g");
    EXPECT_EQ(app.menu().accel_label("edit.undo"), "<Control>z");
    EXPECT_EQ(app.menu().accel_label("bible.continue"), "");
    EXPECT_EQ(invoke(app, "main", "menuShortcutsSet", "{overrides: {'bible.goTo': 'mod+Y', 'edit.undo': ''}}"), "{\"ok\":null}");
    EXPECT_EQ(menu::shortcut_overrides(), (std::map<std::string, std::string>{{"bible.goTo", "mod+Y"}, {"edit.undo", ""}}));
    EXPECT_EQ(app.menu().accel_label("bible.goTo"), "<Control>y");
    EXPECT_EQ(app.menu().accel_label("edit.undo"), "");
    EXPECT_EQ(invoke(app, "main", "menuShortcutsSet", "{overrides: {}}"), "{\"ok\":null}");
    EXPECT_EQ(app.menu().accel_label("edit.undo"), "<Control>z");
    // Labels only: no press is taken by the toolkit before the page sees it.
    for (const char* action : {"app.menu.edit.undo", "app.menu.bible.goTo", "app.menu.annotate.highlight"}) {
      gchar** live = gtk_application_get_accels_for_action(GTK_APPLICATION(g_application_get_default()), action);
      EXPECT_EQ(live == nullptr ? nullptr : live[0], nullptr) << action << " " << (live && live[0] ? live[0] : "");
      g_strfreev(live);
    }
    return false;
  });
}

TEST_F(ShellApp, EventsReachEveryWindowInOrderAndMainComesForward) {
  Layout l = make_layout("pump");
  link_content(l);
  run_child(l, [&](App& app) {
    EXPECT_TRUE(loaded(app, "main"));
    EXPECT_EQ(invoke(app, "main", "openWindow", "{request: {kind: 'passage', ref: 'Gen 1'}}"),
              "{\"ok\":\"passage-gen-1\"}");
    EXPECT_TRUE(loaded(app, "passage-gen-1"));
    collect(app, "main");
    collect(app, "passage-gen-1");
    app.focus_window("passage-gen-1");
    EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>("passage-gen-1"); }));
    EXPECT_EQ(js(app, "passage-gen-1",
                 "for (let i = 0; i < 100; i++) await window.__OSTRANE__.invoke('requestGoToVerse', {verseId: 1001001 + "
                 "i});"
                 "return await window.__OSTRANE__.invoke('deleteNote', {id: 'none'});"),
              "false");
    std::string want = "[";
    for (int i = 0; i < 100; ++i)
      want += "{\"kind\":\"goToVerse\",\"value\":{\"verseId\":" + std::to_string(1001001 + i) + "}},";
    want += "{\"kind\":\"annotationsChanged\",\"value\":{\"verseIds\":[]}}]";
    for (const char* label : {"main", "passage-gen-1"}) {
      EXPECT_TRUE(pump_until([&] { return js(app, label, "return window.__got.length;") == "101"; })) << label;
      EXPECT_EQ(page_json(app, label, "return window.__got;"), want) << label;
    }
    EXPECT_TRUE(pump_until([&] { return app.focused_window() == std::optional<std::string>("main"); }))
        << "focused: " << app.focused_window().value_or("none");
    return false;
  });
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // What a case's child leaves behind is handed to this process, which reaps it.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // The parent only forks and holds one plain X connection open, so the server does not reset
  // between children (it would refuse connections while it does); GTK starts only in children.
  const char* display = std::getenv("DISPLAY");
  g_display = display && *display && XOpenDisplay(nullptr) != nullptr;
  if (!g_display) {
    const char* promised = std::getenv("OSTRANE_REQUIRE_DISPLAY");
    if (promised && std::string_view(promised) == "1") {
      std::printf("shell_app: no display, though one was promised\n");
      return 1;
    }
    std::printf("shell_app: no display; the window tests are skipped\n");
  }
  return RUN_ALL_TESTS();
}
