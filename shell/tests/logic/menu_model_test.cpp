// The menu bar as built from the item table, click routing and the enabling rule.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "menu/menu_model.hpp"

using namespace ostrane;
using platform::MenuEntry;

namespace {

// One line per submenu: "Title: a, b | c" with "|" for a separator and "(accel)" after a label.
std::vector<std::string> render(const std::vector<platform::Submenu>& bar) {
  // Renders each submenu to one line, so a wrong order, a stray separator or a changed label shows
  // up as a readable text difference.
  std::vector<std::string> out;
  for (const auto& sub : bar) {
    std::string line = sub.title + ":";
    bool first = true;
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::Separator) {
        // A separator resets the flag, so the label after it follows a space and not a comma:
        // "Print, separator, Exit" reads "Print | Exit".
        line += " |";
        first = true;
        continue;
      }
      line += first ? " " : ", ";
      first = false;
      line += e.label;
      // A live accelerator would appear as "(live ...)". The expected bar holds no such text, so
      // an entry that gained one fails the comparison.
      if (!e.accelerator.empty()) line += " (live " + e.accelerator + ")";
      if (!e.accel_label.empty()) line += " [" + e.accel_label + "]";
      // The star marks entries of the Standard kind, such as Redo and Cut. They are not counted as
      // items in the id test below.
      if (e.kind == MenuEntry::Kind::Standard) line += "*";
    }
    out.push_back(line);
  }
  return out;
}

TEST(MenuModel, TheBarAsBuilt) {
  // Every item shows the binding in force as a label; none is a live accelerator.
  const std::vector<std::string> expected = {
      "File: New Window with Passage [CmdOrCtrl+Shift+n] | Export Notes\u2026, Import Notes\u2026, Export as "
      "Markdown\u2026 | Print\u2026 [CmdOrCtrl+p] | Preferences [CmdOrCtrl+comma] | Exit*",
      "Edit: Undo [CmdOrCtrl+z], Redo* | Cut*, Copy*, Paste*, Select All* | Copy with Reference [CmdOrCtrl+Shift+c] | "
      "Search\u2026 [CmdOrCtrl+f]",
      "View: Reader [CmdOrCtrl+1], Topics [CmdOrCtrl+2], Notes [CmdOrCtrl+3], Search Results | Study / Read "
      "[CmdOrCtrl+Shift+r], Focus [CmdOrCtrl+Shift+f], Outline [CmdOrCtrl+backslash], Notes Margin [CmdOrCtrl+bar] | "
      "Larger [CmdOrCtrl+equal], Smaller [CmdOrCtrl+minus], Actual Size [CmdOrCtrl+0] | Light / Dark "
      "[CmdOrCtrl+Shift+l]",
      "Bible: Go to\u2026 [CmdOrCtrl+g], Books && Chapters\u2026 [CmdOrCtrl+b] | Next Chapter [Right], Previous Chapter "
      "[Left], Next Book [Shift+Right], Previous Book [Shift+Left], Page Forward [space], Page Back [Shift+space] | "
      "Continue Reading, Back [CmdOrCtrl+bracketleft], Forward [CmdOrCtrl+bracketright] | Highlight [h], Note [n] | "
      "Verse Details [Return] | Bookmarks [CmdOrCtrl+Shift+d], Highlights [CmdOrCtrl+Shift+h]",
      "Help: Ostrane Bible Help [F1], Take the Tour, Keyboard Shortcuts | About Ostrane Bible",
  };
  // Compares the whole bar at once, so adding, moving or renaming an entry means editing the
  // expected text here and the count of 41 in the next test.
  EXPECT_EQ(render(menu::build()), expected);
}

// Counts the entries and collects their ids in a set. Both numbers must be 41: a repeated id would
// leave the count at 41 but shrink the set to 40.
TEST(MenuModel, ItemIdsAreTheTableWithoutShareEachOnce) {
  std::set<std::string> ids;
  std::size_t items = 0;
  for (const auto& sub : menu::build())
    for (const auto& e : sub.entries)
      if (e.kind == MenuEntry::Kind::Item) {
        ++items;
        ids.insert(e.id);
        EXPECT_TRUE(menu::is_item_id(e.id)) << e.id;
      }
  EXPECT_EQ(items, 41u);
  EXPECT_EQ(ids.size(), 41u);
  EXPECT_EQ(ids.count("verse.share"), 0u);
  // The id is still recognised although the bar has no entry for it, so is_item_id accepts more
  // than what build() shows.
  EXPECT_TRUE(menu::is_item_id("verse.share"));
  // Redo is in the bar as a Standard entry, which has no item id of its own. The next check shows
  // that ids are matched with case.
  EXPECT_FALSE(menu::is_item_id("edit.redo"));
  EXPECT_FALSE(menu::is_item_id("Edit.undo"));
}

// Each ampersand is doubled on its own, without looking for pairs already there: three become six.
// Text must therefore pass through once only, as a second pass would double it again.
TEST(MenuModel, MenuTextDoublesEveryAmpersand) {
  EXPECT_EQ(menu::menu_text("Books & Chapters\u2026"), "Books && Chapters\u2026");
  EXPECT_EQ(menu::menu_text("&&&"), "&&&&&&");
  EXPECT_EQ(menu::menu_text("plain_text"), "plain_text");
  EXPECT_EQ(menu::menu_text(""), "");
}

// Undo and highlight go to the focused window when it is a topics or passage window. The
// navigation and app ids go to main whatever has the focus, and so does undo from the refusal
// window.
TEST(MenuRouting, FocusedLabelAndIdGiveTheTarget) {
  struct Case {
    std::optional<std::string> focused;
    std::string id;
    std::optional<std::string> target;
  };
  // No focus counts as main. A label that merely resembles a passage window, such as "passag-x",
  // also falls back to main. An id that is not an item, such as "edit.copy" or the empty one, has
  // no target at all.
  const std::vector<Case> cases = {
      {std::nullopt, "bible.nextChapter", "main"},
      {"main", "bible.nextChapter", "main"},
      {"topics", "edit.undo", "topics"},
      {"topics", "bible.nextChapter", "main"},
      {"topics", "view.topics", "main"},
      {"passage-john-3-16", "edit.undo", "passage-john-3-16"},
      {"passage-john-3-16", "annotate.highlight", "passage-john-3-16"},
      {"passage", "view.reader", "main"},
      {"refusal", "app.about", "main"},
      {"refusal", "edit.undo", "main"},
      {"somewhere", "app.help", "main"},
      {"passag-x", "app.help", "main"},
      {"main", "edit.copy", std::nullopt},
      {std::nullopt, "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(menu::target_for(c.id, c.focused), c.target) << c.focused.value_or("(none)") << " " << c.id;
}

// An empty result means "leave the entry as it is". Undo gives that even when the map says false,
// so no map can grey it out; the other ids follow the map when they are in it.
TEST(MenuEnabling, UndoIsNeverDisabledAndAbsentIdsKeepTheirState) {
  const std::map<std::string, bool> map = {{"edit.undo", false}, {"annotate.highlight", false}, {"app.print", true}};
  EXPECT_EQ(menu::enabled_for("edit.undo", map), std::nullopt);
  EXPECT_EQ(menu::enabled_for("annotate.highlight", map), false);
  EXPECT_EQ(menu::enabled_for("app.print", map), true);
  EXPECT_EQ(menu::enabled_for("annotate.note", map), std::nullopt);
  EXPECT_EQ(menu::enabled_for("annotate.highlight", {}), std::nullopt);
}

TEST(MenuShortcuts, BindingsReadAsAcceleratorText) {
  // The modifier "mod" becomes CmdOrCtrl, single letters are lowered and brackets get key names.
  // In "mod++" the last plus is the key itself. An unknown modifier or a missing key gives no text
  // instead of a partial one.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"mod+G", "CmdOrCtrl+g"},       {"mod+Shift+R", "CmdOrCtrl+Shift+r"}, {"ArrowRight", "Right"},
      {"Shift+Space", "Shift+space"}, {"mod+[", "CmdOrCtrl+bracketleft"}, {"mod++", "CmdOrCtrl++"},
      {"ctrl+alt+b", "Ctrl+Alt+b"},   {"F1", "F1"},                         {"", std::nullopt},
      {"hyper+k", std::nullopt},      {"mod+", std::nullopt},
  };
  for (const auto& [binding, text] : cases) EXPECT_EQ(menu::accelerator_text(binding), text) << binding;
}

TEST(MenuShortcuts, TheUsersBindingReplacesTheDefaultLabelAndAnEmptyOneRemovesIt) {
  // One override changes a binding and the other empties it; app.print is left out to show that
  // its default stays.
  menu::set_shortcut_overrides({{"bible.goTo", "mod+Y"}, {"edit.undo", ""}});
  auto labels = menu::accelerator_labels();
  EXPECT_EQ(labels["bible.goTo"], "CmdOrCtrl+y");
  EXPECT_EQ(labels["edit.undo"], "");
  EXPECT_EQ(labels["app.print"], "CmdOrCtrl+p");
  // The overrides outlive the test that set them, so they are cleared here. Otherwise later tests
  // in the same process would read changed labels.
  menu::set_shortcut_overrides({});
  EXPECT_EQ(menu::accelerator_labels()["edit.undo"], "CmdOrCtrl+z");
}

TEST(MenuShortcuts, TheLatestMapReplacesTheEarlier) {
  menu::set_shortcut_overrides({{"bible.goTo", "mod+g"}, {"app.print", "mod+p"}});
  menu::set_shortcut_overrides({{"bible.goTo", "mod+shift+g"}});
  // The second map is not merged into the first: app.print is gone. The text is kept as it was
  // given, with a small "shift", and not in accelerator form.
  EXPECT_EQ(menu::shortcut_overrides(), (std::map<std::string, std::string>{{"bible.goTo", "mod+shift+g"}}));
  menu::set_shortcut_overrides({});
  EXPECT_TRUE(menu::shortcut_overrides().empty());
}

}  // namespace
