// The parts of the platform layer that need no display: the asset table, the grants, the
// key-value store, JSON text and the menu's text conversions.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "json/json.hpp"
#include "platform/app.hpp"
#include "platform/assets.hpp"
#include "platform/color_scheme.hpp"
#include "platform/framework_commands.hpp"
#include "platform/grants.hpp"
#include "platform/json_text.hpp"
#include "platform/manifest.hpp"
#include "platform/menu.hpp"
#include "platform/services.hpp"
#include "platform/store.hpp"
#include "platform/webview_policy.hpp"

// Declared outside the unnamed namespace on purpose: inside it this would be another function,
// local to this file, and would not link to the table.
const ostrane::platform::AssetTable& platform_test_assets();

namespace fs = std::filesystem;
using namespace ostrane::platform;

namespace {

// Reads bytes as they are. A file that cannot be opened gives an empty string, so a comparison
// with expected content fails instead of throwing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole file; the stream closes on return, so the bytes can be read back at once.
void spit(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "ostrane-platform-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer,
    // and it creates the folder itself.
    path = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // Removal errors are swallowed, because an exception leaving a destructor would end the
    // program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Puts the named variables back as they were when it was made.
class SavedVariables {
 public:
  explicit SavedVariables(std::vector<std::string> names) {
    for (auto& n : names) {
      // The value is looked up before the name is moved away, and copied into a string because a
      // later setenv may invalidate the pointer. No value means the variable was unset, which is
      // kept apart from an empty one.
      const char* v = std::getenv(n.c_str());
      saved_.emplace_back(std::move(n), v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~SavedVariables() {
    for (const auto& [name, value] : saved_) {
      // A variable that was unset is removed again; setting it to an empty string would still
      // leave it present.
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

TEST(AssetTable, LookupOrderAndFallback) {
  const AssetTable& t = platform_test_assets();
  struct Case {
    const char* request;
    const char* served;
    bool fallback;
  } cases[] = {
      {"/index.html", "/index.html", false},
      {"/", "/index.html", false},
      {"/about", "/about.html", false},
      {"/about.html", "/about.html", false},
      {"/sub", "/sub/index.html", false},
      {"/sub/", "/sub/index.html", false},
      {"/about/", "/about.html", false},
      {"/about.html?view=topics", "/about.html", false},
      {"/no/such/page", "/index.html", true},
      {"/fonts/CharisSIL-Bold.ttf/", "/fonts/CharisSIL-Bold.ttf", false},
      {"/ABOUT.html", "/index.html", true},  // exact, case-sensitive
  };
  for (const auto& c : cases) {
    AssetLookup found = resolve_asset(t, c.request);
    // Stops here on a null entry, which the next line would dereference.
    ASSERT_NE(found.entry, nullptr) << c.request;
    EXPECT_STREQ(found.entry->path, c.served) << c.request;
    EXPECT_EQ(found.fallback, c.fallback) << c.request;
  }
}

TEST(AssetTable, EveryEntryDecompressesToItsFile) {
  const AssetTable& t = platform_test_assets();
  // Keeps the loop from passing on an empty or nearly empty table.
  ASSERT_GT(t.count, 5u);
  for (std::size_t i = 0; i < t.count; ++i) {
    const AssetEntry& e = t.entries[i];
    if (i > 0) {
      // Strictly ascending byte order, so a path cannot be in the table twice either.
      EXPECT_LT(std::string_view(t.entries[i - 1].path), std::string_view(e.path)) << "sorted";
    }
    auto body = decompress_asset(t, e);
    ASSERT_TRUE(body.ok()) << e.path;
    std::string path = e.path;
    // The table is filled from three places: the installed Charis face, the refusal page's files
    // in the public folder, and the fixtures for the rest.
    fs::path source = path == "/fonts/CharisSIL-Bold.ttf"  ? fs::path(OSTRANE_CHARIS_BOLD)
                      : path.rfind("/refusal.", 0) == 0 ? fs::path(OSTRANE_PUBLIC) / path.substr(1)
                                                        : fs::path(OSTRANE_FIXTURES) / path.substr(1);
    EXPECT_EQ(*body, slurp(source)) << e.path;
    // A small or incompressible file can grow a little when compressed; up to 15 bytes more than
    // its size is accepted.
    EXPECT_LT(e.compressed_size, e.size + 16) << e.path;
  }
}

TEST(AssetTable, CharisFaceIsInTheTableByteForByte) {
  ASSERT_TRUE(fs::exists(OSTRANE_CHARIS_BOLD)) << "fonts-sil-charis, of the install list, is missing";
  const AssetEntry* e = find_asset(platform_test_assets(), "/fonts/CharisSIL-Bold.ttf");
  ASSERT_NE(e, nullptr);
  auto body = decompress_asset(platform_test_assets(), *e);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(body->size(), fs::file_size(OSTRANE_CHARIS_BOLD));
  // Compared inside EXPECT_TRUE so that a mismatch does not print a whole font into the log.
  EXPECT_TRUE(*body == slurp(OSTRANE_CHARIS_BOLD));
}

TEST(AssetTable, CorruptBlobIsAnErrorNotGarbage) {
  const AssetTable& t = platform_test_assets();
  const AssetEntry* e = find_asset(t, "/csp.html");
  ASSERT_NE(e, nullptr);
  // Works on a copy, as the table's blob is constant. The copy starts at this entry, which is why
  // the broken entry has offset 0.
  std::string blob(reinterpret_cast<const char*>(t.blob + e->offset), e->compressed_size);
  // XOR with a value other than zero changes every byte it touches, so every third byte is certain
  // to differ.
  for (std::size_t i = 0; i < blob.size(); i += 3) blob[i] = static_cast<char>(blob[i] ^ 0x5a);
  AssetEntry broken{e->path, 0, e->compressed_size, e->size};
  AssetTable bad{&broken, 1, reinterpret_cast<const unsigned char*>(blob.data())};
  EXPECT_FALSE(decompress_asset(bad, broken).ok());
}

TEST(AssetTable, MimeTypes) {
  struct Case {
    const char* path;
    const char* mime;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-3f2a.js", "text/javascript; charset=utf-8"},
      {"/assets/chunk.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index-99.css", "text/css; charset=utf-8"},
      {"/assets/index-3f2a.js.map", "application/json"},
      {"/fonts/CharisSIL-Regular.ttf", "font/ttf"},
      {"/fonts/CharisSIL-OFL.txt", "text/plain; charset=utf-8"},
      {"/icons/32x32.PNG", "image/png"},
      {"/fonts/charis-sil.lock", "application/octet-stream"},
      {"/fonts.d/README", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.mime) << c.path;
  EXPECT_TRUE(is_html_path("/refusal.html"));
  EXPECT_FALSE(is_html_path("/refusal.js"));
}

TEST(AssetTable, ProductionPolicyText) {
  // The whole policy is compared, so any directive added, dropped or reordered has to be changed
  // here as well.
  EXPECT_EQ(kProductionCsp,
            "default-src 'self'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; "
            "connect-src 'self' ipc: " + std::string(kIpcOrigin) +
                "; object-src 'none'; base-uri 'none'; frame-src 'none'");
}

// Only a render node says a GPU is there; a card node alone, other files or no folder do not.
TEST(WebViewSettings, HardwareRenderingNeedsARenderNode) {
  struct Case {
    std::vector<std::string> entries;
    bool want;
  };
  // The name has to start with renderD: the bare "renderD" counts, "xrenderD128" does not.
  const std::vector<Case> cases{
      {{}, false},
      {{"card0"}, false},
      {{"by-path", "card0", "renderD"}, true},
      {{"card1", "renderD128"}, true},
      {{"xrenderD128"}, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Ordinary files stand in for device nodes, which works because the check goes by name.
    for (const auto& e : c.entries) std::ofstream(dir.path / e).put('\n');
    std::string shown;
    for (const auto& e : c.entries) shown += e + " ";
    EXPECT_EQ(hardware_rendering_available(dir.path), c.want) << shown;
  }
  TempDir dir;
  EXPECT_FALSE(hardware_rendering_available(dir.path / "missing"));
  // A path that is a file is answered with false, like a folder that does not exist, and not with
  // an exception.
  std::ofstream(dir.path / "file").put('x');
  EXPECT_FALSE(hardware_rendering_available(dir.path / "file"));
}

// The choices are made only where there is no GPU, and never over the user's own.
TEST(WebViewSettings, SoftwareRenderingOnlyWithoutAGpuNeverOverTheUsersChoice) {
  const std::vector<std::pair<std::string, std::string>> set_without_gpu{
      {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, {"GDK_GL", "disable"}};
  std::vector<std::string> names;
  for (const auto& [var, unused] : set_without_gpu) names.push_back(var);
  // The environment belongs to the whole process, so the values found here are put back when the
  // test ends.
  SavedVariables saved(names);
  TempDir gpu, none;
  std::ofstream(gpu.path / "renderD128").put('\n');
  // Starts from unset variables; a value from the machine running the test would count as the
  // user's own and be left alone.
  for (const auto& [var, unused] : set_without_gpu) ::unsetenv(var.c_str());

  // The return value says whether a GPU was found, not whether variables were set: it is false
  // again in the last part, where everything is left as the user had it.
  EXPECT_TRUE(prepare_rendering(gpu.path));
  for (const auto& [var, unused] : set_without_gpu) EXPECT_EQ(std::getenv(var.c_str()), nullptr) << var;

  EXPECT_FALSE(prepare_rendering(none.path));
  for (const auto& [var, want] : set_without_gpu) {
    // An assertion, because building a string from a null pointer on the next line would be
    // undefined.
    ASSERT_NE(std::getenv(var.c_str()), nullptr) << var;
    EXPECT_EQ(std::string(std::getenv(var.c_str())), want) << var;
  }

  // Each variable is kept on its own account; the value need not be one the app would choose.
  for (const auto& [var, unused] : set_without_gpu) ::setenv(var.c_str(), "users-own", 1);
  EXPECT_FALSE(prepare_rendering(none.path));
  for (const auto& [var, unused] : set_without_gpu) EXPECT_STREQ(std::getenv(var.c_str()), "users-own") << var;
}

// A program the user opens from the app gets the environment the app was started with: what the
// app set for its own web views is taken back out, what it removed is put back, and a value the
// user had set is passed on as it was. The handler is a real desktop entry that records the
// environment it was started with.
TEST(Opener, OpenedProgramsGetTheEnvironmentTheAppStartedWith) {
  TempDir home, dri;
  const fs::path data = home.path / "data", config = home.path / "config", out = home.path / "env.txt";
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  const fs::path recorder = home.path / "record-env";
  // The script writes to another name and then renames, so env.txt appears complete; the wait
  // below looks only for its existence. Entries end in NUL because a value may contain a newline.
  spit(recorder, "#!/bin/sh\nenv -0 > \"" + (home.path / "env.part").string() + "\" && mv \"" +
                     (home.path / "env.part").string() + "\" \"" + out.string() + "\"\n");
  // The handler is started as a program, so the script needs its execute permission.
  fs::permissions(recorder, fs::perms::owner_all);
  // The desktop entry claims a URL scheme made up for this test, and %u is where the opened URL is
  // put.
  spit(data / "applications" / "ostrane-record-env.desktop",
       "[Desktop Entry]\nType=Application\nName=Record\nExec=" + recorder.string() +
           " %u\nMimeType=x-scheme-handler/ostrane-test;\n");
  // Makes the entry the default for the scheme, so the lookup has one definite answer.
  spit(config / "mimeapps.list", "[Default Applications]\nx-scheme-handler/ostrane-test=ostrane-record-env.desktop\n");
  struct Case {
    const char* name;
    std::optional<std::string> users;  // the value the app was started with
  };
  // Three situations are covered: a variable the app sets and the user had not must be gone again,
  // the user's GDK_GL must pass unchanged, and the inspector address the app removes for itself
  // must come back.
  const std::vector<Case> cases{
      {"WEBKIT_DISABLE_DMABUF_RENDERER", std::nullopt},
      {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", std::nullopt},
      {"GDK_GL", std::string("users-own")},
      {"WEBKIT_INSPECTOR_SERVER", std::string("127.0.0.1:2999")},
      {"WEBKIT_INSPECTOR_PIPE", std::nullopt},
  };
  // The app's side runs in a process of its own: GLib keeps the XDG folders it first read, and
  // this one's must stay as they were.
  EXPECT_EXIT(
      {
        // Only this test's folders: no handler of the machine's may answer.
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
        for (const auto& c : cases) {
          // Sets or clears each variable in the child before the app's preparation runs, so that
          // this is the state the handler should see.
          if (c.users) ::setenv(c.name, c.users->c_str(), 1);
          else ::unsetenv(c.name);
        }
        ::setenv("OSTRANE_TEST_UNTOUCHED", "kept", 1);
        prepare_rendering(dri.path);
        keep_pages_from_outside_inspectors();
        // The app's own environment is the one its web views need.
        const char* dmabuf = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
        if (!dmabuf || std::string(dmabuf) != "1" || std::getenv("WEBKIT_INSPECTOR_SERVER")) {
          std::fprintf(stderr, "the app's own environment was not prepared\n");
          // Each step has its own exit code: 2 for the preparation, 3 for the opener, 4 for a
          // handler that wrote nothing within 1000 waits of 20 ms, 20 seconds. _Exit runs no
          // destructors, so the child does not delete the folders the parent still has to read.
          std::_Exit(2);
        }
        auto opened = desktop_opener()->open_url("ostrane-test://passage");
        if (!opened) {
          std::fprintf(stderr, "%s\n", opened.error().message().c_str());
          std::_Exit(3);
        }
        for (int i = 0; i < 1000 && !fs::exists(out); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::_Exit(fs::exists(out) ? 0 : 4);
      },
      testing::ExitedWithCode(0), "");
  // Read in the parent: the child's variables are gone with it, but the file it waited for is
  // still there.
  ASSERT_TRUE(fs::exists(out)) << "the handler never ran";
  std::map<std::string, std::string> seen;
  std::istringstream entries(slurp(out));
  // Splits at the NULs, then at the first equals sign of each entry, since a value may hold more
  // of them.
  for (std::string entry; std::getline(entries, entry, '\0');)
    if (auto eq = entry.find('='); eq != std::string::npos) seen[entry.substr(0, eq)] = entry.substr(eq + 1);

  for (const auto& c : cases) {
    auto it = seen.find(c.name);
    const std::optional<std::string> got = it == seen.end() ? std::nullopt : std::optional<std::string>(it->second);
    // Unset is compared as the text "(unset)", so a variable left behind with an empty value still
    // counts as a difference.
    EXPECT_EQ(got.value_or("(unset)"), c.users.value_or("(unset)")) << c.name;
  }
  // A variable the app has no interest in must reach the program too, not just the ones it puts
  // back.
  EXPECT_EQ(seen["OSTRANE_TEST_UNTOUCHED"], "kept");
}

TEST(AppUrl, OnlyTheApplicationOrigin) {
  // The slash after the host is added when the path lacks one and not doubled when it has it.
  EXPECT_EQ(app_url("index.html?view=topics"), "ostrane://localhost/index.html?view=topics");
  EXPECT_EQ(app_url("/refusal.html"), "ostrane://localhost/refusal.html");
  struct Case {
    const char* url;
    bool app;
  } cases[] = {
      {"ostrane://localhost/index.html", true},
      {"ostrane://localhost", true},
      {"ostrane://localhost?x", true},
      {"ostrane://localhost.evil/index.html", false},
      {"ostrane://localhost:8080/index.html", false},
      {"ostrane://other/index.html", false},
      {"http://localhost/index.html", false},
      {"file:///etc/passwd", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_url(c.url), c.app) << c.url;
}

TEST(Grants, WindowsAndCommands) {
  const Capability& cap = default_capability();
  EXPECT_EQ(cap.identifier, "default");
  // Passage windows are granted by the prefix "passage-", so "passage-" alone matches while
  // "passage" and "Passage-john" do not. A command must have the form plugin:name|command with
  // both parts filled; an app command such as getBooks is not covered by these grants.
  struct Case {
    const char* label;
    const char* command;
    bool granted;
  } cases[] = {
      {"main", "plugin:store|set", true},
      {"main", "plugin:webview|print", true},
      {"main", "plugin:window|toggle_maximize", true},
      {"passage-john-3-16", "plugin:store|set", true},
      {"passage-john-3-16", "plugin:webview|print", true},
      {"passage-john-3-16", "plugin:window|minimize", true},
      {"passage-", "plugin:store|load", true},
      {"passage", "plugin:store|load", false},
      {"Passage-john", "plugin:store|load", false},
      {"topics", "plugin:dialog|open", true},
      {"refusal", "plugin:event|listen", true},
      {"stranger", "plugin:event|listen", false},
      {"main", "plugin:fs|read_file", false},
      {"main", "plugin:store", false},
      {"main", "plugin:|set", false},
      {"main", "plugin:store|", false},
      {"main", "getBooks", false},
      {"main", "plugin:shell|execute", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_granted(cap, c.label, c.command), c.granted) << c.label << " " << c.command;
  int store_commands = 0;
  // The comparison with the six characters of "store:" adds 1 or 0, so this counts the store
  // permissions.
  for (auto p : cap.permissions) store_commands += p.substr(0, 6) == "store:";
  EXPECT_EQ(store_commands, 14);
}

// Every permission the window grants name has a handler, and every handler is granted.
TEST(Grants, CapabilityFileMatchesTheFrameworkCommands) {
  // Reads the capability file itself, so an edit there that the code does not follow is noticed
  // here.
  auto file = ostrane::json::parse(slurp(OSTRANE_CAPABILITIES));
  ASSERT_TRUE(file.ok()) << file.error().message();
  const ostrane::json::Value* listed = file->find("permissions");
  ASSERT_TRUE(listed && listed->is_array());
  std::set<std::string> granted;
  for (const auto& p : listed->as_array()) {
    ASSERT_TRUE(p.is_string());
    // insert reports false for a value already present, which is how a permission listed twice is
    // found.
    EXPECT_TRUE(granted.insert(p.as_string()).second) << "listed twice: " << p.as_string();
  }
  std::set<std::string> handled;
  for (std::string_view p : framework_command_permissions())
    EXPECT_TRUE(handled.insert(std::string(p)).second) << "two handlers: " << p;
  // Both directions are checked item by item, so a failure names the permission and says which
  // side lacks it.
  for (const auto& p : granted) EXPECT_TRUE(handled.count(p)) << "granted without a handler: " << p;
  for (const auto& p : handled) EXPECT_TRUE(granted.count(p)) << "a handler nobody is granted: " << p;
  // The compiled-in grants are the file's.
  std::set<std::string> compiled;
  for (std::string_view p : default_capability().permissions) compiled.insert(std::string(p));
  EXPECT_EQ(compiled, granted);
}

TEST(Grants, OpenerScopeIsExact) {
  const auto& scope = opener_scope();
  ASSERT_EQ(scope.size(), 4u);
  for (auto url : scope) EXPECT_TRUE(opener_allows(url)) << url;
  std::string first(scope[0]);
  // The URL must match as a whole: one character more, one fewer or a blank in front is refused,
  // so an allowed address does not open up what lies beneath it.
  EXPECT_FALSE(opener_allows(first + "x"));
  EXPECT_FALSE(opener_allows(first.substr(0, first.size() - 1)));
  EXPECT_FALSE(opener_allows(" " + first));
  EXPECT_FALSE(opener_allows("https://example.org/"));
  EXPECT_FALSE(opener_allows("file:///etc/passwd"));
  EXPECT_FALSE(opener_allows(""));
}

// The output can be used as a JavaScript string too, which is why U+2028 and U+2029 are escaped:
// older engines treat them as line ends. The string with a NUL is built with its length, since a
// plain literal would stop there. A cut sequence, E2 80, gives one U+FFFD; C0 AF gives two, as C0
// can begin no character.
TEST(JsonQuote, EscapesForScripts) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\path", "\"C:\\\\path\""},
      {"a\nb\r\tc", "\"a\\nb\\r\\tc\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x01", "\"\\u0001\""},
      {"line\u2028para\u2029end", "\"line\\u2028para\\u2029end\""},
      {"</script><b>", "\"</script><b>\""},
      {"\u00e9\u2014", "\"\u00e9\u2014\""},
      // Not UTF-8: one U+FFFD per maximal invalid subpart.
      {"bad \xff byte", "\"bad \uFFFD byte\""},
      {"cut \xe2\x80", "\"cut \uFFFD\""},
      {"\xc0\xaf\"", "\"\uFFFD\uFFFD\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_quote(c.in), c.out) << c.in;
}

// A repaired path would name a different file, so path_json gives no value for it. The replacement
// character is used just for the sentence shown to the reader.
TEST(JsonQuote, PathsThatAreNotUtf8AreRefusedNotRepaired) {
  EXPECT_EQ(path_json("/home/reader/caf\u00e9.json").value_or("?"), "\"/home/reader/caf\u00e9.json\"");
  EXPECT_FALSE(path_json("/home/reader/caf\xe9.json").has_value());
  EXPECT_EQ(unusable_path_sentence("/home/reader/caf\xe9.json"),
            "The path /home/reader/caf\uFFFD.json is not valid UTF-8, so the app cannot use it. Rename it and choose "
            "it again.");
}

TEST(Store, OnlyJsonNamesThatAreNoneOfTheEngineFiles) {
  // Dots are harmless inside a name or at its start, as long as something stands before the .json
  // at the end and there is no slash.
  for (const char* ok_name : {"prefs.json", "other.json", "a..b.json", ".hidden.json"})
    EXPECT_TRUE(KeyValueStores::check_name(ok_name).ok()) << ok_name;
  for (const char* bad : {"", ".", "..", "../prefs.json", "a/b.json", "/etc/passwd", ".json", "prefs",
                          "prefs.json.bak", "content-verified.json", "ostrane.sqlite", "ostrane.sqlite-wal",
                          "ostrane.sqlite-shm", "ostrane.sqlite-journal", "ostrane.sqlite.json"})
    EXPECT_FALSE(KeyValueStores::check_name(bad).ok()) << bad;
  // The length is passed so that the NUL stays in the name: a, NUL and b.json make 8 characters.
  // File functions would cut such a name at the NUL.
  EXPECT_FALSE(KeyValueStores::check_name(std::string_view("a\0b.json", 8)).ok());
}

// Whatever a page names, the engine's files beside the store are never read, moved or written.
TEST(Store, EngineFilesAreNeverReadMovedOrWritten) {
  TempDir dir;
  // The explicit length of 24 keeps the NUL after the 15 characters of the header and the 8 bytes
  // that follow it.
  const std::map<std::string, std::string> engine{
      {"ostrane.sqlite", std::string("SQLite format 3\0not json", 24)},
      {"ostrane.sqlite-wal", "wal bytes"},
      {"content-verified.json", "{\"contentPath\": \"/x\"}"}};
  for (const auto& [name, bytes] : engine) spit(dir.path / name, bytes);
  KeyValueStores s(dir.path);
  for (const auto& [name, bytes] : engine) {
    EXPECT_FALSE(s.load(name).ok()) << name;
    EXPECT_FALSE(s.reload(name).ok()) << name;
    EXPECT_FALSE(s.get(name, "contentPath").ok()) << name;
    EXPECT_FALSE(s.set(name, "k", "1").ok()) << name;
    EXPECT_FALSE(s.clear(name).ok()) << name;
    EXPECT_FALSE(s.save(name).ok()) << name;
    EXPECT_FALSE(s.is_loaded(name)) << name;
  }
  // The listing shows that nothing was renamed aside and no new file made; the comparison after it
  // shows the bytes are unchanged.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"content-verified.json", "ostrane.sqlite", "ostrane.sqlite-wal"}));
  for (const auto& [name, bytes] : engine) EXPECT_EQ(slurp(dir.path / name), bytes) << name;
}

// Without a store folder every operation refuses; the current directory is never used.
TEST(Store, NoFolderRefusesEveryOperation) {
  TempDir dir;
  spit(dir.path / "prefs.json", "{\"k\": 1}");
  const fs::path was = fs::current_path();
  // Sets a trap: an empty folder joined with prefs.json is a relative path, which from here would
  // find the file just written.
  fs::current_path(dir.path);
  {
    // Braces are needed: with parentheses this line would declare a function instead of making a
    // store.
    KeyValueStores s{fs::path()};
    std::vector<std::pair<const char*, ostrane::Result<void>>> results;
    results.emplace_back("load", s.load("prefs.json"));
    results.emplace_back("reload", s.reload("prefs.json"));
    results.emplace_back("set", s.set("prefs.json", "k", "2"));
    results.emplace_back("clear", s.clear("prefs.json"));
    results.emplace_back("save", s.save("prefs.json"));
    // The failures carry the same sentence, so a page hears the reason whichever operation it
    // tried first.
    for (auto& [op, r] : results) {
      ASSERT_FALSE(r.ok()) << op;
      EXPECT_EQ(r.error().message(), "I/O error: there is no data folder, so prefs.json cannot be read or saved") << op;
    }
    EXPECT_FALSE(s.get("prefs.json", "k").ok());
    EXPECT_FALSE(s.keys("prefs.json").ok());
    EXPECT_FALSE(s.length("prefs.json").ok());
    EXPECT_FALSE(s.is_loaded("prefs.json"));
  }
  // Goes back before the temporary folder is removed and before another test relies on the current
  // directory.
  fs::current_path(was);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"prefs.json"});
  EXPECT_EQ(slurp(dir.path / "prefs.json"), "{\"k\": 1}");
}

// A key the page could not have written (a lone surrogate) makes the file unreadable: it is kept
// aside rather than read with two keys folded into one.
TEST(Store, LoneSurrogateInTheFileIsUnreadable) {
  TempDir dir;
  const std::string bad = "{\"a\\ud800b\": 1, \"a\": 2}";
  spit(dir.path / "prefs.json", bad);
  KeyValueStores s(dir.path);
  // An unreadable file is not an error to the caller: the load succeeds with an empty store.
  ASSERT_TRUE(s.load("prefs.json").ok());
  EXPECT_EQ(*s.length("prefs.json"), 0u);
  int aside = 0;
  // Counts only a file that was set aside with its exact bytes, so a rewritten or shortened copy
  // does not pass.
  for (const auto& e : fs::directory_iterator(dir.path))
    if (e.path().filename().string().rfind("prefs.json.unreadable-", 0) == 0 && slurp(e.path()) == bad) ++aside;
  EXPECT_EQ(aside, 1);
}

// Members keep file order; a repeated key keeps its first place and its last value, as the page
// would read it.
TEST(Store, FileMembersInOrderAndRepeatedKeys) {
  TempDir dir;
  spit(dir.path / "prefs.json", "{\"z\": 1, \"a\": {\"x\": [true, null, \"\\u00e9\"]}, \"z\": 3, \"n\": -4.5}");
  KeyValueStores s(dir.path);
  auto entries = s.entries("prefs.json");
  ASSERT_TRUE(entries.ok());
  std::vector<std::pair<std::string, std::string>> want{
      {"z", "3"}, {"a", "{\"x\":[true,null,\"\u00e9\"]}"}, {"n", "-4.5"}};
  EXPECT_EQ(*entries, want);
}

TEST(Store, SurvivesARestart) {
  TempDir dir;
  {
    // The first instance is gone before the second is made, so the file is the one thing that
    // carries the values over.
    KeyValueStores s(dir.path);
    ASSERT_TRUE(s.load("prefs.json").ok());
    ASSERT_TRUE(s.set("prefs.json", "theme.mode", "\"dark\"").ok());
    ASSERT_TRUE(s.set("prefs.json", "read.scriptureSize", "23").ok());
    ASSERT_TRUE(s.set("prefs.json", "shortcuts.overrides", "{\"app.print\":\"\"}").ok());
    ASSERT_TRUE(s.set("prefs.json", "theme.mode", "\"light\"").ok());  // replaces in place
    ASSERT_TRUE(s.save("prefs.json").ok());
  }
  // Whatever save writes on the way must be renamed or removed by the time it returns.
  for (const auto& e : fs::directory_iterator(dir.path)) EXPECT_EQ(e.path().filename(), "prefs.json") << "no temporary left";
  KeyValueStores again(dir.path);
  auto entries = again.entries("prefs.json");
  ASSERT_TRUE(entries.ok());
  std::vector<std::pair<std::string, std::string>> want{
      {"theme.mode", "\"light\""}, {"read.scriptureSize", "23"}, {"shortcuts.overrides", "{\"app.print\":\"\"}"}};
  EXPECT_EQ(*entries, want);
  EXPECT_EQ(*again.length("prefs.json"), 3u);
  // A key that is not there is a successful answer without a value, not an error.
  EXPECT_EQ(again.get("prefs.json", "missing")->has_value(), false);
  // remove answers whether the key was there, so the second call gives false.
  EXPECT_TRUE(*again.remove("prefs.json", "theme.mode"));
  EXPECT_FALSE(*again.remove("prefs.json", "theme.mode"));
  EXPECT_FALSE(*again.has("prefs.json", "theme.mode"));
}

TEST(Store, WriteBeforeLoadKeepsWhatTheFileHeld) {
  TempDir dir;
  spit(dir.path / "prefs.json", "{\"a\": 1, \"nested\": {\"x\": [true, null]}}");
  KeyValueStores s(dir.path);
  // set on a store that is not loaded reads the file first; otherwise the save would write b alone
  // and lose a and nested.
  ASSERT_TRUE(s.set("prefs.json", "b", "2").ok());
  ASSERT_TRUE(s.save("prefs.json").ok());
  // The file has one member a line with two blanks of indent, nested values compact, and a newline
  // at the end. The size cap test counts on this layout.
  EXPECT_EQ(slurp(dir.path / "prefs.json"), "{\n  \"a\": 1,\n  \"nested\": {\"x\":[true,null]},\n  \"b\": 2\n}\n");
}

TEST(Store, UnreadableFileIsKeptAsideNeverOverwritten) {
  // A cut-off object, valid JSON that is not an object, text that is not UTF-8 and an empty file
  // are all treated alike.
  for (std::string bad : {std::string("{\"a\": 1,"), std::string("[1, 2]"), std::string("\"text\""),
                          std::string("bad \xff utf-8"), std::string()}) {
    TempDir dir;
    spit(dir.path / "prefs.json", bad);
    KeyValueStores s(dir.path);
    ASSERT_TRUE(s.load("prefs.json").ok()) << bad;
    EXPECT_EQ(*s.length("prefs.json"), 0u);
    // The store stays usable after the bad file was set aside, and the new prefs.json holds just
    // what was written since.
    ASSERT_TRUE(s.set("prefs.json", "k", "true").ok());
    ASSERT_TRUE(s.save("prefs.json").ok());
    int aside = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) {
      std::string name = e.path().filename().string();
      if (name.rfind("prefs.json.unreadable-", 0) == 0) {
        ++aside;
        EXPECT_EQ(slurp(e.path()), bad);
      }
    }
    EXPECT_EQ(aside, 1) << bad;
    EXPECT_EQ(slurp(dir.path / "prefs.json"), "{\n  \"k\": true\n}\n");
  }
}

TEST(Store, ReloadRereadsTheFile) {
  TempDir dir;
  KeyValueStores s(dir.path);
  // k is set in memory and not saved; the file written next knows nothing of it.
  ASSERT_TRUE(s.set("prefs.json", "k", "1").ok());
  spit(dir.path / "prefs.json", "{\"other\": \"x\"}");
  // The store answers from memory, so a change to the file shows only after reload, which also
  // drops what was not saved.
  EXPECT_TRUE(*s.has("prefs.json", "k"));
  ASSERT_TRUE(s.reload("prefs.json").ok());
  EXPECT_FALSE(*s.has("prefs.json", "k"));
  EXPECT_EQ(s.get("prefs.json", "other")->value_or(""), "\"x\"");
  ASSERT_TRUE(s.clear("prefs.json").ok());
  EXPECT_EQ(*s.length("prefs.json"), 0u);
}

// A page cannot fill the data folder: new stores stop at the count, and a store's file at its size.
TEST(Store, CountAndSizeOfStoresAreCapped) {
  TempDir dir;
  spit(dir.path / "content-verified.json", "{}");  // the engine's, not counted
  KeyValueStores s(dir.path);
  // Writes one file fewer than the limit, 15 for a limit of 16, so that last.json takes the final
  // place.
  for (std::size_t i = 0; i + 1 < KeyValueStores::kMaxStores; ++i)
    spit(dir.path / ("s" + std::to_string(i) + ".json"), "{}");
  // A store without a file takes a place as well; otherwise the refusals below would not come yet.
  ASSERT_TRUE(s.load("last.json").ok());  // the last one there is room for, in memory only
  struct Case {
    const char* what;
    ostrane::Result<void> result;
  };
  // Each operation that could bring a new store into being has to hold the limit, not just load.
  const Case refused[] = {{"load", s.load("more.json")},
                          {"reload", s.reload("more.json")},
                          {"set", s.set("more.json", "k", "1")},
                          {"save", s.save("more.json")}};
  for (const Case& c : refused) {
    ASSERT_FALSE(c.result.ok()) << c.what;
    EXPECT_EQ(c.result.error().message(),
              "I/O error: the store name \"more.json\" would make more than the 16 stores a page may keep")
        << c.what;
  }
  EXPECT_FALSE(fs::exists(dir.path / "more.json"));
  // Stores already there still load.
  EXPECT_TRUE(s.load("s0.json").ok());

  // {"k": "<filler>"} is 14 bytes besides the filler; a file of exactly the size is kept.
  const std::size_t filler = KeyValueStores::kMaxStoreBytes - 14;
  ASSERT_TRUE(s.set("last.json", "k", "\"" + std::string(filler, 'x') + "\"").ok());
  ASSERT_TRUE(s.save("last.json").ok());
  EXPECT_EQ(fs::file_size(dir.path / "last.json"), KeyValueStores::kMaxStoreBytes);
  const std::string too_much = "the store \"last.json\" would hold more than 1 MB, more than a page may keep in one store";
  // Two ways over the limit: one byte more in the value that is there, and a second small key
  // beside it.
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"k", "\"" + std::string(filler + 1, 'x') + "\""},
                                   std::pair<std::string, std::string>{"j", "1"}}) {
    auto r = s.set("last.json", key, value);
    ASSERT_FALSE(r.ok()) << key;
    EXPECT_EQ(r.error().message(), "I/O error: " + too_much);
  }
  // A refused set leaves the store as it was, so j was not added.
  EXPECT_EQ(*s.length("last.json"), 1u);
  // A full store still accepts a change that makes it smaller.
  EXPECT_TRUE(s.set("last.json", "k", "2").ok());

  // A larger file put there from outside is not read, and stays as it was.
  const std::string big(KeyValueStores::kMaxStoreBytes + 1, ' ');
  spit(dir.path / "s1.json", big);
  auto r = s.load("s1.json");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "I/O error: s1.json is larger than 1 MB, more than a store may hold, so it was not read");
  EXPECT_EQ(slurp(dir.path / "s1.json"), big);
}

TEST(Store, SaveCreatesTheFolder) {
  TempDir dir;
  // Neither level of the folder exists yet. That is no error when the store is made or changed,
  // and save creates both.
  KeyValueStores s(dir.path / "not" / "yet");
  ASSERT_TRUE(s.set("prefs.json", "k", "\"v\"").ok());
  ASSERT_TRUE(s.save("prefs.json").ok());
  EXPECT_EQ(slurp(dir.path / "not" / "yet" / "prefs.json"), "{\n  \"k\": \"v\"\n}\n");
}

// In GTK labels the underscore marks the mnemonic, so & becomes _, a real underscore is doubled
// and && is a plain ampersand.
TEST(Menu, LabelsAndAccelerators) {
  EXPECT_EQ(gtk_menu_label("Books && Chapters\u2026"), "Books & Chapters\u2026");
  EXPECT_EQ(gtk_menu_label("&File"), "_File");
  EXPECT_EQ(gtk_menu_label("snake_case"), "snake__case");
  // Letters are lowered because Shift is written as a modifier of its own; value_or keeps an
  // unexpected empty answer a plain mismatch.
  EXPECT_EQ(gtk_accelerator_for("CmdOrCtrl+Z").value_or("?"), "<Control>z");
  EXPECT_EQ(gtk_accelerator_for("CmdOrCtrl+Shift+Z").value_or("?"), "<Control><Shift>z");
  EXPECT_EQ(gtk_accelerator_for("Alt+F4").value_or("?"), "<Alt>F4");
  // The last plus is the key itself and gets its GTK name. With a single plus at the end, as in
  // "CmdOrCtrl+", there is no key and so no accelerator.
  EXPECT_EQ(gtk_accelerator_for("Ctrl++").value_or("?"), "<Control>plus");
  EXPECT_FALSE(gtk_accelerator_for("Hyper+Z").has_value());
  EXPECT_FALSE(gtk_accelerator_for("CmdOrCtrl+").has_value());
  EXPECT_FALSE(gtk_accelerator_for("").has_value());
}

// In the portal's setting 1 asks for dark, 2 for light and 0 states no preference; a value it does
// not define counts as not dark.
TEST(ColorScheme, PortalValues) {
  EXPECT_FALSE(portal_prefers_dark(0));
  EXPECT_TRUE(portal_prefers_dark(1));
  EXPECT_FALSE(portal_prefers_dark(2));
  EXPECT_FALSE(portal_prefers_dark(7));
}

TEST(Lifecycle, LargeStackThread) {
  std::size_t stack = 0;
  char name[32] = {};
  // The call returns after the function has run, so the locals written through references can be
  // read right away.
  run_on_large_stack("gen-context", [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    // Linux limits thread names to 15 characters, and a longer one would not be set; "gen-context"
    // has 11.
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  EXPECT_GE(stack, 8u * 1024u * 1024u);
  EXPECT_STREQ(name, "gen-context");
}

// Suites whose names end in DeathTest are run first by GoogleTest, before other tests have started
// threads that a fork would not carry over.
TEST(LifecycleDeathTest, FatalPrintsOneLineAndExits101) {
  EXPECT_EXIT(fatal("something broke"), testing::ExitedWithCode(101), "^ostrane: something broke\n$");
  // An exception must be caught on the new thread and turned into the fatal exit. If it left the
  // thread's function, the process would be aborted by a signal and not exit with 101.
  EXPECT_EXIT(run_on_large_stack("gen-context", [] { throw std::runtime_error("boom"); }),
              testing::ExitedWithCode(101), "panicked while creating the generated application context: boom");
}

// --- The desktop portal's colour scheme, over a private session bus ----------------------------

namespace {

// Plays the portal's Settings interface: Read answers `value`; raise() sends SettingChanged.
class FakePortal {
 public:
  // Opens a private connection, so it is not shared with the one the code under test uses in the
  // same process, and it may be closed here. If a step fails, ready() stays false and no thread
  // starts.
  explicit FakePortal(const std::string& address) {
    DBusError err;
    dbus_error_init(&err);
    conn_ = dbus_connection_open_private(address.c_str(), &err);
    if (!conn_ || !dbus_bus_register(conn_, &err) ||
        dbus_bus_request_name(conn_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err) !=
            DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      dbus_error_free(&err);
      return;
    }
    // Set before the thread starts and not changed after, so it needs no atomic.
    ready_ = true;
    thread_ = std::thread([this] { serve(); });
  }
  ~FakePortal() {
    // The thread uses the connection, so it is stopped and joined first. A private connection has
    // to be closed before its last reference is dropped.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (conn_) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
    }
  }
  bool ready() const { return ready_; }
  void set(std::uint32_t v) { value_ = v; }
  // Only leaves a flag; the serving thread sends the signal, so messages are sent from one thread.
  // Two calls before it looks are merged into one signal.
  void raise() { raise_ = true; }

 private:
  // The portal's Read wraps its answer in two variants, while SettingChanged carries one; twice
  // selects between them. The inner container must be closed before the outer.
  static void append_uint_variant(DBusMessageIter* it, std::uint32_t v, bool twice) {
    DBusMessageIter outer, inner;
    dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, twice ? "v" : "u", &outer);
    if (twice) {
      dbus_message_iter_open_container(&outer, DBUS_TYPE_VARIANT, "u", &inner);
      dbus_message_iter_append_basic(&inner, DBUS_TYPE_UINT32, &v);
      dbus_message_iter_close_container(&outer, &inner);
    } else {
      dbus_message_iter_append_basic(&outer, DBUS_TYPE_UINT32, &v);
    }
    dbus_message_iter_close_container(it, &outer);
  }
  void serve() {
    // Waits at most 20 ms for traffic, so a stop or a raise is noticed about that soon; a lost
    // connection ends the loop as well.
    while (!stop_ && dbus_connection_read_write(conn_, 20)) {
      while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.portal.Settings", "Read")) {
          DBusMessage* reply = dbus_message_new_method_return(m);
          DBusMessageIter it;
          dbus_message_iter_init_append(reply, &it);
          append_uint_variant(&it, value_, true);
          dbus_connection_send(conn_, reply, nullptr);
          // Sending takes its own reference, so ours is released here.
          dbus_message_unref(reply);
        }
        dbus_message_unref(m);
      }
      // exchange reads and clears the flag in one step, so each raise seen sends one signal and a
      // later one is not lost.
      if (raise_.exchange(false)) {
        DBusMessage* sig = dbus_message_new_signal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                   "SettingChanged");
        // The append call takes the address of a string pointer, so the texts need variables of
        // their own.
        const char* ns = "org.freedesktop.appearance";
        const char* key = "color-scheme";
        const char* other = "accent-color";
        // An unrelated key first: it must not be taken for the colour scheme.
        DBusMessage* noise = dbus_message_copy(sig);
        DBusMessageIter it;
        dbus_message_iter_init_append(noise, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &other);
        // The unrelated setting carries 1, the value for dark, so a follower that ignored the key
        // would report dark at the wrong time.
        append_uint_variant(&it, 1, false);
        dbus_connection_send(conn_, noise, nullptr);
        dbus_message_unref(noise);
        dbus_message_iter_init_append(sig, &it);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &ns);
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &key);
        append_uint_variant(&it, value_, false);
        dbus_connection_send(conn_, sig, nullptr);
        dbus_message_unref(sig);
        // Pushes the queued messages out now instead of leaving them for the next pass.
        dbus_connection_flush(conn_);
      }
    }
  }
  DBusConnection* conn_ = nullptr;
  bool ready_ = false;
  // Written by the test's thread and read by the serving one, as is the value below.
  std::atomic<bool> stop_{false}, raise_{false};
  std::atomic<std::uint32_t> value_{1};
  std::thread thread_;
};

}  // namespace

TEST(ColorScheme, FollowsThePortalAndItsChanges) {
  if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) GTEST_SKIP() << "dbus-daemon is not installed";
  // The daemon goes into the background once it has printed its address and then its process id,
  // so the reads and pclose do not wait for the whole session.
  FILE* p = popen("dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1", "r");
  ASSERT_NE(p, nullptr);
  char line[512] = {};
  std::string address, pid_text;
  if (fgets(line, sizeof line, p)) address = line;
  if (fgets(line, sizeof line, p)) pid_text = line;
  pclose(p);
  while (!address.empty() && address.back() == '\n') address.pop_back();
  pid_t pid = static_cast<pid_t>(std::atol(pid_text.c_str()));
  ASSERT_FALSE(address.empty());
  // Guards the kill below: a text that is no number gives 0, and kill with 0 signals the test's
  // own process group.
  ASSERT_GT(pid, 0);
  // Declared before the portal and therefore destroyed after it, so the portal leaves the bus
  // while the daemon still runs. It also ends the daemon when an assertion returns early.
  struct Stop {
    pid_t pid;
    ~Stop() { ::kill(pid, SIGTERM); }
  } stop{pid};

  FakePortal portal(address);
  ASSERT_TRUE(portal.ready());
  // The value has to be in place before the follower starts, since its first report comes from
  // Read.
  portal.set(1);
  std::mutex mu;
  std::vector<bool> seen;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // The callback can come on another thread, so the list is touched under the lock.
  follow_color_scheme([&](bool dark) {
    std::lock_guard<std::mutex> lock(mu);
    seen.push_back(dark);
  });
  // Polls for up to 500 x 10 ms = 5 seconds. The lock is let go before each sleep, or the callback
  // could not add its value.
  auto wait_for = [&](std::size_t n) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard<std::mutex> lock(mu);
        if (seen.size() >= n) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  ASSERT_TRUE(wait_for(1)) << "the current setting is read at start";
  // The value is set before the signal is asked for, because the signal carries whatever value is
  // current when it is sent.
  portal.set(2);
  portal.raise();
  ASSERT_TRUE(wait_for(2)) << "a change is followed";
  // Gives a surplus report time to arrive, so that the comparison of the whole list would catch
  // it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::lock_guard<std::mutex> lock(mu);
  // true is the first reading of 1 and false the change to 2; nothing may stand for the unrelated
  // key.
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(AppAssets, TheBuiltTableServesItsPagesAndFaces) {
  const AssetTable& t = app_assets();
  ASSERT_NE(find_asset(t, "/index.html"), nullptr) << "the table always has an index page";
  for (std::size_t i = 0; i < t.count; ++i) {
    // Each entry is unpacked and measured against its recorded size, so a damaged entry shows here
    // and not when a page asks for it.
    auto body = decompress_asset(t, t.entries[i]);
    ASSERT_TRUE(body.ok()) << t.entries[i].path;
    EXPECT_EQ(body->size(), t.entries[i].size) << t.entries[i].path;
  }
  // The built front end carries the four faces of the installed font unchanged.
  for (const char* face : {"CharisSIL-Regular.ttf", "CharisSIL-Italic.ttf", "CharisSIL-Bold.ttf", "CharisSIL-BoldItalic.ttf"}) {
    const AssetEntry* e = find_asset(t, std::string("/fonts/") + face);
    // Asserted because the pointer is dereferenced below.
    ASSERT_NE(e, nullptr) << face << " is not in the table: was the front end built before the shell?";
    fs::path system = fs::path("/usr/share/fonts/truetype/charis") / face;
    ASSERT_TRUE(fs::exists(system)) << system << " is missing: fonts-sil-charis is in the install list";
    // The result is used without a check of its own, as the loop above has unpacked every entry
    // once.
    EXPECT_TRUE(*decompress_asset(t, *e) == slurp(system)) << face << " differs from fonts-sil-charis";
  }
}

TEST(Manifest, MainWindowEntryAndFolders) {
  auto main = configured_window("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "Ostrane Bible App");
  EXPECT_EQ(main->width, 1024);
  EXPECT_EQ(main->height, 768);
  // Just the main window is configured here; the labels of the other windows must give no value.
  EXPECT_FALSE(configured_window("topics").has_value());
  EXPECT_FALSE(configured_window("refusal").has_value());

  auto resources = resource_dir();
  ASSERT_TRUE(resources.ok());
  // The resource folder is the one the running program lies in, so this test's own executable must
  // be found there.
  EXPECT_TRUE(fs::exists(*resources / "platform_units_test"));

  // GLib reads XDG_DATA_HOME once per process; each test runs in a process of its own.
  ::setenv("XDG_DATA_HOME", "/srv/reader/.data", 1);
  auto data = app_data_dir();
  ASSERT_TRUE(data.ok());
  // The data folder is XDG_DATA_HOME with the application id below it.
  EXPECT_EQ(*data, fs::path("/srv/reader/.data") / std::string(kApplicationId));
}
