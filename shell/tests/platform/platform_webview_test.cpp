// The platform layer with real web views, in one process under its own X server: windows, the
// asset scheme and its policy, the page bridge both ways, grants, the page services and the
// navigation lock-down. Every wait is bounded.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

#include "../support/page_probe.hpp"
#include "json/json.hpp"
#include "platform/app.hpp"
#include "platform/font_stacks.hpp"
#include "platform/grants.hpp"
#include "platform/json_text.hpp"
#include "platform/store.hpp"
#include "platform/webview_policy.hpp"
#include "text/digest.hpp"

// Checks the application layer against real GTK windows and WebKit pages. In the parent process
// main makes one App over the test asset table, hands it fake dialogs, opener and printer, and the
// tests reach it through App::current(). The fixture opens windows, runs scripts in their pages
// and closes what is left. Waits pump the GLib loop, where page loads and replies arrive.
// Scenarios that need their own App, or that end the process, run in a child: run_child starts
// this executable again with --child=mode, child_main picks the scenario, and the test reads its
// exit status and printed lines.
const ostrane::platform::AssetTable& platform_test_assets();

namespace fs = std::filesystem;
using namespace ostrane::platform;
using ostrane::Error;
using ostrane::Result;

namespace {

// Set once in main from gtk_init_check. While it is false no App exists in the parent, so SetUp
// skips the test and TearDown returns before it touches App::current().
bool g_display = false;
// The folder this process made with mkdtemp. The parent keeps its web data, stores and printed
// files here and removes the whole tree at the end; a child's own folder lies inside the parent's.
fs::path g_tmp;
// The path of the running executable, resolved through /proc/self/exe, so run_child can start it
// again whatever name or working directory it was first started with.
std::string g_self;

// Reads the file as raw bytes. A file that cannot be opened gives an empty string and no error, so
// callers that need to tell the two apart check for existence first, as the PDF and font tests do.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using ostrane::test::pump_until;

// GLib's criticals and GObject's warnings, as they are logged: a check of GTK's that failed on
// a destroyed widget is a use of freed memory even when nothing crashes, so every test ends
// with none.
std::vector<std::string> g_criticals;

// Takes each structured log entry as an array of named fields, picks out the domain and the
// message, and keeps a line such as "Gtk: message" for TearDown to compare. It is installed in the
// parent only, so a child's messages go to its merged output instead.
GLogWriterOutput record_criticals(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  std::string domain, message;
  for (gsize i = 0; i < n; ++i) {
    // GLib marks a NUL-terminated string with a negative length. A field with an explicit length
    // may hold binary data without a terminator, so treating it as a C string could read past its
    // end.
    if (fields[i].length >= 0) continue;  // not text
    std::string_view key = fields[i].key;
    if (key == "GLIB_DOMAIN") domain = static_cast<const char*>(fields[i].value);
    if (key == "MESSAGE") message = static_cast<const char*>(fields[i].value);
  }
  // Criticals count from whatever domain they come, warnings only from GObject. A plain warning
  // with the domain "Gtk" is therefore printed but does not fail a test.
  if ((level & G_LOG_LEVEL_CRITICAL) != 0 || ((level & G_LOG_LEVEL_WARNING) != 0 && domain == "GLib-GObject"))
    g_criticals.push_back(domain + ": " + message);
  // The entry still goes to GLib's own writer, so recording a message does not hide it from the
  // test's output.
  return g_log_writer_default(level, fields, n, nullptr);
}

void pump_for(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The predicate turns true at the deadline, and the limit lies a second beyond it so that the
  // predicate is what ends the wait: for 150 ms the limit is 1150 ms. The loop keeps running
  // meanwhile, which a plain sleep would prevent.
  pump_until([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

// Fields of a JSON object result, each as compact JSON text.
std::map<std::string, std::string> fields(const std::string& json) {
  // For {"a":"x","n":3} the map holds a as "x" with its quotes and n as 3, which is why the
  // expectations below carry quotes inside quotes. Text that is no JSON object, such as an error
  // from js(), gives an empty map; looking up a field then yields an empty string and the
  // comparison fails.
  std::map<std::string, std::string> out;
  auto parsed = ostrane::json::parse(json);
  if (parsed && parsed->is_object())
    for (auto& [k, v] : parsed->as_object()) out[k] = ostrane::json::to_string(v);
  return out;
}

// Serves two purposes: it writes a C++ string as a literal inside a script, and it gives the text
// a string result has when it comes back as JSON. For x both are "x" with the quotes included.
std::string q(std::string_view s) { return json_quote(s); }

// Runs the script in the view once its page has loaded (the page's own scripts have run).
void run_when_loaded(WebKitWebView* view, std::string script) {
  // The script has to outlive this call, so a heap copy belongs to the signal connection and the
  // destroy notify deletes it when the connection goes. The handler stays connected after the
  // first load, so a later finished load of the same view runs the script again.
  g_signal_connect_data(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent ev, gpointer d) {
                          if (ev != WEBKIT_LOAD_FINISHED) return;
                          auto* s = static_cast<std::string*>(d);
                          // The length -1 means the script is NUL-terminated. No callback is
                          // given, so neither a result nor a script error comes back; a script
                          // used here reports through the bridge or by closing its window.
                          webkit_web_view_evaluate_javascript(v, s->c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                        }),
                        new std::string(std::move(script)),
                        +[](gpointer d, GClosure*) { delete static_cast<std::string*>(d); }, GConnectFlags(0));
}

// Test doubles for the native services.
struct FakeDialogs : Dialogs {
  // The kinds of dialog asked for, in order, so a test can check both how many calls came and
  // their sequence.
  std::vector<std::string> calls;
  // What the next dialog returns. No value stands for a cancelled dialog; a list stands for the
  // chosen paths, of which save uses the first.
  std::optional<std::vector<std::string>> answer;
  OpenDialogOptions last_open;
  SaveDialogOptions last_save;
  // Answers from an idle source and not inside the call, so the page's request stays open until
  // the loop runs again, as it would while a person is choosing.
  void open(GtkWindow*, const OpenDialogOptions& o, std::function<void(std::optional<std::vector<std::string>>)> done) override {
    calls.push_back("open");
    last_open = o;
    // The answer is copied at the time of the call. A test may change or reset the member before
    // the idle source runs without altering the dialog already under way.
    auto a = answer;
    g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer d) -> gboolean {
      // The pair holds the callback and its answer and belongs to this one run: it is deleted
      // after the callback, and returning G_SOURCE_REMOVE keeps GLib from calling again with the
      // freed pointer.
      auto* job = static_cast<std::pair<std::function<void(std::optional<std::vector<std::string>>)>, std::optional<std::vector<std::string>>>*>(d);
      job->first(job->second);
      delete job;
      return G_SOURCE_REMOVE;
    }, new std::pair<std::function<void(std::optional<std::vector<std::string>>)>, std::optional<std::vector<std::string>>>(std::move(done), a), nullptr);
  }
  // Unlike open, this calls done before it returns, so the two methods between them cover an
  // answer that comes later and one that comes within the request.
  void save(GtkWindow*, const SaveDialogOptions& o, std::function<void(std::optional<std::string>)> done) override {
    calls.push_back("save");
    last_save = o;
    std::optional<std::string> a;
    // With the list {"/a", "/b"} the answer is "/a". No list and an empty list both come out as a
    // cancelled dialog; without the check for empty, front() would be undefined.
    if (answer && !answer->empty()) a = answer->front();
    done(a);
  }
};

// Records the addresses that got past the application's own check and reports success, so no
// browser is started and a test can compare exactly what was let through.
struct FakeOpener : Opener {
  std::vector<std::string> opened;
  Result<void> open_url(const std::string& url) override {
    opened.push_back(url);
    return ostrane::ok();
  }
};

// Writes the page to a PDF without a dialog. The completion callback is handed on to print_to_pdf,
// so the page's print request ends when that does.
struct PdfPrinter : Printer {
  // Where the next print goes. A test must set it before the page prints, since nothing here
  // supplies a default.
  fs::path path;
  int calls = 0;
  void print(WebKitWebView* view, GtkWindow*, std::function<void(Result<void>)> done) override {
    ++calls;
    print_to_pdf(view, path.string(), std::move(done));
  }
};

// Views into the doubles that App owns after main hands them over. They stay null when there is no
// display and in child processes, which keep the services App starts with.
FakeDialogs* g_dialogs = nullptr;
FakeOpener* g_opener = nullptr;
PdfPrinter* g_printer = nullptr;

// Listeners in the tests capture local variables by reference. Removing them in a destructor
// covers an early return from a failed ASSERT as well; the guard must be declared after the
// variables its listener uses, so that it goes first.
struct ListenerGuard {
  int id;
  ~ListenerGuard() { App::current()->remove_window_listener(id); }
};

// Carries the result from the load signal's handler, which can take only a plain pointer, to the
// wait in open().
struct LoadWatch {
  bool finished = false;
};

// The tests share one App and therefore its stores, its web data and its menu bar. Windows, the
// command handler and recorded criticals are reset after each test; a test that writes
// localStorage clears it itself.
class WebView : public ::testing::Test {
 protected:
  App& app() { return *App::current(); }

  void SetUp() override {
    if (!g_display) GTEST_SKIP() << "no X display could be started";
  }

  // Runs even when SetUp skipped the test, hence the check for a display. The windows go before
  // the criticals are compared, so a message that is logged only while a window is being destroyed
  // still counts against the test that opened it.
  void TearDown() override {
    if (!g_display) return;
    for (auto& label : app().window_labels()) app().close_window(label);
    // Closing is not taken to be finished when close_window returns: the loop is run until no
    // label is left, so the next test can use the same labels again.
    pump_until([&] { return app().window_labels().empty(); }, 5000);
    // The handler belongs to the test that set it. Left in place, it would answer the requests of
    // the next test's pages and could name locals that no longer exist.
    app().set_command_handler(nullptr);
    EXPECT_EQ(g_criticals, std::vector<std::string>{});
    // Cleared after the comparison, so one test's messages are not counted again in every test
    // that follows.
    g_criticals.clear();
  }

  // Opens a window and waits until its page has loaded.
  void open(const std::string& label, const std::string& page,
            std::vector<std::pair<std::string, std::string>> init_globals = {}) {
    WindowConfig c;
    c.label = label;
    c.page = page;
    // The size is fixed because tests rely on it: one reads 640 by 480 back from inner_rect, and
    // another needs a starting size that differs from the one it sets.
    c.width = 640;
    c.height = 480;
    c.init_globals = std::move(init_globals);
    auto made = app().create_window(c);
    // A fatal assertion in a helper returns from the helper only. The calling test goes on, and
    // its next js() call then answers with an error text or fails on its own comparison.
    ASSERT_TRUE(made.ok()) << made.error().message();
    WebKitWebView* view = app().web_view(label);
    auto* watch = new LoadWatch;
    // The signal is connected after create_window has returned, so the finished event has to come
    // from the loop that the wait below runs, not from inside the creation.
    gulong id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer d) {
                                   if (ev == WEBKIT_LOAD_FINISHED) static_cast<LoadWatch*>(d)->finished = true;
                                 }),
                                 watch);
    bool loaded = pump_until([&] { return watch->finished; });
    // Disconnect comes before delete, and both come before the assertion that may return. With the
    // handler still connected, the page's next load would write into freed memory.
    g_signal_handler_disconnect(view, id);
    delete watch;
    ASSERT_TRUE(loaded) << "page " << page << " did not load";
    // The bridge script may still be settling in; a round trip makes sure it is there.
    ASSERT_EQ(js(label, "return typeof window.__OSTRANE__;"), "\"object\"");
  }

  // Runs an async function body in the page and answers its JSON result ("ERROR: ..." on a throw).
  std::string js(const std::string& label, const std::string& body, int timeout_ms = 15000) {
    // The view is looked up afresh for each call, since a window may have gone and another taken
    // its label. A missing window gives an error text that cannot be mistaken for the JSON a test
    // expects.
    WebKitWebView* view = app().web_view(label);
    if (!view) return "ERROR: no window " + label;
    return ostrane::test::run_js(view, body, timeout_ms);
  }
};

// --- Windows and the bridge ------------------------------------------------------------------

TEST_F(WebView, WindowByLabelWithItsPageAndBridge) {
  open("main", "index.html");
  EXPECT_TRUE(app().has_window("main"));
  EXPECT_FALSE(app().has_window("topics"));
  // The fixture page is titled "Fixture index" and the test sets no window title, so this also
  // shows that the document's title does not become the window's.
  EXPECT_STREQ(gtk_window_get_title(app().gtk_window("main")), "Ostrane Bible App");
  EXPECT_EQ(js("main", "return window.__OSTRANE__.window.label;"), "\"main\"");
  EXPECT_EQ(js("main", "return document.title;"), "\"Fixture index\"");
  EXPECT_EQ(js("main", "return location.href;"), "\"ostrane://localhost/index.html\"");
  // Only a driven test run has its pages' console written out.
  EXPECT_FALSE(webkit_settings_get_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(app().web_view("main"))));
  auto inner = app().inner_rect("main");
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->width, 640);
  EXPECT_EQ(inner->height, 480);
  EXPECT_FALSE(app().monitors().empty());
  // The second config differs from the first in everything but its label, so the label alone is
  // the reason for the refusal.
  WindowConfig again;
  again.label = "main";
  EXPECT_FALSE(app().create_window(again).ok()) << "a label names one window";
  // The page cannot replace the bridge.
  EXPECT_EQ(js("main", "window.__OSTRANE__ = null; return typeof window.__OSTRANE__.invoke;"), "\"function\"");
}

// The initial globals are values, never code: whatever they hold arrives as the same string.
TEST_F(WebView, InitialGlobalsArriveAsTheirStrings) {
  // Each value holds something that matters if it were pasted raw into a script: a closing quote,
  // a closing script tag, a line separator, a newline and a trailing backslash. The last entry
  // does the same through the global's name, since names are written into script text too.
  const std::vector<std::pair<std::string, std::string>> globals{
      {"__OSTRANE_PLAIN__", "plain"},
      {"__OSTRANE_BREAKOUT__", "\"; window.__OSTRANE_INJECTED__ = true; \""},
      {"__OSTRANE_SCRIPT__", "</script><script>window.__OSTRANE_INJECTED__ = true</script>"},
      {"__OSTRANE_LINES__", "a\u2028b\nc\\"},
      {"odd name'); window.__OSTRANE_INJECTED__ = true; ('", "x"},
  };
  // The globals have to be there before the page's own scripts ask for them, so they are passed
  // with the window's config and not set by a later script.
  open("main", "index.html", globals);
  for (const auto& [name, value] : globals)
    EXPECT_EQ(js("main", "return window[" + q(name) + "] === " + q(value) + ";"), "true") << name;
  // Every hostile entry above would set this one marker if any part of it ran as code, so a single
  // check covers them all.
  EXPECT_EQ(js("main", "return typeof window.__OSTRANE_INJECTED__;"), "\"undefined\"");
  // A broken script text could also have stopped the bridge from being set up, so its presence is
  // checked along with the values.
  EXPECT_EQ(js("main", "return typeof window.__OSTRANE__.invoke;"), "\"function\"");
}

// Every page gets the style's font stacks as this machine resolved them, on its root element, and
// the refusal page, which has none of the main page's sheets, sets its text in its own cut stack.
TEST_F(WebView, PagesCarryTheResolvedFontStacks) {
  const auto& stacks = resolved_font_stacks();
  ASSERT_FALSE(stacks.empty());
  for (const auto& [label, page] : {std::pair{"main", "index.html"}, std::pair{"refusal", "refusal.html"}}) {
    open(label, page);
    // getPropertyValue gives a custom property back as the text it was set to, so the list is
    // compared with its quotes as they are, unlike the computed font family further down.
    for (const auto& s : stacks)
      EXPECT_EQ(js(label, "return document.documentElement.style.getPropertyValue(" + q(s.property) + ");"), q(s.list))
          << page << " " << s.property;
  }
  const auto refusal = std::find_if(stacks.begin(), stacks.end(), [](const FontStack& s) { return s.property == "--qw-refusal-font"; });
  ASSERT_NE(refusal, stacks.end()) << "the refusal page's stack was not read from its sheet";
  // Compared without quotes: the engine chooses its own when it writes a family list back.
  std::string unquoted;
  // A list such as "Charis SIL", serif becomes Charis SIL, serif. The script strips both kinds of
  // quotes from the page's side in the same way, so only names and their order are compared.
  for (char c : refusal->list)
    if (c != '"' && c != '\'') unquoted += c;
  EXPECT_EQ(js("refusal", "return getComputedStyle(document.body).fontFamily.replace(/[\"']/g, '');"), q(unquoted));
}

TEST_F(WebView, InvokeResolvesAndRejectsWithPlainStrings) {
  std::vector<std::string> seen;
  // The handler returns true when it has taken the request over and false when it does not know
  // the command; for false the page is told that the command was not found. Taking it over does
  // not require an answer before returning.
  app().set_command_handler([&](CommandRequest& r) {
    EXPECT_TRUE(app().on_main_thread()) << "requests reach the handler on the main thread";
    seen.push_back(r.window_label + ":" + r.name);
    if (r.name == "echo") {
      // Both directions carry JSON text: args_json is handed back as it came, so the echo shows
      // whether arguments survive the trip unchanged.
      r.responder.resolve(r.args_json);
    } else if (r.name == "failing") {
      r.responder.reject_text("the engine said \"no\"");
    } else if (r.name == "later") {
      // The responder is copied because the request is a reference that is good only during the
      // handler. The copy travels to the worker, which answers from its own thread 30 ms later.
      Responder later = r.responder;
      app().spawn([later] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        later.resolve("\"from a worker\"");
      });
    } else if (r.name == "unanswered") {
      // taken over and dropped: the page must still hear back
    } else if (r.name == "bytes") {
      // Tells the two kinds of argument apart: a Uint8Array from the page sets bytes_payload and a
      // plain object does not, which the last two calls of the script check.
      r.responder.resolve(r.bytes_payload ? "true" : "false");
    } else {
      return false;
    }
    return true;
  });
  open("passage-john-3-16", "index.html");
  // The calls run one after another, each expected failure in its own try, so one rejection does
  // not end the script. The type of each caught value is kept too, because a page gets a plain
  // string and not an Error object.
  auto f = fields(js("passage-john-3-16", R"(
    const api = window.__OSTRANE__;
    const out = {};
    const echo = await api.invoke('echo', {book: 43, chapter: 3, text: 'a "quoted" \\ word'});
    out.echo = [echo.book, echo.chapter, echo.text, Object.keys(echo).length];
    out.noArgs = await api.invoke('echo');
    try { await api.invoke('failing', {}); } catch (e) { out.failType = typeof e; out.fail = e; }
    out.later = await api.invoke('later', {});
    try { await api.invoke('getChapters', {}); } catch (e) { out.unknownType = typeof e; out.unknown = e; }
    try { await api.invoke('unanswered', {}); } catch (e) { out.unanswered = e; }
    out.bytes = await api.invoke('bytes', new Uint8Array([1, 2]));
    out.json = await api.invoke('bytes', {});
    return out;)"));
  EXPECT_EQ(f["echo"], R"([43,3,"a \"quoted\" \\ word",3])");
  // A call without arguments reaches the handler as an empty object, so handlers can parse
  // args_json without a special case.
  EXPECT_EQ(f["noArgs"], "{}");
  EXPECT_EQ(f["failType"], "\"string\"");
  EXPECT_EQ(f["fail"], R"("the engine said \"no\"")");
  EXPECT_EQ(f["later"], "\"from a worker\"");
  EXPECT_EQ(f["unknownType"], "\"string\"");
  EXPECT_EQ(f["unknown"], "\"Command getChapters not found\"");
  EXPECT_EQ(f["unanswered"], "\"Command unanswered ended without an answer\"");
  EXPECT_EQ(f["bytes"], "true");
  EXPECT_EQ(f["json"], "false");
  ASSERT_FALSE(seen.empty());
  // The label handed to the handler is that of the window that asked, which is what lets one
  // handler serve several windows.
  EXPECT_EQ(seen.front(), "passage-john-3-16:echo");
}

TEST_F(WebView, GrantsGovernFrameworkCommandsPerWindow) {
  // Only echo is taken. The framework's own commands, whose names start with plugin:, are decided
  // before they could be answered here, as the refusals below show.
  app().set_command_handler([](CommandRequest& r) {
    if (r.name != "echo") return false;
    r.responder.resolve("\"app command\"");
    return true;
  });
  // The two windows load the same page and run the same script, so a difference in the results can
  // come only from their labels.
  open("stranger", "index.html");
  open("passage-ruth-1", "index.html");
  // Each request has its own try, so one refusal does not hide the others. On success listen gives
  // a function, which JSON cannot carry, so the script reports its type instead.
  const char* probe = R"(
    const api = window.__OSTRANE__;
    const out = {};
    try { out.title = await api.invoke('plugin:window|set_title', {title: 'x'}); } catch (e) { out.title = e; }
    try { out.fs = await api.invoke('plugin:fs|read_file', {path: '/etc/passwd'}); } catch (e) { out.fs = e; }
    try { out.store = await api.invoke('plugin:store|load', {path: 'prefs.json'}); } catch (e) { out.store = e; }
    try { out.listen = await api.event.listen('ostrane://event', () => {}); out.listen = typeof out.listen; } catch (e) { out.listen = e; }
    out.app = await api.invoke('echo', {});
    return out;)";
  auto s = fields(js("stranger", probe));
  EXPECT_EQ(s["title"], "\"Command plugin:window|set_title not allowed by ACL\"");
  EXPECT_EQ(s["fs"], "\"Command plugin:fs|read_file not allowed by ACL\"");
  EXPECT_EQ(s["store"], "\"Command plugin:store|load not allowed by ACL\"");
  EXPECT_EQ(s["listen"], "\"Command plugin:event|listen not allowed by ACL\"");
  EXPECT_EQ(s["app"], "\"app command\"") << "the application's own commands are not governed by grants";
  auto p = fields(js("passage-ruth-1", probe));
  // A granted set_title resolves to null, and the title read from GTK below shows that it also
  // took effect. Reading a file stays refused here, so the passage window has some framework
  // commands and not others.
  EXPECT_EQ(p["title"], "null");
  EXPECT_EQ(p["fs"], "\"Command plugin:fs|read_file not allowed by ACL\"");
  EXPECT_EQ(p["store"], "\"prefs.json\"");
  EXPECT_EQ(p["listen"], "\"function\"");
  EXPECT_STREQ(gtk_window_get_title(app().gtk_window("passage-ruth-1")), "x");
}

// --- Events to pages ---------------------------------------------------------------------------

TEST_F(WebView, EventsArriveInPublicationOrderFromAnyThread) {
  open("main", "index.html");
  ASSERT_EQ(js("main", R"(
    window.got = [];
    await window.__OSTRANE__.event.listen('ostrane://event', (e) => window.got.push(e.payload.value.seq));
    return true;)"),
            "true");
  // The main thread sends 0 to 49 and then the worker 50 to 399. The worker starts only after the
  // loop before it has ended, so the expected order is fixed although two threads publish.
  constexpr int kMain = 50, kTotal = 400;
  for (int i = 0; i < kMain; ++i) app().emit("ostrane://event", "{\"kind\":\"indexReady\",\"value\":{\"seq\":" + std::to_string(i) + "}}");
  std::thread worker([&] {
    for (int i = kMain; i < kTotal; ++i)
      app().emit("ostrane://event", "{\"kind\":\"annotationsChanged\",\"value\":{\"seq\":" + std::to_string(i) + "}}");
  });
  // The main thread waits here without running its loop, so an emit that waited for delivery would
  // never return. The events can reach the page only during the wait below.
  worker.join();
  std::string got;
  ASSERT_TRUE(pump_until([&] {
    got = js("main", "return window.got.length;");
    return got == std::to_string(kTotal);
  })) << got;
  // Each received number must equal its position, so with the count already at 400 this rules out
  // a swapped, missing or repeated event.
  EXPECT_EQ(js("main", "return window.got.every((v, i) => v === i);"), "true");
}

TEST_F(WebView, EmitToOneLabelReachesOnlyThatWindow) {
  open("main", "index.html");
  open("topics", "index.html");
  // Three listeners tell an unrestricted registration, one for the window's own label and one for
  // another label apart. The two counters add 1 and 100, so the sum names which of them ran: 101
  // is both once, 100 only the second.
  const char* listen = R"(
    window.menu = []; window.events = 0;
    const ev = window.__OSTRANE__.event;
    await ev.listen('menu://command', (e) => window.menu.push('any:' + e.payload));
    await ev.listen('menu://command', (e) => window.menu.push('own:' + e.payload), {target: {kind: 'WebviewWindow', label: window.__OSTRANE__.window.label}});
    await ev.listen('menu://command', (e) => window.menu.push('other:' + e.payload), {target: {kind: 'WebviewWindow', label: 'elsewhere'}});
    const off = await ev.listen('ostrane://event', () => { window.events++; });
    await ev.listen('ostrane://event', () => { window.events += 100; });
    window.off = off;
    return true;)";
  ASSERT_EQ(js("main", listen), "true");
  ASSERT_EQ(js("topics", listen), "true");
  // Stops only the listener that adds 1 and only in this window, so the same broadcast afterwards
  // counts 100 here and 101 in main.
  ASSERT_EQ(js("topics", "window.off(); return true;"), "true");
  app().emit_to("topics", "menu://command", "\"edit.undo\"");
  app().emit("ostrane://event", "{\"kind\":\"indexReady\"}");  // to all, after the targeted one
  // Since the targeted event was sent first, main has had its chance to receive it by the time the
  // broadcast is counted. The empty menu list checked afterwards is then a real absence and not an
  // early look.
  ASSERT_TRUE(pump_until([&] { return js("main", "return window.events;") == "101"; }));
  ASSERT_TRUE(pump_until([&] { return js("topics", "return window.events;") == "100"; })) << "unlisten stops one listener";
  EXPECT_EQ(js("main", "return window.menu;"), "[]");
  // Both fitting listeners ran, in the order they were registered, and the one bound to another
  // label stayed silent.
  EXPECT_EQ(js("topics", "return window.menu;"), R"(["any:edit.undo","own:edit.undo"])");
}

// --- The asset scheme -------------------------------------------------------------------------

TEST_F(WebView, PolicyBlocksInlineCodeAndAllowsDataImages) {
  open("main", "csp.html");
  // The image is awaited first, because its natural width is 0 until it has loaded; either outcome
  // ends the wait, so a blocked image gives 0 and no hang. The click then gives an inline handler
  // its chance to run before the marker is read.
  auto f = fields(js("main", R"(
    const img = document.getElementById('data-image');
    if (!img.complete) await new Promise((r) => { img.onload = r; img.onerror = r; });
    document.getElementById('handler').click();
    const js = await fetch('csp-allowed.js');
    return {
      inline: typeof window.inlineRan,
      external: window.externalRan === true,
      handler: typeof window.handlerRan,
      attributeColor: getComputedStyle(document.getElementById('styled-by-attribute')).color,
      blockColor: getComputedStyle(document.getElementById('styled-by-block')).color,
      image: img.naturalWidth,
      scriptType: js.headers.get('content-type'),
      scriptPolicy: js.headers.get('content-security-policy'),
      secure: window.isSecureContext,
    };)"));
  EXPECT_EQ(f["inline"], "\"undefined\"");
  EXPECT_EQ(f["external"], "true");
  EXPECT_EQ(f["handler"], "\"undefined\"");
  // The colour is compared by exclusion: red would mean that an inline style took effect, while
  // the colour the element otherwise gets is of no concern here.
  EXPECT_NE(f["attributeColor"], "\"rgb(255, 0, 0)\"");
  EXPECT_NE(f["blockColor"], "\"rgb(255, 0, 0)\"");
  // The data image's natural width. A blocked or broken image would report 0.
  EXPECT_EQ(f["image"], "1");
  EXPECT_EQ(f["scriptType"], "\"text/javascript; charset=utf-8\"");
  EXPECT_EQ(f["scriptPolicy"], q(kProductionCsp)) << "a script, a worker or an image document takes its own response's policy";
  // Pages of a custom scheme are a secure context only if the scheme is registered so. The font
  // test depends on it, since crypto.subtle exists only in a secure context.
  EXPECT_EQ(f["secure"], "true");

  // The page fetches its own address, because a script cannot read the response headers of the
  // document it runs in.
  auto page = fields(js("main", R"(
    const r = await fetch(location.href);
    return {policy: r.headers.get('content-security-policy'), type: r.headers.get('content-type')};)"));
  EXPECT_EQ(page["policy"], q(kProductionCsp));
  EXPECT_EQ(page["type"], "\"text/html; charset=utf-8\"");
}

TEST_F(WebView, PathsWithoutAnAssetServeTheIndex) {
  // The path names no asset, yet the page loads as the index and the address keeps its query, so a
  // page script can still read the reference from location.search.
  open("main", "no/such/page?ref=43003016");
  EXPECT_EQ(js("main", "return document.title;"), "\"Fixture index\"");
  EXPECT_EQ(js("main", "return location.search;"), "\"?ref=43003016\"");
  EXPECT_EQ(js("main", "return (await fetch('/about')).headers.get('content-type');"), "\"text/html; charset=utf-8\"");
  // A folder with an index of its own serves that one, so the fall-back to the top index applies
  // only where nothing closer is found.
  EXPECT_EQ(js("main", "return (await (await fetch('/sub/')).text()).includes('Fixture sub index');"), "true");
}

TEST_F(WebView, CharisFaceServedByteForByte) {
  ASSERT_TRUE(fs::exists(OSTRANE_CHARIS_BOLD)) << "fonts-sil-charis, of the install list, is missing";
  open("main", "index.html");
  // The hash is made inside the page from the bytes it received and only the hex text crosses the
  // bridge, so the comparison covers the scheme's delivery and not the bridge's handling of large
  // results.
  auto f = fields(js("main", R"(
    const r = await fetch('/fonts/CharisSIL-Bold.ttf');
    const b = await r.arrayBuffer();
    const d = new Uint8Array(await crypto.subtle.digest('SHA-256', b));
    return {type: r.headers.get('content-type'), size: b.byteLength,
            hex: Array.from(d, (x) => x.toString(16).padStart(2, '0')).join('')};)"));
  // The expected bytes come from the installed font and not from the asset table, so a table built
  // from another face would show up here as well.
  std::string font = slurp(OSTRANE_CHARIS_BOLD);
  EXPECT_EQ(f["type"], "\"font/ttf\"");
  EXPECT_EQ(f["size"], std::to_string(font.size()));
  EXPECT_EQ(f["hex"], q(ostrane::text::sha256_hex(font)));
}

TEST_F(WebView, LocalStorageAndItsEventAreSharedBetweenWindows) {
  open("main", "index.html");
  open("topics", "index.html?view=topics");
  // A storage event goes to the other documents of the origin, not to the one that made the
  // change. Therefore topics listens and main writes; with both in one window nothing would
  // arrive.
  ASSERT_EQ(js("topics", "window.seen = null; addEventListener('storage', (e) => { window.seen = [e.key, e.newValue]; }); return true;"), "true");
  ASSERT_EQ(js("main", "localStorage.setItem('ostrane.topics.open', 'psalm-23'); return true;"), "true");
  ASSERT_TRUE(pump_until([&] { return js("topics", "return window.seen;") != "null"; }));
  EXPECT_EQ(js("topics", "return window.seen;"), R"(["ostrane.topics.open","psalm-23"])");
  EXPECT_EQ(js("topics", "return localStorage.getItem('ostrane.topics.open');"), "\"psalm-23\"");
  // Stored values outlive the window that wrote them, and the tests share one web data folder, so
  // the storage is emptied for the tests that follow.
  js("main", "localStorage.clear(); return true;");
}

// --- Navigation lock-down ---------------------------------------------------------------------

TEST_F(WebView, OtherSchemesLinksAndNewWindowsAreRefused) {
  open("main", "index.html");
  // Besides web, file and data addresses the list holds the application's own scheme with another
  // host, so it is the whole origin and not just the scheme that decides.
  for (const char* target : {"http://example.com/", "https://example.com/", "file:///etc/hostname",
                             "data:text/html,<p>x</p>", "ostrane://elsewhere/index.html"}) {
    js("main", std::string("location.href = ") + q(target) + "; return true;");
    // A refused navigation gives no signal to wait for, so the loop runs for a fixed time in which
    // a permitted one would have changed the address.
    pump_for(150);
    EXPECT_STREQ(webkit_web_view_get_uri(app().web_view("main")), "ostrane://localhost/index.html") << target;
  }
  // Two ways of asking for a new window: a link with a _blank target, which reports nothing, and
  // window.open, which returns null when refused. The count of windows below covers the link.
  EXPECT_EQ(js("main", R"(
    const a = document.createElement('a');
    a.href = 'https://example.com/'; a.target = '_blank'; document.body.append(a); a.click();
    return window.open('ostrane://localhost/about.html') === null;)"),
            "true");
  pump_for(150);
  EXPECT_EQ(app().window_labels().size(), 1u);
  // A page of the application itself is still reachable.
  js("main", "location.href = 'about.html'; return true;");
  // The address can change before the load has finished, so both are awaited; otherwise TearDown
  // could close the window in the middle of a load.
  ASSERT_TRUE(pump_until([&] {
    const char* uri = webkit_web_view_get_uri(app().web_view("main"));
    return uri && std::string(uri) == "ostrane://localhost/about.html" && !webkit_web_view_is_loading(app().web_view("main"));
  }));
}

// --- The refusal page -------------------------------------------------------------------------

TEST_F(WebView, RefusalSentenceIsShownAsPlainText) {
  ASSERT_NE(find_asset(platform_test_assets(), "/refusal.html"), nullptr) << "the test table lacks public/refusal.html";
  // The sentence mixes what markup, script strings and JSON each treat specially: angle brackets,
  // an ampersand, a closing tag, quotes, a backslash, newlines and a line separator.
  const std::string sentence =
      "The scripture text is missing from this installation. The app expected to find it at:\n\n"
      "/opt/<ostrane>/content/\"bsb\".sqlite \\ & </p><b>bold</b>\u2028next\n\nReinstalling should replace it.";
  open("refusal", "refusal.html", {{"__OSTRANE_REFUSAL__", sentence}});
  // Compared as UTF-8 bytes, so no JSON escaping choice can hide a difference.
  std::string hex;
  // The loop variable must be unsigned. As a signed char the byte 0xe2 would be widened to a
  // negative int and printed as ffffffe2, which the three-byte buffer would cut to ff.
  for (unsigned char c : sentence) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", c);
    hex += b;
  }
  EXPECT_EQ(js("refusal", "const t = document.getElementById('sentence').textContent;"
                          "return Array.from(new TextEncoder().encode(t), (b) => b.toString(16).padStart(2, '0')).join('');"),
            q(hex));
  // The sentence contains a bold tag. Finding no such element shows that it was set as text and
  // not parsed as markup.
  EXPECT_EQ(js("refusal", "return document.querySelectorAll('b').length;"), "0");
  // With pre-line the newlines in the text are shown as line breaks, so the paragraphs survive
  // without any markup.
  EXPECT_EQ(js("refusal", "return getComputedStyle(document.getElementById('sentence')).whiteSpace;"), "\"pre-line\"");
  EXPECT_EQ(js("refusal", "return document.title;"), "\"Ostrane Bible App\"");

  // The same page without the global: it falls back to a sentence of its own and does not show an
  // empty or undefined text.
  open("main", "refusal.html");
  EXPECT_EQ(js("main", "return document.getElementById('sentence').textContent;"),
            "\"The application did not record why. This is a defect; please report it.\"");
}

// --- Page services ----------------------------------------------------------------------------

TEST_F(WebView, OpenerOnlyOpensTheScopedAddresses) {
  g_opener->opened.clear();
  open("main", "index.html");
  // The permitted address is taken from the application's own list, so the test needs no change
  // when the address itself does; it does need the list to have at least two entries.
  std::string scoped(opener_scope()[1]);
  // The permitted address comes first and outside any try, so a refusal there fails the whole
  // script. The others each report their rejection under the address itself, which is how the map
  // is read below.
  auto f = fields(js("main", "const o = window.__OSTRANE__.opener; const out = {};"
                             "out.ok = await o.openUrl(" + q(scoped) + ");"
                             "for (const u of ['https://evil.example/', " + q(scoped + "?x=1") + ", 'file:///etc/passwd']) {"
                             "  try { await o.openUrl(u); out[u] = 'opened'; } catch (e) { out[u] = e; } }"
                             "return out;"));
  EXPECT_EQ(f["ok"], "null");
  EXPECT_EQ(f["https://evil.example/"], "\"Not allowed to open the address https://evil.example/\"");
  EXPECT_EQ(f["file:///etc/passwd"], "\"Not allowed to open the address file:///etc/passwd\"");
  // The permitted address with a query added is refused, so the comparison is with the whole
  // address and not with its beginning.
  EXPECT_EQ(f[scoped + "?x=1"], q("Not allowed to open the address " + scoped + "?x=1"));
  // The rejections could come from either side of the opener, but this shows that the refused
  // addresses never reached it.
  EXPECT_EQ(g_opener->opened, std::vector<std::string>{scoped});
}

TEST_F(WebView, StoreFromThePageSurvivesARestart) {
  open("main", "index.html");
  // The script sets a string, a number and an object, so each kind of value goes through the
  // bridge and into the file. The last two requests try a path outside the store folder and one in
  // a subfolder, the second straight through invoke.
  auto f = fields(js("main", R"(
    const s = await window.__OSTRANE__.store.load('prefs.json');
    await s.set('theme.mode', 'dark');
    await s.set('read.scriptureSize', 23);
    await s.set('shortcuts.overrides', {'app.print': ''});
    await s.save();
    const out = {entries: await s.entries(), length: await s.length(), has: await s.has('theme.mode'),
                 again: (await window.__OSTRANE__.store.getStore('prefs.json')) !== null,
                 missing: await s.get('nope')};
    try { await window.__OSTRANE__.store.load('../outside.json'); } catch (e) { out.outside = e; }
    try { await window.__OSTRANE__.invoke('plugin:store|load', {path: 'sub/prefs.json'}); } catch (e) { out.folder = e; }
    return out;)"));
  // The entries come back in the order they were set and with their types kept: 23 is still a
  // number.
  EXPECT_EQ(f["entries"], R"([["theme.mode","dark"],["read.scriptureSize",23],["shortcuts.overrides",{"app.print":""}]])");
  EXPECT_EQ(f["length"], "3");
  EXPECT_EQ(f["has"], "true");
  EXPECT_EQ(f["again"], "true");
  EXPECT_EQ(f["missing"], "null");
  EXPECT_NE(f["outside"].find("is not a bare file name"), std::string::npos) << f["outside"];
  EXPECT_NE(f["folder"].find("is not a bare file name"), std::string::npos) << f["folder"];
  fs::path file = app().stores().folder() / "prefs.json";
  // The exact layout of the saved file: one entry per line with two spaces of indent, nested
  // values compact, and a newline at the end.
  EXPECT_EQ(slurp(file), "{\n  \"theme.mode\": \"dark\",\n  \"read.scriptureSize\": 23,\n  \"shortcuts.overrides\": {\"app.print\":\"\"}\n}\n");
  EXPECT_FALSE(fs::exists(app().stores().folder() / ".." / "outside.json"));
  // A new process reads what this one saved.
  KeyValueStores restarted(app().stores().folder());
  // A second KeyValueStores over the same folder has not seen the page's calls, so the 23 can come
  // only from the file. Values are handed out as JSON text, hence the string.
  EXPECT_EQ(restarted.get("prefs.json", "read.scriptureSize")->value_or(""), "23");
}

TEST_F(WebView, PrintWritesAPdf) {
  g_printer->path = g_tmp / "printed.pdf";
  // Any earlier output is removed first, so the file found afterwards was written by this print.
  fs::remove(g_printer->path);
  open("main", "about.html");
  // The page's promise resolves only when the printer's callback has been called. Printing takes
  // longer than an ordinary script, so the wait is 30 seconds and not the usual 15.
  EXPECT_EQ(js("main", "return await window.__OSTRANE__.webview.print();", 30000), "null");
  ASSERT_TRUE(fs::exists(g_printer->path));
  std::string pdf = slurp(g_printer->path);
  ASSERT_GT(pdf.size(), 200u);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // With pdftoppm installed the file is judged by rendering it. Without it the test looks for a
  // page object and the end marker in the bytes, a weaker check that needs no tool.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") == 0) {
    fs::path prefix = g_tmp / "printed-page";
    // Only the first page is rendered, and at 20 dots per inch, because the question is whether it
    // renders at all and not how it looks.
    std::string cmd = "pdftoppm -r 20 -png -f 1 -l 1 '" + g_printer->path.string() + "' '" + prefix.string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    bool rendered = false;
    // The tool adds a page number and an ending to the prefix, so the folder is searched for a
    // non-empty file whose name starts with it. The PDF itself is printed.pdf and does not match.
    for (auto& e : fs::directory_iterator(g_tmp))
      rendered |= e.path().filename().string().rfind("printed-page", 0) == 0 && fs::file_size(e.path()) > 0;
    EXPECT_TRUE(rendered) << "pdftoppm rendered no page";
  } else {
    EXPECT_NE(pdf.find("/Type /Page"), std::string::npos) << "the PDF has no page";
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  }
}

TEST_F(WebView, DialogsAnswerLaterAndCancelIsNull) {
  open("main", "index.html");
  g_dialogs->calls.clear();
  g_dialogs->answer = std::vector<std::string>{"/home/reader/ostrane-annotations.json"};
  // The object's values are awaited one after another, so the calls reach the fake in the order
  // they are written, which the recorded list relies on.
  auto f = fields(js("main", R"(
    const d = window.__OSTRANE__.dialog;
    return {
      one: await d.open({multiple: false, filters: [{name: 'Ostrane annotations', extensions: ['json']}]}),
      many: await d.open({multiple: true}),
      folder: await d.open({directory: true, multiple: false}),
      save: await d.save({defaultPath: 'Ostrane notes.md'}),
    };)"));
  EXPECT_EQ(f["one"], "\"/home/reader/ostrane-annotations.json\"");
  // The same answer of one path comes back as an array when several may be chosen and as a bare
  // string otherwise, so the shape follows the request and not the number of paths.
  EXPECT_EQ(f["many"], "[\"/home/reader/ostrane-annotations.json\"]");
  EXPECT_EQ(f["folder"], "\"/home/reader/ostrane-annotations.json\"");
  EXPECT_EQ(f["save"], "\"/home/reader/ostrane-annotations.json\"");
  // Only the latest options are kept. The last of the three open calls was the one for a folder,
  // and the save after it is recorded separately.
  EXPECT_TRUE(g_dialogs->last_open.directory);
  EXPECT_EQ(g_dialogs->last_save.default_path, "Ostrane notes.md");
  // From here on the dialogs count as cancelled, and both kinds then resolve to null and do not
  // reject.
  g_dialogs->answer.reset();
  EXPECT_EQ(js("main", "const d = window.__OSTRANE__.dialog; return [await d.open({filters: [{name: 'Ostrane annotations', extensions: ['json']}]}), await d.save({})];"),
            "[null,null]");
  ASSERT_EQ(g_dialogs->last_open.filters.size(), 1u);
  EXPECT_EQ(g_dialogs->last_open.filters[0].name, "Ostrane annotations");
  EXPECT_EQ(g_dialogs->last_open.filters[0].extensions, std::vector<std::string>{"json"});
  // Three opens and a save from the first script, then an open and a save from the second. No
  // request was dropped or sent twice.
  EXPECT_EQ(g_dialogs->calls, (std::vector<std::string>{"open", "open", "open", "save", "open", "save"}));
}

// What a window's dialogs returned is kept by that window, for the use it was chosen for, and
// goes with the window; a cancelled dialog and another window's answers count for nothing.
TEST_F(WebView, DialogAnswersAreKeptByTheWindowForTheirUse) {
  open("main", "index.html");
  open("topics", "index.html?view=topics");
  const std::string chosen = "/home/reader/chosen.json", folder = "/home/reader/sync";
  // The fake gives one path to a save dialog and another to a folder dialog, so each path has
  // exactly one use that should be remembered for it.
  g_dialogs->answer = std::vector<std::string>{chosen};
  ASSERT_EQ(js("main", "return await window.__OSTRANE__.dialog.save({});"), q(chosen));
  g_dialogs->answer = std::vector<std::string>{folder};
  ASSERT_EQ(js("main", "return await window.__OSTRANE__.dialog.open({directory: true});"), q(folder));
  g_dialogs->answer.reset();
  ASSERT_EQ(js("topics", "return await window.__OSTRANE__.dialog.open({});"), "null");
  struct Case {
    const char* window;
    DialogUse use;
    std::string path;
    bool kept;
  };
  // Each refused row changes one thing against a kept one: the use, the window, or the path by a
  // single letter. The last row asks about a label that has no window, for which the answer is
  // false and not an error.
  const Case cases[] = {
      {"main", DialogUse::Save, chosen, true},      {"main", DialogUse::Open, chosen, false},
      {"main", DialogUse::Folder, folder, true},    {"main", DialogUse::Open, folder, false},
      {"topics", DialogUse::Save, chosen, false},   {"main", DialogUse::Save, chosen + "x", false},
      {"absent", DialogUse::Save, chosen, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app().dialog_returned(c.window, c.use, c.path), c.kept) << c.window << " " << c.path;
  app().close_window("main");
  // The label can be used again only once the old window has gone, so the test waits for that
  // before it opens the second one.
  ASSERT_TRUE(pump_until([&] { return !app().has_window("main"); }));
  open("main", "index.html");
  EXPECT_FALSE(app().dialog_returned("main", DialogUse::Save, chosen)) << "a new window under the label starts afresh";
}

// Only the bridge of the window's top frame reaches native code: a message posted straight to
// the channel, from the page or from a frame inside it, is refused before any handler sees it.
TEST_F(WebView, OnlyTheTopFramesBridgeReachesNativeCode) {
  std::vector<std::string> seen;
  app().set_command_handler([&](CommandRequest& r) {
    seen.push_back(r.name);
    r.responder.resolve("\"answered\"");
    return true;
  });
  open("main", "index.html");
  // The posts copy the shape of an invoke message but go to the channel directly, once from the
  // page and once from a frame. The refusal comes back as an ordinary reply whose JSON has ok set
  // to false, so the script reads fields and catches nothing.
  auto f = fields(js("main", R"(
    const post = (w) => w.webkit.messageHandlers.ostrane
        .postMessage({kind: 'invoke', name: 'echo', args: '{}', bytes: false})
        .then((reply) => { const r = JSON.parse(reply); return [r.ok, r.error]; });
    const frame = document.createElement('iframe');
    document.body.appendChild(frame);
    const out = {};
    out.bridge = await window.__OSTRANE__.invoke('echo', {});
    out.page = await post(window);
    out.frame = await post(frame.contentWindow);
    return out;)"));
  EXPECT_EQ(f["bridge"], "\"answered\"");
  EXPECT_EQ(f["page"], R"([false,"Command echo not allowed by ACL"])");
  EXPECT_EQ(f["frame"], R"([false,"Command echo not allowed by ACL"])");
  // Three messages were sent but only the bridge's call got to the handler. The replies alone
  // could not show this, since a handler might run and its answer be replaced.
  EXPECT_EQ(seen, std::vector<std::string>{"echo"});
}

TEST_F(WebView, WindowControlAndShare) {
  open("topics", "index.html?view=topics");
  // The window requests resolve to null. Sharing is the one call that rejects, and its reason is
  // kept as the plain string the page would see.
  auto f = fields(js("topics", R"(
    const w = window.__OSTRANE__.window; const out = {};
    out.title = await w.setTitle('Topics \u2014 Ostrane Bible');
    out.max = await w.toggleMaximize();
    out.min = await w.minimize();
    try { await window.__OSTRANE__.share.shareText('x'); } catch (e) { out.share = e; }
    return out;)"));
  EXPECT_EQ(f["title"], "null");
  EXPECT_EQ(f["max"], "null");
  EXPECT_EQ(f["min"], "null");
  EXPECT_EQ(f["share"], "\"not supported\"");
  // The dash in the title is not ASCII, so this also follows a multi-byte character from the page
  // to GTK.
  EXPECT_STREQ(gtk_window_get_title(app().gtk_window("topics")), "Topics \u2014 Ostrane Bible");
  std::vector<WindowEventKind> events;
  ListenerGuard guard{app().add_window_listener([&](const WindowEvent& e) {
    if (e.label == "topics") events.push_back(e.kind);
  })};
  // The script returns its value after asking for the close. The test then waits for the label to
  // go and does not look at the reply, which may or may not come before the window is destroyed.
  js("topics", "window.__OSTRANE__.window.close(); return true;");
  ASSERT_TRUE(pump_until([&] { return !app().has_window("topics"); }));
  ASSERT_FALSE(events.empty());
  // Other events may come first, so only the last is fixed: after Destroyed nothing more is
  // reported for the label.
  EXPECT_EQ(events.back(), WindowEventKind::Destroyed);
}

// The last of the shown windows that `is` picks, or null.
GtkWidget* shown_toplevel(bool (*is)(GtkWindow*)) {
  // GTK hands over the list but not references to the windows in it, so only the list is freed.
  // The result is borrowed as well: a caller that runs the loop afterwards needs a weak pointer to
  // learn whether the widget still exists.
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  // Hidden windows are passed over because GTK keeps some, such as the tooltip window, for later
  // use. The search does not stop at the first match, so the last one in the list wins.
  for (GList* l = tops; l; l = l->next)
    if (is(GTK_WINDOW(l->data)) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(tops);
  return found;
}

// The tooltip is recognised by its type hint, as GTK has no public function that returns the
// window it shows a tooltip in.
GtkWidget* shown_tooltip() {
  return shown_toplevel([](GtkWindow* w) { return gtk_window_get_type_hint(w) == GDK_WINDOW_TYPE_HINT_TOOLTIP; });
}

// Covers the page with an element that has a title, moves the pointer over it and answers the
// tooltip GTK shows for it, or null.
GtkWidget* bring_up_tooltip(const std::string& label) {
  App& app = *App::current();
  // The element is fixed over the whole viewport, so any point inside the view lies on it and the
  // exact position of the pointer does not matter.
  const std::string covered = ostrane::test::run_js(app.web_view(label), R"(
    const d = document.createElement('div');
    d.title = 'Hide the way back';
    d.style.cssText = 'position:fixed;inset:0;z-index:9';
    document.body.append(d);
    return true;)");
  if (covered != "true") return nullptr;
  GtkWidget* view = GTK_WIDGET(app.web_view(label));
  int x = 0, y = 0;
  // Warping takes positions on the screen and not in the window, so the view's origin is added to
  // both targets.
  gdk_window_get_origin(gtk_widget_get_window(view), &x, &y);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(view)));
  // Two places, so the page sees the pointer move over the element wherever it was before; moved
  // again while no tooltip comes, since a move the page took before its window settled shows none.
  GtkWidget* tip = nullptr;
  // Attempt 0 moves from x+100 to x+120 and attempt 1 from x+101 to x+121, so no target repeats
  // and each warp is a real movement. With 3 seconds for each tooltip the whole search gives up
  // after at most five tries.
  for (int attempt = 0; attempt < 5 && tip == nullptr; ++attempt) {
    gdk_device_warp(pointer, gtk_widget_get_screen(view), x + 100 + attempt, y + 100);
    // The first move is worked off before the second is made. Otherwise the page might get both as
    // one and see no movement over the element.
    pump_until([] { return !gdk_events_pending(); }, 2000);
    gdk_device_warp(pointer, gtk_widget_get_screen(view), x + 120 + attempt, y + 110);
    // The condition also stores what it finds. After a wait that ran out tip is null again, which
    // is what lets the loop try once more.
    pump_until([&] { return (tip = shown_tooltip()) != nullptr; }, 3000);
  }
  return tip;
}

// A close request as a window manager's close button sends it.
void request_close(GtkWidget* window) {
  // The widget must be realized, since the event is addressed to its GDK window. Marked as sent by
  // a program, it goes into GDK's queue and is handled when the loop runs, not inside this call.
  GdkEvent* close = gdk_event_new(GDK_DELETE);
  // The event owns a reference to its window and releases it in gdk_event_free. Without the extra
  // reference that release would take one that belongs to the widget.
  close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  close->any.send_event = TRUE;
  // GDK queues a copy of the event, so this one is still the caller's and is freed right after.
  gdk_event_put(close);
  gdk_event_free(close);
}

// A close request that reaches the tooltip of a page's title (any X client can send one) leaves
// the tooltip's window standing: GTK would destroy it and go on using it. The same request
// still closes the window under it.
TEST_F(WebView, CloseRequestsLeaveTheTooltipStanding) {
  open("passage", "index.html");
  GtkWidget* tip = bring_up_tooltip("passage");
  ASSERT_NE(tip, nullptr) << "the title's tooltip did not come up";
  // The weak pointer sets tip to null when the tooltip's window is finalized, so the later check
  // sees a destroyed window without touching it.
  g_object_add_weak_pointer(G_OBJECT(tip), reinterpret_cast<gpointer*>(&tip));
  // The tooltip's request has to be queued first. The window's own disappearance then marks the
  // point at which both have been handled.
  for (GtkWidget* w : {tip, GTK_WIDGET(app().gtk_window("passage"))}) request_close(w);
  // The requests are handled in their order: once the window has gone, the tooltip had its turn.
  ASSERT_TRUE(pump_until([&] { return !app().has_window("passage"); }, 5000));
  ASSERT_NE(tip, nullptr) << "the close request destroyed the tooltip's window";
  EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(tip)), GDK_WINDOW_TYPE_HINT_TOOLTIP);
  // The weak pointer refers to a local variable. Were it left in place, destroying the tooltip
  // later would write null into a stack frame that has gone.
  g_object_remove_weak_pointer(G_OBJECT(tip), reinterpret_cast<gpointer*>(&tip));
}

TEST_F(WebView, WorkersWaitForTheMainThread) {
  std::optional<int> answer;
  // The worker is blocked until the main thread has run its closure, so the test pumps the loop
  // first and joins afterwards; joining first would leave both waiting for each other.
  std::thread worker([&] { answer = app().call_on_main([&] { return static_cast<int>(app().window_labels().size()) + 41; }); });
  ASSERT_TRUE(pump_until([&] { return answer.has_value(); }));
  worker.join();
  // No window is open in this test, so the closure counts 0 labels and adds 41.
  EXPECT_EQ(*answer, 41);
  std::vector<int> order;
  std::thread poster([&] {
    // Each closure is only queued by the worker and runs on the main thread, so order is touched
    // by one thread and needs no lock. The counter is captured by value because it has moved on by
    // the time the closure runs.
    for (int i = 0; i < 100; ++i) app().post([&order, i] { order.push_back(i); });
  });
  poster.join();
  ASSERT_TRUE(pump_until([&] { return order.size() == 100; }));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

// A stream of posts that keeps feeding itself must not keep the loop from its other sources.
TEST_F(WebView, MainQueueRunsOneBatchAtATime) {
  constexpr int kChain = 5000;
  int ran = 0;
  // Each run posts the next one until 5000 have run. If the queue were emptied until nothing was
  // left, this chain would hold the loop to its end.
  std::function<void()> step = [&] {
    if (++ran < kChain) app().post(step);
  };
  app().post(step);
  int seen_at = -1;
  // A second source of default priority, which notes how far the chain had come when it got its
  // turn. It frees its pair and removes itself, so it runs once.
  g_idle_add_full(G_PRIORITY_DEFAULT, +[](gpointer d) -> gboolean {
    auto* p = static_cast<std::pair<int*, int*>*>(d);
    *p->second = *p->first;
    delete p;
    return G_SOURCE_REMOVE;
  }, new std::pair<int*, int*>(&ran, &seen_at), nullptr);
  ASSERT_TRUE(pump_until([&] { return ran == kChain; }, 60000));
  EXPECT_GE(seen_at, 0);
  // The source must get its turn within the first few steps of the 5000. A value near 5000 would
  // mean that work posted during a batch was run in that same batch.
  EXPECT_LT(seen_at, 10) << "another source waited until the stream of posts ended";
}

// --- Native dialogs, window notifications, colour scheme -----------------------------------

GtkWidget* find_file_chooser() {
  // GTK's own class check finds the chooser among the windows, so the test does not depend on its
  // title or on a handle from the dialogs object.
  return shown_toplevel([](GtkWindow* w) -> bool { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
}

GtkWidget* shown_print_dialog() {
  return shown_toplevel([](GtkWindow* w) -> bool { return GTK_IS_PRINT_UNIX_DIALOG(w); });
}

TEST_F(WebView, NativeDialogsAnswerWithoutANestedLoop) {
  open("main", "index.html");
  auto dialogs = native_dialogs();
  // The outer optional says whether the callback has been called, the inner one whether a path was
  // chosen. A single optional could not tell a cancelled dialog from one that is still open.
  std::optional<std::optional<std::vector<std::string>>> opened;
  OpenDialogOptions o;
  o.filters = {{"Ostrane annotations", {"json"}}};
  dialogs->open(app().gtk_window("main"), o, [&](std::optional<std::vector<std::string>> p) { opened = std::move(p); });
  EXPECT_FALSE(opened.has_value()) << "the answer comes later, from the loop";
  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(pump_until([&] { return (chooser = find_file_chooser()) != nullptr; }, 5000));
  // The response arrives inside the chooser's own event: the chooser must outlive it, and go
  // once the loop runs again.
  g_object_add_weak_pointer(G_OBJECT(chooser), reinterpret_cast<gpointer*>(&chooser));
  // Emits the response within this call. The callback has therefore run when it returns, while the
  // chooser is only due to be destroyed, and the next checks look at that moment before the loop
  // runs again.
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(opened.has_value()) << "the answer is given at the response";
  EXPECT_FALSE(opened->has_value()) << "cancel answers none";
  ASSERT_NE(chooser, nullptr) << "the chooser was destroyed while its event was being handled";
  // Alive is not enough: a chooser still in the middle of its event also needs its GDK window,
  // which it has only while it is realized.
  EXPECT_TRUE(gtk_widget_get_realized(chooser));
  ASSERT_TRUE(pump_until([&] { return chooser == nullptr; }, 5000)) << "the chooser is freed afterwards";

  // The folder is created first so that the chooser can open in it; the default path is split into
  // this folder and the suggested name.
  fs::path folder = g_tmp / "exports";
  fs::create_directories(folder);
  std::optional<std::optional<std::string>> saved;
  SaveDialogOptions so;
  so.default_path = (folder / "Ostrane notes.md").string();
  dialogs->save(app().gtk_window("main"), so, [&](std::optional<std::string> p) { saved = std::move(p); });
  ASSERT_TRUE(pump_until([&] { return (chooser = find_file_chooser()) != nullptr; }, 5000));
  // A save dialog asks before it replaces a file. GTK does this only when the option is set, so
  // the option itself is checked.
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser)));
  // GTK returns the typed name as a new string that the caller has to free.
  char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  EXPECT_STREQ(name, "Ostrane notes.md");
  g_free(name);
  pump_for(100);  // the chooser settles its folder asynchronously
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(pump_until([&] { return saved.has_value(); }, 5000));
  ASSERT_TRUE(saved->has_value());
  EXPECT_EQ(**saved, (folder / "Ostrane notes.md").string());
}

TEST_F(WebView, PrintDialogCancelAnswersWithoutPrinting) {
  open("main", "about.html");
  auto printer = dialog_printer();
  // Holds whether printing ended well, and no value at all until the dialog has answered, so
  // cancelling can be told from waiting.
  std::optional<bool> done;
  printer->print(app().web_view("main"), app().gtk_window("main"), [&](Result<void> r) { done = r.ok(); });
  EXPECT_FALSE(done.has_value()) << "the dialog answers later, from the loop";
  GtkWidget* dialog = nullptr;
  ASSERT_TRUE(pump_until([&] { return (dialog = shown_print_dialog()) != nullptr; }, 5000));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(pump_until([&] { return done.has_value(); }, 5000));
  // Cancelling is reported as success and not as an error: the person decided not to print, and
  // the page's request should not be rejected for it.
  EXPECT_TRUE(*done);
}

// A passage window goes while something of GTK's hangs on it: its tooltip, a chooser or the
// print dialog it opened. Whatever was left is answered afterwards, and another window then
// brings up a tooltip, in the tooltip window GTK keeps for the display: none of it may touch a
// widget already gone, which GTK would report with a critical.
TEST_F(WebView, WindowsCloseUnderWhatHangsOnThem) {
  auto dialogs = native_dialogs();
  auto printer = dialog_printer();
  struct Sequence {
    const char* name;
    // Brings up what hangs on the window, closes the window and answers what is left.
    std::function<void()> run;
  };
  // The actions are lambdas without a result because ASSERT can only return from a function that
  // returns void. A failure inside ends that action, and the loop then checks for itself whether
  // the window has gone.
  const std::vector<Sequence> sequences = {
      {"a close request to the tooltip, then to its window",
       [] {
         GtkWidget* tip = bring_up_tooltip("passage-1");
         ASSERT_NE(tip, nullptr) << "no tooltip";
         request_close(tip);
         request_close(GTK_WIDGET(App::current()->gtk_window("passage-1")));
       }},
      {"a close request to the window under its tooltip",
       [] {
         ASSERT_NE(bring_up_tooltip("passage-1"), nullptr) << "no tooltip";
         request_close(GTK_WIDGET(App::current()->gtk_window("passage-1")));
       }},
      {"the page closes its window under its tooltip",
       [this] {
         ASSERT_NE(bring_up_tooltip("passage-1"), nullptr) << "no tooltip";
         // The reply to the page's script is expected even though it has just asked for the close,
         // so the window must not go before the answer is on its way.
         EXPECT_EQ(js("passage-1", "window.__OSTRANE__.window.close(); return true;"), "true");
       }},
      {"the window goes while its chooser is open",
       [&] {
         int answers = 0;
         dialogs->open(App::current()->gtk_window("passage-1"), OpenDialogOptions{}, [&](auto) { ++answers; });
         GtkWidget* chooser = nullptr;
         ASSERT_TRUE(pump_until([&] { return (chooser = find_file_chooser()) != nullptr; }, 5000));
         // Closing the parent may take the chooser with it or leave it standing. The weak pointer
         // tells which, so a destroyed chooser is not answered again.
         g_object_add_weak_pointer(G_OBJECT(chooser), reinterpret_cast<gpointer*>(&chooser));
         App::current()->close_window("passage-1");
         ASSERT_TRUE(pump_until([] { return !App::current()->has_window("passage-1"); }, 5000));
         if (chooser != nullptr) {
           // Removed before the response, since this wait no longer needs it and the chooser may
           // outlive the variable it points to.
           g_object_remove_weak_pointer(G_OBJECT(chooser), reinterpret_cast<gpointer*>(&chooser));
           gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
         }
         EXPECT_TRUE(pump_until([&] { return answers > 0; }, 5000)) << "the chooser never answered";
         pump_until([] { return find_file_chooser() == nullptr; }, 5000);
         // One call is the rule in either case: none would leave a page's promise open, and two
         // would answer the same request again. The wait above lets a late second call show
         // itself.
         EXPECT_EQ(answers, 1);
       }},
      {"the window goes while its print dialog is open",
       [&] {
         int answers = 0;
         App& a = *App::current();
         printer->print(a.web_view("passage-1"), a.gtk_window("passage-1"), [&](Result<void>) { ++answers; });
         GtkWidget* dialog = nullptr;
         ASSERT_TRUE(pump_until([&] { return (dialog = shown_print_dialog()) != nullptr; }, 5000));
         a.close_window("passage-1");
         ASSERT_TRUE(pump_until([&] { return !a.has_window("passage-1"); }, 5000));
         // The dialog is searched for again and the old pointer is not used, because it may have
         // been destroyed together with its window.
         if (GtkWidget* still = shown_print_dialog()) gtk_dialog_response(GTK_DIALOG(still), GTK_RESPONSE_CANCEL);
         EXPECT_TRUE(pump_until([&] { return answers > 0; }, 5000)) << "the print dialog never answered";
         EXPECT_EQ(answers, 1);
       }},
  };
  for (const auto& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // Emptied for each sequence, so the comparison at the end of the round blames the right one
    // and the trace names it.
    g_criticals.clear();
    open("passage-1", "index.html");
    sequence.run();
    ASSERT_TRUE(pump_until([&] { return !app().has_window("passage-1"); }, 5000)) << "the window stayed";
    // The second window brings up a tooltip in the same display-wide tooltip window, which is
    // where a pointer left over from the closed window would be used.
    open("main", "index.html");
    GtkWidget* tip = bring_up_tooltip("main");
    ASSERT_NE(tip, nullptr) << "no tooltip came up afterwards";
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(tip)), GDK_WINDOW_TYPE_HINT_TOOLTIP);
    request_close(GTK_WIDGET(app().gtk_window("main")));
    ASSERT_TRUE(pump_until([&] { return !app().has_window("main"); }, 5000));
    EXPECT_EQ(g_criticals, std::vector<std::string>{});
  }
}

TEST_F(WebView, MoveAndResizeAreReported) {
  open("topics", "index.html?view=topics");
  std::vector<std::string> seen;
  // Events of other windows are filtered out by label, and those of other kinds are ignored, so
  // the counts below stand for this window's moves and resizes only.
  ListenerGuard guard{app().add_window_listener([&](const WindowEvent& e) {
    if (e.label != "topics") return;
    if (e.kind == WindowEventKind::Moved) seen.push_back("moved");
    if (e.kind == WindowEventKind::Resized) seen.push_back("resized");
  })};
  // The new size differs from the 640 by 480 the window opened with. Asking for the size it
  // already has need not produce an event.
  ASSERT_TRUE(app().set_inner_size("topics", 720, 500));
  ASSERT_TRUE(pump_until([&] { return std::count(seen.begin(), seen.end(), "resized") > 0; }, 5000));
  // The position is set only after the resize has been reported, so the two requests do not run
  // into each other and each wait belongs to one of them.
  ASSERT_TRUE(app().set_position("topics", 300, 200));
  ASSERT_TRUE(pump_until([&] { return std::count(seen.begin(), seen.end(), "moved") > 0; }, 5000));
  auto inner = app().inner_rect("topics");
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->width, 720);
  EXPECT_EQ(inner->height, 500);
  auto outer = app().outer_rect("topics");
  ASSERT_TRUE(outer.has_value());
  // The outer width includes whatever frame the window has. Without a window manager there may be
  // none, so it is allowed to equal the inner width.
  EXPECT_GE(outer->width, 720);
  auto monitor = app().current_monitor("topics");
  ASSERT_TRUE(monitor.has_value());
  EXPECT_GT(monitor->work_area.width, 0);
}

TEST_F(WebView, PagesFollowTheDarkSetting) {
  ASSERT_NE(find_asset(platform_test_assets(), "/refusal.html"), nullptr) << "the test table lacks public/refusal.html";
  open("refusal", "refusal.html");
  // Reads the media query and the resulting background in one go, so the test shows that the
  // page's style really follows and not only that the engine knows the setting.
  const char* probe = "return [matchMedia('(prefers-color-scheme: dark)').matches, getComputedStyle(document.body).backgroundColor];";
  GtkSettings* settings = gtk_settings_get_default();
  // The GTK settings object is shared by the whole process. The change reaches the web process
  // with a delay, so both expectations poll the page.
  g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
  EXPECT_TRUE(pump_until([&] { return js("refusal", probe) == R"x([true,"rgb(23, 22, 20)"])x"; }, 5000)) << js("refusal", probe);
  // Turning it off again checks the way back and also leaves the pages of later tests light.
  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  EXPECT_TRUE(pump_until([&] { return js("refusal", probe) == R"x([false,"rgb(250, 249, 247)"])x"; }, 5000)) << js("refusal", probe);
}

// --- Menu host --------------------------------------------------------------------------------

TEST_F(WebView, MenuHostRoutesClicksAndSharesEnabling) {
  std::vector<std::string> clicks;
  auto& menu = app().menu();
  // The menu belongs to the App and can be installed once, so a bar that is already there is kept.
  if (!menu.installed()) {
    std::vector<Submenu> bar{
        {"File", {MenuEntry::item("app.print", "Print\u2026"), MenuEntry::separator(), MenuEntry::standard_item(StandardItem::Quit, "Exit")}},
        {"Edit", {MenuEntry::item("edit.undo", "Undo", "CmdOrCtrl+Z"), MenuEntry::standard_item(StandardItem::Redo, "Redo"),
                  MenuEntry::separator(), MenuEntry::standard_item(StandardItem::Copy, "Copy"),
                  MenuEntry::standard_item(StandardItem::SelectAll, "Select All")}},
        {"Bible", {MenuEntry::item("bible.books", "Books && Chapters\u2026"), MenuEntry::item("annotate.highlight", "Highlight")}},
    };
    auto installed = menu.install(bar, [&](const std::string& id) { clicks.push_back(id); });
    ASSERT_TRUE(installed.ok()) << installed.error().message();
  }
  // An attempt to install again is refused even with an empty bar, and the checks that follow show
  // the first bar unchanged.
  EXPECT_FALSE(menu.install({}, nullptr).ok()) << "installed once";
  // Only the application's own items have ids. Separators and standard items such as Copy or Exit
  // are left out, in the order of the bar.
  EXPECT_EQ(menu.item_ids(), (std::vector<std::string>{"app.print", "edit.undo", "bible.books", "annotate.highlight"}));
  auto layout = menu.layout();
  ASSERT_EQ(layout.size(), 3u);
  // In the layout a separator appears as an empty string, so the three entries of the File menu
  // keep their positions.
  EXPECT_EQ(layout[0].second, (std::vector<std::string>{"Print\u2026", "", "Exit"}));
  GMenuModel* bar = gtk_application_get_menubar(GTK_APPLICATION(g_application_get_default()));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(g_menu_model_get_n_items(bar), 3);

  open("main", "index.html");
  EXPECT_TRUE(menu.activate("annotate.highlight"));
  // Disabling makes the next activation return false and call nothing, which is why the item
  // appears only once in the list of clicks below.
  EXPECT_TRUE(menu.set_enabled("annotate.highlight", false));
  EXPECT_EQ(menu.is_enabled("annotate.highlight"), false);
  EXPECT_FALSE(menu.activate("annotate.highlight"));
  EXPECT_TRUE(menu.set_enabled("annotate.highlight", true));
  EXPECT_TRUE(menu.activate("edit.undo"));
  // An unknown id is answered with false, so a caller can tell a misspelt item from one that was
  // switched.
  EXPECT_FALSE(menu.set_enabled("no.such", true));
  EXPECT_EQ(clicks, (std::vector<std::string>{"annotate.highlight", "edit.undo"}));
  // The item's id follows app.menu. in the name of its action. The shortcut given as CmdOrCtrl+Z
  // comes back in GTK's own notation, <Primary>z, in an array that the caller frees.
  gchar** accels = gtk_application_get_accels_for_action(GTK_APPLICATION(g_application_get_default()), "app.menu.edit.undo");
  ASSERT_NE(accels, nullptr);
  ASSERT_NE(accels[0], nullptr);
  EXPECT_STREQ(accels[0], "<Primary>z");
  g_strfreev(accels);
  // The window shows the application's menu bar.
  EXPECT_TRUE(gtk_application_window_get_show_menubar(GTK_APPLICATION_WINDOW(app().gtk_window("main"))));

  // The standard items act on the focused web view.
  ASSERT_TRUE(pump_until([&] { return app().focused_window() == std::optional<std::string>("main"); }, 5000))
      << "the new window never became active";
  // The selection is emptied first, so the text found afterwards was selected by the menu's
  // action.
  EXPECT_EQ(js("main", "getSelection().removeAllRanges(); return getSelection().toString();"), "\"\"");
  // Activated through the application's action group, by the same name its menu entry uses, so no
  // click or open menu is needed.
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "std-select-all", nullptr);
  EXPECT_TRUE(pump_until([&] { return js("main", "return getSelection().toString().trim();") == "\"index\""; }, 5000))
      << js("main", "return getSelection().toString();");
}

// --- Text and paths that are not valid UTF-8 ------------------------------------------------

TEST_F(WebView, PathsThatAreNotUtf8AreRefusedByNameOtherTextIsRepaired) {
  open("main", "index.html");
  // In UTF-8 the byte e9 starts a sequence of three, and the space after it cannot continue one,
  // so the path is not valid. The space also ends the C++ escape, which would otherwise take in
  // further hex digits.
  const std::string latin1 = "/home/reader/caf\xe9 notes.json";
  g_dialogs->answer = std::vector<std::string>{latin1};
  auto f = fields(js("main", R"(
    const d = window.__OSTRANE__.dialog; const out = {};
    try { out.open = await d.open({}); } catch (e) { out.open = e; }
    try { out.many = await d.open({multiple: true}); } catch (e) { out.many = e; }
    try { out.save = await d.save({}); } catch (e) { out.save = e; }
    return out;)"));
  // The path cannot be shown as it is, so the sentence has the replacement character in place of
  // the bad byte. The three ways of asking, one file, several files and saving, all reject with
  // it.
  const std::string sentence =
      q("The path /home/reader/caf\uFFFD notes.json is not valid UTF-8, so the app cannot use it. Rename it and "
        "choose it again.");
  EXPECT_EQ(f["open"], sentence);
  EXPECT_EQ(f["many"], sentence);
  EXPECT_EQ(f["save"], sentence);
  g_dialogs->answer.reset();

  ASSERT_EQ(js("main", R"(
    window.got = [];
    await window.__OSTRANE__.event.listen('ostrane://event', (e) => window.got.push(e.payload));
    return true;)"), "true");
  // An event's text is repaired and still delivered: only the bad byte is replaced. A path is
  // refused instead, because a repaired one would name another file.
  app().emit("ostrane://event", "{\"kind\":\"syncError\",\"value\":\"bad \xff byte\"}");
  ASSERT_TRUE(pump_until([&] { return js("main", "return window.got.length;") == "1"; }));
  EXPECT_EQ(js("main", "return window.got[0].value;"), q("bad \uFFFD byte"));

  app().set_command_handler([](CommandRequest& r) {
    if (r.name != "bad-text") return false;
    r.responder.reject_text("no such file: caf\xe9.json");
    return true;
  });
  EXPECT_EQ(js("main", "try { await window.__OSTRANE__.invoke('bad-text', {}); } catch (e) { return e; }"),
            q("no such file: caf\uFFFD.json"));
}

// Arguments are read strictly: a lone surrogate would otherwise fold two store keys into one.
TEST_F(WebView, FrameworkArgumentsAreReadStrictly) {
  open("main", "index.html");
  auto f = fields(js("main", R"(
    const s = await window.__OSTRANE__.store.load('strict.json');
    const out = {};
    await s.set('a', 1);
    try { await s.set('a\ud800b', 2); out.lone = 'accepted'; } catch (e) { out.lone = e; }
    out.keys = await s.keys();
    try { await window.__OSTRANE__.invoke('plugin:window|set_title', {title: 5}); } catch (e) { out.title = e; }
    try { await window.__OSTRANE__.invoke('plugin:store|get', {path: 'strict.json'}); } catch (e) { out.key = e; }
    try { await window.__OSTRANE__.invoke('plugin:opener|open_url', {}); } catch (e) { out.url = e; }
    return out;)"));
  EXPECT_NE(f["lone"], "\"accepted\"");
  EXPECT_NE(f["lone"].find("invalid args"), std::string::npos) << f["lone"];
  // The refused set left no trace: the store has the first key and nothing made from the broken
  // one.
  EXPECT_EQ(f["keys"], "[\"a\"]");
  // The message names the argument, the command and the value that was found, so a number is not
  // quietly turned into a title.
  EXPECT_EQ(f["title"], q("invalid args `title` for command `set_title`: invalid type: integer `5`, expected a string"));
  EXPECT_EQ(f["key"], q("invalid args `key` for command `get`: command get missing required key key"));
  EXPECT_EQ(f["url"], q("invalid args `url` for command `open_url`: command open_url missing required key url"));
}

// --- Windows that close themselves ----------------------------------------------------------

// A page closes its own window again and again while events stream to it from a worker. The
// window goes after the reply, from the main queue, never inside the view's own message signal
// (run under ASan).
TEST_F(WebView, PageClosesItsOwnWindowWhileEventsArrive) {
  std::vector<std::string> destroyed;
  // The view's channel for messages from the page. It is null between rounds, so the listener asks
  // about a signal only while there is an object to ask about.
  WebKitUserContentManager* channel = nullptr;
  int inside_message = 0;
  ListenerGuard guard{app().add_window_listener([&](const WindowEvent& e) {
    if (e.kind != WindowEventKind::Destroyed) return;
    destroyed.push_back(e.label);
    // GObject returns a hint only while the object is emitting a signal. One found here means that
    // the window is being destroyed inside the message that asked for it, with the view's own code
    // still on the stack.
    if (channel && g_signal_get_invocation_hint(channel)) ++inside_message;
  })};
  for (int round = 0; round < 5; ++round) {
    open("passage-closing", "index.html");
    // An extra reference keeps the manager alive past its view, so the listener can still query it
    // while the window is being destroyed.
    channel = WEBKIT_USER_CONTENT_MANAGER(
        g_object_ref(webkit_web_view_get_user_content_manager(app().web_view("passage-closing"))));
    ASSERT_EQ(js("passage-closing", R"(
      await window.__OSTRANE__.event.listen('ostrane://event', () => {});
      return true;)"), "true");
    std::atomic<bool> stop{false};
    // Sends an event about every 200 microseconds, before, during and after the close, so some are
    // on their way whenever the window goes.
    std::thread emitter([&] {
      for (int i = 0; !stop; ++i) {
        app().emit_to("passage-closing", "ostrane://event", "{\"kind\":\"indexReady\",\"value\":" + std::to_string(i) + "}");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
    // No result is awaited: the window may be gone before one could come back.
    const char* close_twice = "window.__OSTRANE__.window.close(); window.__OSTRANE__.window.close();";
    // The script asks for the close twice. The second request meets a window that is already
    // closing, and the list at the end still has to show one Destroyed for each round.
    webkit_web_view_evaluate_javascript(app().web_view("passage-closing"), close_twice, -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
    // The outcome is kept and asserted only at the end of the round. An early return here would
    // destroy a thread that is still running, which ends the process, and would leave the
    // reference behind.
    bool gone = pump_until([&] { return !app().has_window("passage-closing"); });
    // The emitter goes on for another 50 ms, now for a label without a window, and the loop works
    // off whatever was still queued.
    pump_for(50);
    stop = true;
    emitter.join();
    g_object_unref(channel);
    channel = nullptr;
    ASSERT_TRUE(gone) << "round " << round;
  }
  // Five rounds, five reports: each window was destroyed once although it was asked to close
  // twice.
  EXPECT_EQ(destroyed, std::vector<std::string>(5, "passage-closing"));
  EXPECT_EQ(inside_message, 0) << "the window was destroyed inside the page's request";
}

TEST_F(WebView, RequestsInFlightWhenAWindowClosesAreNotRefused) {
  // The closing window tells what its requests met through the storage the windows share.
  open("main", "index.html");
  ASSERT_EQ(js("main", "localStorage.removeItem('closing-refusals'); return true;"), "true");
  for (int round = 0; round < 5; ++round) {
    open("passage-closing", "index.html");
    // On every turn of its timer the page starts five registrations and one store read, so some
    // are open at whatever moment the window closes. A rejection is added to localStorage, which
    // main can still read after this page has gone.
    const char* spin = R"(
      const told = (e) => localStorage.setItem('closing-refusals', (localStorage.getItem('closing-refusals') ?? '') + String(e) + '\n');
      (function go() {
        for (let i = 0; i < 5; i++) window.__OSTRANE__.event.listen('ostrane://event', () => {}).then((u) => u(), told);
        window.__OSTRANE__.invoke('plugin:store|get', { path: 'prefs.json', key: 'x' }).catch(told);
        setTimeout(go, 0);
      })();)";
    webkit_web_view_evaluate_javascript(app().web_view("passage-closing"), spin, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    pump_for(100);
    // This time the close comes from the native side, while the page knows nothing of it and goes
    // on asking.
    app().close_window("passage-closing");
    ASSERT_TRUE(pump_until([&] { return !app().has_window("passage-closing"); }));
    // Leaves time for a rejection that is still on its way to be written and to reach the storage
    // that main reads.
    pump_for(200);
  }
  // The key was removed at the start and is written only on a rejection, so null means that none
  // was seen in five rounds.
  EXPECT_EQ(js("main", "return localStorage.getItem('closing-refusals');"), "null");
  js("main", "localStorage.clear(); return true;");
}

// --- Lifecycle, in a child process each -------------------------------------------------------

std::pair<int, std::string> run_child(const std::string& mode) {
  // A child that hangs is ended after 60 seconds, so it cannot hold up the test. Its error output
  // is merged into the same stream, because some tests look for messages written there.
  std::string cmd = "timeout 60 '" + g_self + "' --child=" + mode + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  // Lines longer than the buffer arrive in pieces and are joined again by appending. Reading to
  // the end comes before pclose, so the child never blocks on a full pipe.
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  int status = p ? pclose(p) : -1;
  // The code counts only if the command ended by exiting. When popen fails, status is -1, which
  // does not count as an exit, so the result is again -1 and matches none of the codes the tests
  // expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST_F(WebView, LoopEndsWhenTheLastWindowCloses) {
  auto [code, out] = run_child("close-last");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("setup ran once\n"), std::string::npos) << out;
  EXPECT_NE(out.find("loop ended\n"), std::string::npos) << out;
}

TEST_F(WebView, ExitItemEndsTheLoop) {
  auto [code, out] = run_child("exit-item");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("loop ended\n"), std::string::npos) << out;
}

TEST_F(WebView, SetupErrorIsFatalWithStatus101) {
  // A setup that returns an error ends the process with status 101 and a message. That the line
  // after run() is missing shows that run() did not return to its caller.
  auto [code, out] = run_child("setup-fails");
  EXPECT_EQ(code, 101) << out;
  EXPECT_NE(out.find("ostrane: Failed to setup app: error encountered during setup hook: I/O error: no window today\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("loop ended"), std::string::npos) << out;
}

const std::vector<std::pair<std::string, std::function<void(App&)>>>& window_methods();

// Every window method checks its thread (the bridge's window requests run on a worker).
TEST_F(WebView, WindowMethodsRefuseOtherThreads) {
  if (!kDebugBuild) GTEST_SKIP() << "the thread checks are debug assertions";
  // Each method needs a child of its own, since a check that works ends the process. The name is
  // used twice: to select the call and to build the message expected from it.
  for (const auto& [name, call] : window_methods()) {
    auto [code, out] = run_child("off-main-" + name);
    EXPECT_EQ(code, 101) << name << ": " << out;
    EXPECT_NE(out.find("ostrane: App::" + name + " called off the main thread\n"), std::string::npos) << out;
  }
}

// A worker's wait that gives up because the loop stopped leaves nothing behind to run later.
TEST_F(WebView, AbandonedWaitRunsNothingLater) {
  auto [code, out] = run_child("abandoned-wait");
  EXPECT_EQ(code, 0) << out;
  // The first line shows that the worker came back without a value, the second that its closure
  // did not run, neither then nor when the queue was drained afterwards.
  EXPECT_NE(out.find("wait gave up\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ran 0\n"), std::string::npos) << out;
}

// The view started before the application's setup: what its page asks meanwhile waits for the
// window, which takes the view with its page as loaded, and is answered then in order.
TEST_F(WebView, EarlyViewRequestsWaitForItsWindow) {
  auto [code, out] = run_child("early-view");
  EXPECT_EQ(code, 0) << out;
  // The word complete shows that the page had loaded and run its script; the 0 shows that its two
  // requests were held back and not yet handed to the handler.
  EXPECT_NE(out.find("sent \"complete\"; handled before the window: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("the early page carries the font stacks: yes\n"), std::string::npos) << out;
  EXPECT_NE(out.find("the window took the early view: yes; early view now: none\n"), std::string::npos) << out;
  EXPECT_NE(out.find("handled: first second; the page got: [\"first\",\"second\"]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("loop ended\n"), std::string::npos) << out;
}

// A setup that shows another window drops the early view, and the requests it held reach nobody.
TEST_F(WebView, EarlyViewIsDroppedWhenAnotherWindowOpens) {
  auto [code, out] = run_child("early-view-refused");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("sent \"complete\"; handled before the window: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("after setup: early view none, windows: refusal, handled: 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("loop ended\n"), std::string::npos) << out;
}

// Without a GPU the views composite nothing; with one, WebKit's own policy stands.
TEST_F(WebView, AccelerationPolicyFollowsTheMachine) {
  open("main", "index.html");
  // The views of the parent's App are made with the default options, so only a policy of never is
  // excluded here. The child then checks the opposite with compositing switched off.
  EXPECT_NE(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(app().web_view("main"))),
            WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  auto [code, out] = run_child("no-gpu");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("policy never: yes\n"), std::string::npos) << out;
}

// Without a render node: this process loads no GL driver, and the view, which composites nothing,
// runs the page's frame callbacks at rest and after a key press that paints nothing.
TEST_F(WebView, WithoutARenderNodeThisProcessLoadsNoGlDriverAndFramesRun) {
  auto [code, out] = run_child("no-render-node");
  EXPECT_EQ(code, 0) << out;
  // The value is the page's own sum of 1 and 1, so it proves that scripts run. The frame counts
  // below are likewise computed in the page, by the child's scripts.
  EXPECT_NE(out.find("the page ran: 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("frames at rest: 30\n"), std::string::npos) << out;
  EXPECT_NE(out.find("frames after a key that changes nothing: 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("a GL driver in this process: no\n"), std::string::npos) << out;
  EXPECT_NE(out.find("EGL's variable left behind: no\n"), std::string::npos) << out;
}

TEST_F(WebView, TheBuiltFrontEndStartsUnderThePolicy) {
  bool bundle = false;
  const AssetTable& t = app_assets();
  // The prefix /assets/ has eight characters. One such entry is enough to show that the table
  // holds a built front end, without which the child could only time out.
  for (std::size_t i = 0; i < t.count; ++i) bundle |= std::string_view(t.entries[i].path).substr(0, 8) == "/assets/";
  ASSERT_TRUE(bundle) << "the application's table holds no built front end: was it built before the shell?";
  auto [code, out] = run_child("front-end");
  EXPECT_EQ(code, 0) << out;
  EXPECT_NE(out.find("front end mounted\n"), std::string::npos) << out;
}

// The options name no asset table, so this App serves the application's own and not the fixtures.
// Its folders still lie in the child's temporary directory.
int front_end_main(const fs::path& dir) {
  AppOptions o;
  o.web_data_dir = (dir / "web").string();
  o.store_dir = (dir / "data").string();
  o.follow_color_scheme = false;
  App& app = App::create(o);  // the application's own table
  return app.run([&](App& a) -> Result<void> {
    WindowConfig c;
    c.label = "main";
    c.page = "index.html";
    // Looks every 50 ms whether the root element has children. After about 5 seconds, on the 101st
    // look, it closes the window without reporting, so a front end that does not start makes the
    // test fail by the missing line and not by hanging.
    const char* watch =
        "let n = 0; const t = setInterval(() => {"
        "  const root = document.getElementById('root');"
        "  if (root && root.childElementCount > 0) { clearInterval(t); window.__OSTRANE__.invoke('mounted', {}).finally(() => window.__OSTRANE__.window.close()); }"
        "  else if (++n > 100) { clearInterval(t); window.__OSTRANE__.window.close(); } }, 50);";
    a.set_command_handler([](CommandRequest& r) {
      if (r.name != "mounted") return false;
      std::printf("front end mounted\n");
      // Written to a pipe, standard output is buffered in blocks. Flushing sends the line on at
      // once, whatever way the process ends.
      std::fflush(stdout);
      r.responder.resolve("null");
      return true;
    });
    TRY(a.create_window(c));
    run_when_loaded(a.web_view("main"), watch);
    // The window is open when setup succeeds, so the loop goes on until the page closes it, either
    // after its report or after its last look.
    return ostrane::ok();
  });
}

// A child process's application over the test table, with folders of its own.
AppOptions child_options(const fs::path& dir) {
  // Children run beside the parent's App, so they get their own web data and store folders and
  // cannot see or change what the parent has saved.
  AppOptions o;
  o.assets = &platform_test_assets();
  o.web_data_dir = (dir / "web").string();
  o.store_dir = (dir / "data").string();
  o.follow_color_scheme = false;
  return o;
}

// The window methods, each called with the label "main".
const std::vector<std::pair<std::string, std::function<void(App&)>>>& window_methods() {
  // The names must match the methods' own, because the test expects each one in the message
  // "App::name called off the main thread". A new window method is covered by adding a line here.
  static const std::vector<std::pair<std::string, std::function<void(App&)>>> calls{
      {"has_window", [](App& a) { a.has_window("main"); }},
      {"window_labels", [](App& a) { a.window_labels(); }},
      {"focused_window", [](App& a) { a.focused_window(); }},
      {"focus_window", [](App& a) { a.focus_window("main"); }},
      {"unminimize_window", [](App& a) { a.unminimize_window("main"); }},
      {"minimize_window", [](App& a) { a.minimize_window("main"); }},
      {"toggle_maximize_window", [](App& a) { a.toggle_maximize_window("main"); }},
      {"set_window_title", [](App& a) { a.set_window_title("main", "x"); }},
      {"close_window", [](App& a) { a.close_window("main"); }},
      {"is_minimized", [](App& a) { a.is_minimized("main"); }},
      {"is_focused", [](App& a) { a.is_focused("main"); }},
      {"outer_rect", [](App& a) { a.outer_rect("main"); }},
      {"inner_rect", [](App& a) { a.inner_rect("main"); }},
      {"set_position", [](App& a) { a.set_position("main", 1, 1); }},
      {"set_inner_size", [](App& a) { a.set_inner_size("main", 100, 100); }},
      {"monitors", [](App& a) { a.monitors(); }},
      {"current_monitor", [](App& a) { a.current_monitor("main"); }},
      {"add_window_listener", [](App& a) { a.add_window_listener([](const WindowEvent&) {}); }},
      {"remove_window_listener", [](App& a) { a.remove_window_listener(12345); }},
      {"gtk_window", [](App& a) { a.gtk_window("main"); }},
      {"web_view", [](App& a) { a.web_view("main"); }},
  };
  return calls;
}

// Calls one window method from a worker thread; the debug check ends the process.
int off_main_main(const fs::path& dir, const std::string& method) {
  // The App is created but never run. The check concerns only the calling thread, so neither a
  // loop nor a window is needed.
  App& app = App::create(child_options(dir));
  for (const auto& [name, call] : window_methods()) {
    if (name != method) continue;
    // The init-capture gives the worker a function object of its own. In C++17 a lambda may not
    // capture the name from a structured binding directly.
    std::thread worker([&, call = call] { call(app); });
    worker.join();
    // Reached only if the method came back from the worker. The status 0 then differs from the 101
    // the test expects, so a missing check is noticed.
    std::printf("returned\n");
    return 0;
  }
  // A name that is not in the table gets a status of its own, so a misspelt mode is not taken for
  // a check that did not fire.
  return 4;
}

// The loop ends while a worker waits for the main thread; the queue is drained afterwards.
int abandoned_wait_main(const fs::path& dir) {
  App& app = App::create(child_options(dir));
  std::atomic<int> ran{0};
  std::atomic<bool> gave_up{false}, calling{false};
  std::thread worker;
  app.run([&](App& a) -> Result<void> {
    // A quiet loop first, so that the next source to become ready is the worker's closure.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    worker = std::thread([&] {
      int local = 0;
      calling = true;
      // The closure writes through a reference to the worker's own stack. Run after the wait had
      // given up, it would write to a frame that no longer exists, which is the reason an
      // abandoned call must be dropped.
      auto r = a.call_on_main([&] {
        ++ran;
        local = 1;
        return local;
      });
      // No value means that the call gave up. A closure that did run would have given 1.
      gave_up = !r.has_value();
    });
    while (!calling || !g_main_context_pending(nullptr)) std::this_thread::yield();
    // Quitting from inside setup ends the loop before it takes up the queued closure, so the
    // worker is waiting for a main thread that will not come.
    g_application_quit(g_application_get_default());
    return ostrane::ok();
  });
  worker.join();
  if (gave_up) std::printf("wait gave up\n");
  // A hundred turns that do not block give any closure left in the queue its chance to run. The
  // counter printed next would then show 1.
  for (int i = 0; i < 100; ++i) g_main_context_iteration(nullptr, FALSE);
  std::printf("ran %d\n", ran.load());
  std::fflush(stdout);
  return 0;
}

// Starts the early view, has its page send two requests before any window exists, then shows
// either its window or (refused) another one.
int early_view_main(const fs::path& dir, bool refused) {
  AppOptions o = child_options(dir);
  WindowConfig reader;
  reader.label = "main";
  reader.page = "index.html";
  // The same config is used again for the window later on. That is how the window can take over
  // the view that was started from it.
  o.early_window = reader;
  App& app = App::create(o);
  std::vector<std::string> handled;
  // Set before run, so a handler is in place the whole time and an empty list means that the
  // requests were held back, not that nobody was there to take them.
  app.set_command_handler([&](CommandRequest& r) {
    handled.push_back(r.name);
    r.responder.resolve(q(r.name));
    return true;
  });
  int status = app.run([&](App& a) -> Result<void> {
    WebKitWebView* early = a.early_view();
    if (!early) return Error::io("no early view");
    // Runs the loop inside setup until the page has loaded. The address is checked as well,
    // because a view that has not begun to load does not count as loading either.
    if (!pump_until([&] { return webkit_web_view_get_uri(early) && !webkit_web_view_is_loading(early); }))
      return Error::io("the early page did not load");
    // The two requests are started but not awaited, since they cannot be answered before there is
    // a window. The script returns the page's ready state at once, and the answers gather in a
    // global for a later script to read.
    const std::string sent = ostrane::test::run_js(
        early,
        "window.answers = [];"
        "for (const n of ['first', 'second'])"
        "  window.__OSTRANE__.invoke(n, {}).then((v) => answers.push(v), (e) => answers.push('rejected: ' + e));"
        "return document.readyState;");
    std::printf("sent %s; handled before the window: %zu\n", sent.c_str(), handled.size());
    // Starts as false when there are no stacks at all, so an empty list cannot come out as yes.
    bool stacks = !resolved_font_stacks().empty();
    for (const auto& f : resolved_font_stacks())
      stacks &= ostrane::test::run_js(early, "return document.documentElement.style.getPropertyValue(" + q(f.property) + ");") ==
                q(f.list);
    std::printf("the early page carries the font stacks: %s\n", stacks ? "yes" : "no");
    if (refused) {
      WindowConfig other;
      other.label = "refusal";
      other.page = "refusal.html";
      TRY(a.create_window(other));
      // Posted and not printed here, so it describes the state after setup has returned. Closing
      // the only window then ends the loop.
      a.post([&a, &handled] {
        std::string labels;
        for (const auto& l : a.window_labels()) labels += l;
        std::printf("after setup: early view %s, windows: %s, handled: %zu\n", a.early_view() ? "kept" : "none",
                    labels.c_str(), handled.size());
        std::fflush(stdout);
        a.close_window("refusal");
      });
      return ostrane::ok();
    }
    TRY(a.create_window(reader));
    // The pointers are compared: the window has to show the very view that was started early, with
    // its page as it stands, and not a second one that loaded the page again.
    std::printf("the window took the early view: %s; early view now: %s\n", a.web_view("main") == early ? "yes" : "no",
                a.early_view() ? "still there" : "none");
    // Posted after the window's own answers, so it runs once they are on their way.
    a.post([&a, &handled] {
      // The answers come one by one, so the script polls until both are there. It returns them in
      // the order they arrived, which must be the order in which they were asked.
      const std::string got = ostrane::test::run_js(
          a.web_view("main"),
          "while (answers.length < 2) await new Promise((r) => setTimeout(r, 10)); return answers;");
      std::string names;
      for (const auto& n : handled) names += (names.empty() ? "" : " ") + n;
      std::printf("handled: %s; the page got: %s\n", names.c_str(), got.c_str());
      std::fflush(stdout);
      a.close_window("main");
    });
    return ostrane::ok();
  });
  std::printf("loop ended\n");
  return status;
}

// A view made for a machine without a GPU.
int no_gpu_main(const fs::path& dir) {
  AppOptions o = child_options(dir);
  // Says outright that the machine cannot composite, so the result does not depend on the graphics
  // hardware the test runs on.
  o.accelerated_compositing = false;
  App& app = App::create(o);
  return app.run([&](App& a) -> Result<void> {
    WindowConfig c;
    c.label = "main";
    TRY(a.create_window(c));
    const bool never = webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(a.web_view("main"))) ==
                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
    std::printf("policy never: %s\n", never ? "yes" : "no");
    std::fflush(stdout);
    a.close_window("main");
    return ostrane::ok();
  });
}

// The start on a machine without a render node: this process loads no GL driver, while the page
// still loads and runs in its web process, which paints with its own.
int no_render_node_main(const fs::path& dir) {
  AppOptions o = child_options(dir);
  // The function is given a folder that was not created here, in place of the system's, so the run
  // is the same on a machine that has a render node. What it returns decides the App's
  // compositing, and it is called before App::create.
  o.accelerated_compositing = prepare_rendering(dir / "no-dri");
  App& app = App::create(o);
  return app.run([&](App& a) -> Result<void> {
    WindowConfig c;
    c.label = "main";
    TRY(a.create_window(c));
    WebKitWebView* view = a.web_view("main");
    if (!pump_until([&] { return webkit_web_view_get_uri(view) && !webkit_web_view_is_loading(view); }))
      return Error::io("the page did not load");
    std::printf("the page ran: %s\n", ostrane::test::run_js(view, "return 1 + 1;").c_str());
    // A view that composites nothing still runs frame callbacks while nothing on the page
    // changes, and after a key press that changes nothing.
    std::printf("frames at rest: %s\n",
                ostrane::test::run_js(view,
                                      "let n = 0;"
                                      "await new Promise((r) => { const f = () => (++n >= 30 ? r() : requestAnimationFrame(f));"
                                      "  requestAnimationFrame(f); });"
                                      "return n;")
                    .c_str());
    // Counts only in the second of two nested callbacks, so a single frame set off by the key
    // itself is not enough: another has to follow although nothing was painted.
    ostrane::test::run_js(view,
                          "window.keyFrames = 0;"
                          "addEventListener('keydown', () => requestAnimationFrame(() => requestAnimationFrame(() => keyFrames++)));"
                          "return true;");
    gtk_widget_grab_focus(GTK_WIDGET(view));
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    // As in request_close, the event gives its reference back when it is freed, so it needs one of
    // its own.
    key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(view))));
    key->key.send_event = TRUE;
    key->key.time = GDK_CURRENT_TIME;
    key->key.keyval = GDK_KEY_x;
    GdkKeymapKey* codes = nullptr;
    gint n_codes = 0;
    // The hardware code that produces x depends on the keyboard layout in use, so it is looked up.
    // When the layout has no such key the field keeps its initial value and only the key's symbol
    // is set.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), GDK_KEY_x, &codes, &n_codes) &&
        n_codes > 0)
      key->key.hardware_keycode = static_cast<guint16>(codes[0].keycode);
    g_free(codes);
    // GDK expects an input event to carry its device, and a new event has none.
    gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    // Delivered straight to the view, so the press does not depend on the window manager giving
    // the window the focus. The same event is then turned into the release.
    gtk_widget_event(GTK_WIDGET(view), key);
    key->type = GDK_KEY_RELEASE;
    gtk_widget_event(GTK_WIDGET(view), key);
    gdk_event_free(key);
    std::printf("frames after a key that changes nothing: %s\n",
                ostrane::test::run_js(view, "while (keyFrames === 0) await new Promise((r) => setTimeout(r, 10)); return keyFrames;")
                    .c_str());
    // The process's memory map lists the files mapped into it, so a driver shows by its file name
    // whichever library loaded it.
    const std::string maps = slurp("/proc/self/maps");
    const bool driver = maps.find("_dri.so") != std::string::npos || maps.find("libLLVM") != std::string::npos;
    std::printf("a GL driver in this process: %s\n", driver ? "yes" : "no");
    std::printf("EGL's variable left behind: %s\n", std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") ? "yes" : "no");
    std::fflush(stdout);
    a.close_window("main");
    return ostrane::ok();
  });
}

// Picks the scenario by name. The modes with a function of their own return from here; close-last,
// exit-item and setup-fails share the code below. Each gets a folder named after it, and the
// returned status becomes the process's exit code.
int child_main(const std::string& mode) {
  fs::path dir = g_tmp / ("child-" + mode);
  fs::create_directories(dir);
  if (mode == "front-end") return front_end_main(dir);
  if (mode == "abandoned-wait") return abandoned_wait_main(dir);
  if (mode == "early-view") return early_view_main(dir, false);
  if (mode == "early-view-refused") return early_view_main(dir, true);
  if (mode == "no-gpu") return no_gpu_main(dir);
  if (mode == "no-render-node") return no_render_node_main(dir);
  // The prefix off-main- has nine characters, so off-main-gtk_window leaves gtk_window, a name
  // from the window_methods table.
  if (mode.rfind("off-main-", 0) == 0) return off_main_main(dir, mode.substr(9));
  App& app = App::create(child_options(dir));
  int runs = 0;
  int status = app.run([&](App& a) -> Result<void> {
    ++runs;
    std::printf("setup ran once\n");
    std::fflush(stdout);
    // Returned before any window is made. The process is expected to end inside run, so the lines
    // after it are not reached in this mode.
    if (mode == "setup-fails") return Error::io("no window today");
    WindowConfig c;
    c.label = "main";
    c.page = "index.html";
    if (mode == "exit-item") {
      TRY(a.menu().install({{"File", {MenuEntry::standard_item(StandardItem::Quit, "Exit")}}}, nullptr));
      TRY(a.create_window(c));
      // The quit action is activated 300 ms later from a timer, so it meets a loop that is already
      // running and a window that is still open, and the open window must not keep the loop alive.
      g_timeout_add(300, +[](gpointer) -> gboolean {
        g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "std-quit", nullptr);
        return G_SOURCE_REMOVE;
      }, nullptr);
      return ostrane::ok();
    }
    // The page closes its own window once loaded; that must end the loop.
    TRY(a.create_window(c));
    run_when_loaded(a.web_view("main"), "setTimeout(() => window.__OSTRANE__.window.close(), 50);");
    return ostrane::ok();
  });
  std::printf("loop ended\n");
  // A setup that ran more than once, or not at all, gives 3 in place of the loop's status, so the
  // parent sees a failure even if the loop itself ended well.
  return runs == 1 ? status : 3;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  // A child's folder sits inside the test's own, which the test removes when it ends: a child
  // that dies on purpose (the thread checks) leaves nothing behind in the temporary folder.
  const char* parent = std::getenv("OSTRANE_WEBVIEW_TMP");
  std::string tmpl = ((parent != nullptr ? fs::path(parent) : fs::temp_directory_path()) / "ostrane-webview-XXXXXX").string();
  // Replaces the six X characters in place, so the call needs a writable buffer that it can change
  // and not a constant string.
  g_tmp = ::mkdtemp(tmpl.data());
  // Only the first process sets the variable. Children started through popen inherit it and put
  // their folders inside this one.
  if (parent == nullptr) ::setenv("OSTRANE_WEBVIEW_TMP", g_tmp.c_str(), 1);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Child mode is decided before GoogleTest starts, so a child runs no tests. The prefix has
    // eight characters: --child=no-gpu leaves no-gpu.
    if (a.rfind("--child=", 0) == 0) {
      // A status of its own for a child that finds no display, so the parent can tell it from a
      // scenario that failed.
      if (!gtk_init_check(nullptr, nullptr)) return 2;
      return child_main(a.substr(8));
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  // Installed before GTK starts, so messages from its start are recorded too. GLib accepts a
  // writer function only once per process, so this is the one place to set it.
  g_log_set_writer_func(record_criticals, nullptr, nullptr);
  g_display = gtk_init_check(nullptr, nullptr);
  // Without the variable a missing display only skips the tests. Where it is set, skipping would
  // look like a pass, so the run ends with status 1 before any test starts.
  if (!g_display && std::getenv("OSTRANE_REQUIRE_DISPLAY")) {
    std::printf("platform_webview: no display could be started, though one was promised\n");
    std::fflush(stdout);
    std::error_code ec;
    fs::remove_all(g_tmp, ec);
    _exit(1);
  }
  if (!g_display) {
    std::printf("platform_webview: no display; the web view tests are skipped\n");
  } else {
    AppOptions o;
    o.assets = &platform_test_assets();
    o.web_data_dir = (g_tmp / "web").string();
    o.store_dir = (g_tmp / "data").string();
    o.follow_color_scheme = false;
    App& app = App::create(o);
    auto dialogs = std::make_unique<FakeDialogs>();
    auto opener = std::make_unique<FakeOpener>();
    auto printer = std::make_unique<PdfPrinter>();
    // The plain pointers are taken before ownership moves to the App, since the unique_ptr objects
    // are empty afterwards. The App lives until the process ends, and the doubles with it.
    g_dialogs = dialogs.get();
    g_opener = opener.get();
    g_printer = printer.get();
    app.set_dialogs(std::move(dialogs));
    app.set_opener(std::move(opener));
    app.set_printer(std::move(printer));
  }
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // With an error code in place of exceptions, a file that cannot be removed leaves the tests'
  // result as it is.
  fs::remove_all(g_tmp, ec);
  // _exit skips the usual flushing of standard streams, so without this the end of the test report
  // could be lost when the output goes to a file or a pipe.
  std::fflush(stdout);
  _exit(rc);  // the web processes and GTK are not torn down one by one
}
