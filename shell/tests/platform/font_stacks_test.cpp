// The font stacks cut down to this machine's families: the list rules, fontconfig's answers in a
// scratch font folder, and, in a real web view over the same folder, the same faces for every
// script whether the page has the listed stacks or the cut ones. The run is told by
// OSTRANE_FONT_EXTRAS whether the folder also holds Cantarell and the Noto faces.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/page_probe.hpp"
#include "json/json.hpp"
#include "platform/font_stacks.hpp"
#include "platform/json_text.hpp"

namespace fs = std::filesystem;
using namespace ostrane::platform;

namespace {

// Filled by make_scratch_fonts before the tests run and removed by main after them, so the tests
// share one folder.
fs::path g_scratch;
// Several expected values hang on this flag: with the extra faces linked, more families are usable
// and the resolved stacks are longer.
bool g_extras = false;
bool g_display = false;

// Links every regular file under from whose name starts with one of the prefixes, flat into to. A
// folder that cannot be opened sets ec and links nothing. A name linked twice makes create_symlink
// throw, so the prefixes must not overlap and to must start empty.
void link_fonts(const fs::path& from, const fs::path& to, const std::vector<std::string>& prefixes) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string name = it->path().filename().string();
    for (const auto& p : prefixes)
      if (name.rfind(p, 0) == 0) fs::create_symlink(it->path(), to / name);
  }
}

// A font folder of its own with this machine's rules, two made-up aliases, and only the faces
// named here; FONTCONFIG_FILE points at it before anything reads fontconfig.
void make_scratch_fonts(const char* extras) {
  // The process id keeps runs at the same time out of each other's folder; the removal that
  // follows clears what an earlier process with the same id may have left, whose links would
  // collide with the new ones.
  g_scratch = fs::temp_directory_path() / ("ostrane-font-stacks-" + std::to_string(::getpid()));
  fs::remove_all(g_scratch);
  fs::create_directories(g_scratch / "fonts");
  link_fonts("/usr/share/fonts/truetype/dejavu", g_scratch / "fonts", {"DejaVu"});
  link_fonts("/usr/share/fonts/truetype/charis", g_scratch / "fonts", {"CharisSIL"});
  // An unset variable and an empty one both mean no extra faces.
  if (extras && *extras) {
    g_extras = true;
    // The hyphen that ends each Noto prefix keeps "NotoSans-" from taking the faces of other
    // scripts or the CJK ones, which the tests expect to be absent.
    link_fonts(extras, g_scratch / "fonts",
               {"Cantarell", "NotoSans-", "NotoSansArabic-", "NotoSansHebrew-", "NotoSansThai-", "NotoSansDevanagari-"});
  }
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the variable names it. The cache folder lies in the scratch folder too, which keeps the
  // user's own font cache out of the run.
  std::ofstream(g_scratch / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                           << "<fontconfig>\n  <dir>" << (g_scratch / "fonts").string() << "</dir>\n"
                                           << "  <cachedir>" << (g_scratch / "cache").string() << "</cachedir>\n"
                                           << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                                           << "  <alias binding=\"same\"><family>Ostrane Stand-In</family>"
                                              "<accept><family>DejaVu Serif</family></accept></alias>\n"
                                           << "  <alias><family>Ostrane Preferred</family>"
                                              "<prefer><family>DejaVu Serif</family></prefer></alias>\n"
                                           << "  <alias><family>Ostrane Default</family>"
                                              "<default><family>DejaVu Serif</family></default></alias>\n"
                                           << "</fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", (g_scratch / "fonts.conf").c_str(), 1);
}

std::string stack_of(const std::vector<FontStack>& stacks, std::string_view property) {
  for (const auto& s : stacks)
    if (s.property == property) return s.list;
  // No expected stack has this text, so a property that is not found fails the comparison and
  // shows why.
  return "(none)";
}

// The rules are tried with predicates in place of fontconfig, so the outcome does not depend on
// the installed fonts.
TEST(FontStacks, ListRules) {
  const auto none = [](std::string_view) { return false; };
  // Accepts "Noto Sans" with one blank while the list writes three: the name is asked for with its
  // blanks collapsed, but the entry that is kept retains its own spacing.
  const auto dejavu = [](std::string_view f) { return f == "DejaVu Sans" || f == "Noto Sans"; };
  // Unquoted generics stay without being asked about, system-ui among them, while -apple-system is
  // treated as a family and dropped. A list without a generic gets none added, so "Roboto" alone
  // becomes empty.
  struct Case {
    const char* list;
    std::function<bool(std::string_view)> usable;
    const char* kept;
  } cases[] = {
      {"\"Space Grotesk\", system-ui, -apple-system, Roboto, sans-serif", none, "system-ui, sans-serif"},
      {"'DejaVu Sans', Cantarell,  Noto   Sans , serif", dejavu, "'DejaVu Sans', Noto   Sans, serif"},
      // A quoted generic is a family of that name, not the generic.
      {"\"serif\", ui-monospace, monospace", none, "ui-monospace, monospace"},
      // Commas and quotes inside a quoted name do not split it.
      {"\"Odd, \\\"Name\\\"\", DejaVu Sans", [](std::string_view f) { return f == "Odd, \"Name\""; },
       "\"Odd, \\\"Name\\\"\""},
      {"", none, ""},
      {"Roboto", none, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_usable_families(c.list, c.usable), c.kept) << c.list;
  // Blanks around an entry go, the quotes stay on it, and the comma inside 'b, c' does not split
  // it.
  EXPECT_EQ(split_font_list(" a , 'b, c' ,\"d\" "), (std::vector<std::string>{"a", "'b, c'", "\"d\""}));
}

TEST(FontStacks, ThePagesStacksAreReadFromItsSheets) {
  std::map<std::string, std::string> by_property;
  for (const auto& s : page_font_stacks()) by_property[s.property] = s.list;
  // The presence check matters for the comparison below: operator[] makes an empty entry for an
  // unknown property, and two absent stacks would compare equal.
  for (const char* p : {"--zvo-font-display", "--zvo-font-body", "--zvo-font-mono", "--zvo-ostrane-scripture-font",
                        "--qw-scripture-font", "--qw-refusal-font"})
    EXPECT_TRUE(by_property.count(p)) << p;
  EXPECT_EQ(by_property["--qw-scripture-font"], by_property["--zvo-ostrane-scripture-font"]);
  EXPECT_EQ(page_served_families(), std::vector<std::string>{"Charis SIL"});
}

// Fontconfig offers a nearest face for nearly any name, so a match alone does not show that a
// family can be used. The table holds the difference: names match without regard to case, and a
// family with no face in the folder is refused unless an alias firmly stands in for it.
TEST(FontStacks, FontconfigAnswersForTheScratchFolder) {
  struct Case {
    const char* family;
    bool usable;
  } cases[] = {
      {"DejaVu Sans", true},     {"dejavu sans", true},    {"Charis SIL", true},
      {"Space Grotesk", false},  {"Segoe UI", false},      {"Times New Roman", false},
      {"-apple-system", false},  {"Cantarell", g_extras},  {"Noto Sans", g_extras},
      {"Noto Sans Thai", g_extras}, {"Noto Sans CJK SC", false},
      // A strong alias stands in for the family, and so does a family preferred before it; a
      // weak default after it is only the configuration's last resort.
      {"Ostrane Stand-In", true}, {"Ostrane Preferred", true}, {"Ostrane Default", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fontconfig_can_use(c.family), c.usable) << c.family;
}

TEST(FontStacks, ResolvedStacksKeepTheListedOrder) {
  const auto& resolved = resolved_font_stacks();
  const std::string body = stack_of(resolved, "--zvo-font-body");
  // The expected lists differ in the families whose faces were linked; the generics at both ends
  // stay in either run.
  if (g_extras) {
    EXPECT_EQ(body, "system-ui, Cantarell, \"Noto Sans Arabic\", \"Noto Sans Hebrew\", \"Noto Sans Thai\", "
                    "\"Noto Sans Devanagari\", \"Noto Sans\", sans-serif");
  } else {
    EXPECT_EQ(body, "system-ui, sans-serif");
  }
  EXPECT_EQ(stack_of(resolved, "--zvo-ostrane-scripture-font"), "\"Charis SIL\", serif");
  // rfind from position 0 is a starts-with test; what follows the second entry is left open.
  EXPECT_EQ(stack_of(resolved, "--zvo-font-mono").rfind("ui-monospace, \"DejaVu Sans Mono\", ", 0), 0u);
}

// ---- The same faces in a real web view ---------------------------------------------------------

const char* const kSamples[] = {
    "Hamburgefonstiv 0123 \u201cquoted\u201d \u2014 \u2026 \u2191 \u25b8 \u2022",
    "\u1f18\u03bd \u1f00\u03c1\u03c7\u1fc7 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2",
    "\u0412 \u043d\u0430\u0447\u0430\u043b\u0435 \u0431\u044b\u043b\u043e \u0421\u043b\u043e\u0432\u043e",
    "\u05d1\u05bc\u05b0\u05e8\u05b5\u05d0\u05e9\u05c1\u05b4\u05d9\u05ea \u05d1\u05bc\u05b8\u05e8\u05b8\u05d0",
    "\u0641\u064a \u0627\u0644\u0628\u062f\u0621 \u0643\u0627\u0646 \u0627\u0644\u0643\u0644\u0645\u0629",
    "\u0e43\u0e19\u0e1b\u0e10\u0e21\u0e01\u0e32\u0e25",
    "\u0906\u0926\u093f \u092e\u0947\u0902 \u0935\u091a\u0928 \u0925\u093e",
    "\u592a\u521d\u6709\u9053",
};

// Every sample in every stack, listed and cut, regular, bold and italic; the page answers each
// box's width and height.
std::string measuring_page(const std::vector<FontStack>& listed, const std::vector<FontStack>& cut) {
  // Keys read property|sample|style|variant, with 0 for the listed stack and 1 for the cut one.
  // The variant comes last so that the test finds a box's partner by changing the final character.
  std::string body;
  const char* styles[] = {"", "font-weight:700;", "font-style:italic;"};
  for (std::size_t s = 0; s < listed.size(); ++s)
    for (std::size_t t = 0; t < std::size(kSamples); ++t)
      for (std::size_t k = 0; k < std::size(styles); ++k)
        for (int variant = 0; variant < 2; ++variant) {
          // Stacks are paired by index, so both lists must have the same length and order; the
          // test asserts the length before it calls this.
          const std::string& list = (variant == 0 ? listed : cut)[s].list;
          std::string attr;
          // The list goes into a style attribute held in double quotes, so a quote in a family
          // name has to be written as an entity or it would end the attribute.
          for (char c : list) attr += c == '"' ? std::string("&quot;") : std::string(1, c);
          // The text sits in an inline span, whose box is as wide as its glyphs, so another face
          // shows as another width.
          body += "<p><span data-key=\"" + listed[s].property + "|" + std::to_string(t) + "|" + std::to_string(k) +
                  "|" + std::to_string(variant) + "\" style=\"font-size:20px;" + styles[k] + "font-family:" + attr +
                  "\">" + kSamples[t] + "</span></p>\n";
        }
  // The made-up aliases against the faces they stand for.
  body += "<p><span data-key=\"alias|strong\" style=\"font-family:'Ostrane Stand-In', monospace\">Hamburgefonstiv</span>"
          "<span data-key=\"alias|serif\" style=\"font-family:'DejaVu Serif', monospace\">Hamburgefonstiv</span>"
          "<span data-key=\"alias|preferred\" style=\"font-family:'Ostrane Preferred', monospace\">Hamburgefonstiv</span>"
          "<span data-key=\"alias|default\" style=\"font-family:'Ostrane Default', monospace\">Hamburgefonstiv</span>"
          // A name nothing knows, so the size is the one a named family gets, not monospace's own.
          "<span data-key=\"alias|mono\" style=\"font-family:'Ostrane Nowhere', monospace\">Hamburgefonstiv</span></p>\n";
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

TEST(FontStacks, TheWebViewShowsTheSameFacesWithTheCutStacks) {
  // Without a display no web view can be made; main has already failed the run if a display was
  // promised.
  if (!g_display) GTEST_SKIP() << "no display";
  const auto& cut = resolved_font_stacks();
  const auto& listed = page_font_stacks();
  // An assertion and not an expectation, because measuring_page indexes both lists by the same
  // number.
  ASSERT_EQ(cut.size(), listed.size());
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  bool loaded = false;
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast. It
  // can capture nothing, so the flag travels as the user data.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer d) {
                     if (ev == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(d) = true;
                   }),
                   &loaded);
  const std::string html = measuring_page(listed, cut);
  webkit_web_view_load_html(view, html.c_str(), "about:blank");
  // The load is reported through the main loop, which has to be run here for the handler to be
  // called.
  ASSERT_TRUE(ostrane::test::pump_until([&] { return loaded; }, 60000));
  // Waits until the page's fonts are ready before it measures, or boxes could be taken with a face
  // that is still to be replaced.
  const std::string answer = ostrane::test::run_js(
      view,
      "await document.fonts.ready; const out = {};"
      "for (const e of document.querySelectorAll('[data-key]')) { const r = e.getBoundingClientRect();"
      "  out[e.dataset.key] = [r.width, r.height]; } return out;",
      60000);
  auto parsed = ostrane::json::parse(answer);
  ASSERT_TRUE(parsed && parsed->is_object()) << answer;
  std::map<std::string, std::string> box;
  // Width and height are kept as their JSON text, so the comparison is exact, with no tolerance.
  for (auto& [k, v] : parsed->as_object()) box[k] = ostrane::json::to_string(v);
  std::size_t compared = 0;
  for (const auto& [key, size] : box) {
    // Starts from the listed variant of each pair; the alias keys end in a word and are passed
    // over.
    if (key.size() < 2 || key.compare(key.size() - 2, 2, "|0") != 0) continue;
    const std::string other = key.substr(0, key.size() - 1) + "1";
    // Checked first because box[other] would add an empty entry for an absent key.
    ASSERT_TRUE(box.count(other)) << other;
    EXPECT_EQ(size, box[other]) << key << " listed " << size << ", cut " << box[other];
    ++compared;
  }
  // Shows that the loop did compare something: six stacks, for example, give 6 x 8 samples x 3
  // styles = 144 pairs. A property listed twice would share its keys and leave the count short.
  EXPECT_EQ(compared, listed.size() * std::size(kSamples) * 3);
  // The engine takes the aliases the resolver keeps and passes by the one it drops.
  EXPECT_EQ(box["alias|strong"], box["alias|serif"]);
  EXPECT_EQ(box["alias|preferred"], box["alias|serif"]);
  // The weak default is passed by, so the text falls through to monospace just as it does for an
  // unknown name.
  EXPECT_EQ(box["alias|default"], box["alias|mono"]);
  // Gives the equalities above their meaning: if the serif and the monospace text had the same
  // box, they would hold whichever face was used.
  EXPECT_NE(box["alias|serif"], box["alias|mono"]);
  gtk_widget_destroy(window);
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before gtk_init_check, since GTK may read the font configuration while it starts.
  make_scratch_fonts(std::getenv("OSTRANE_FONT_EXTRAS"));
  ::testing::InitGoogleTest(&argc, argv);
  // The check variant returns false without a display where gtk_init would end the program, so the
  // tests that need no display still run.
  g_display = gtk_init_check(nullptr, nullptr);
  // Turns a skipped web view test into a failed run where a display is supposed to exist.
  if (!g_display && std::getenv("OSTRANE_REQUIRE_DISPLAY")) {
    std::fprintf(stderr, "no display could be started, though one was promised\n");
    return 1;
  }
  // The result is held until the folder is gone; trouble with the removal goes into ec and does
  // not change it.
  const int status = RUN_ALL_TESTS();
  std::error_code ec;
  fs::remove_all(g_scratch, ec);
  return status;
}
