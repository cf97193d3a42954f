// The menu bar as built from the item table, click routing and the enabling rule.
#include <gtest/gtest.h>

#include <set>

#include "menu/menu_model.hpp"

using namespace ostrane;
using platform::MenuEntry;

namespace {

// One line per submenu: "Title: a, b | c" with "|" for a separator and "(accel)" after a label.
std::vector<std::string> render(const std::vector<platform::Submenu>& bar) {
  std::vector<std::string> out;
  for (const auto& sub : bar) {
    std::string line = sub.title + ":";
    bool first = true;
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::Separator) {
        line += " |";
        first = true;
        continue;
      }
      line += first ? " " : ", ";
      first = false;
      line += e.label;
      if (!e.accelerator.empty()) line += " (" + e.accelerator + ")";
      if (e.kind == MenuEntry::Kind::Standard) line += "*";
    }
    out.push_back(line);
  }
  return out;
}

TEST(MenuModel, TheBarAsBuilt) {
  const std::vector<std::string> expected = {
      "File: New Window with Passage | Export Notes\u2026, Import Notes\u2026, Export as Markdown\u2026 | Print\u2026 "
      "| Preferences | Exit*",
      "Edit: Undo (CmdOrCtrl+Z), Redo* | Cut*, Copy*, Paste*, Select All* | Copy with Reference | Search\u2026",
      "View: Reader, Topics, Notes, Search Results | Study / Read, Focus, Outline, Notes Margin | Larger, Smaller, "
      "Actual Size | Light / Dark",
      "Bible: Go to\u2026, Books && Chapters\u2026 | Next Chapter, Previous Chapter, Next Book, Previous Book, Page "
      "Forward, Page Back | Continue Reading, Back, Forward | Highlight, Note | Verse Details | Bookmarks, Highlights",
      "Help: Ostrane Bible Help, Take the Tour, Keyboard Shortcuts | About Ostrane Bible",
  };
  EXPECT_EQ(render(menu::build()), expected);
}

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
  EXPECT_TRUE(menu::is_item_id("verse.share"));
  EXPECT_FALSE(menu::is_item_id("edit.redo"));
  EXPECT_FALSE(menu::is_item_id("Edit.undo"));
}

TEST(MenuModel, MenuTextDoublesEveryAmpersand) {
  EXPECT_EQ(menu::menu_text("Books & Chapters\u2026"), "Books && Chapters\u2026");
  EXPECT_EQ(menu::menu_text("&&&"), "&&&&&&");
  EXPECT_EQ(menu::menu_text("plain_text"), "plain_text");
  EXPECT_EQ(menu::menu_text(""), "");
}

TEST(MenuRouting, FocusedLabelAndIdGiveTheTarget) {
  struct Case {
    std::optional<std::string> focused;
    std::string id;
    std::optional<std::string> target;
  };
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

TEST(MenuEnabling, UndoIsNeverDisabledAndAbsentIdsKeepTheirState) {
  const std::map<std::string, bool> map = {{"edit.undo", false}, {"annotate.highlight", false}, {"app.print", true}};
  EXPECT_EQ(menu::enabled_for("edit.undo", map), std::nullopt);
  EXPECT_EQ(menu::enabled_for("annotate.highlight", map), false);
  EXPECT_EQ(menu::enabled_for("app.print", map), true);
  EXPECT_EQ(menu::enabled_for("annotate.note", map), std::nullopt);
  EXPECT_EQ(menu::enabled_for("annotate.highlight", {}), std::nullopt);
}

TEST(MenuShortcuts, TheLatestMapReplacesTheEarlier) {
  menu::set_shortcut_overrides({{"bible.goTo", "mod+g"}, {"app.print", "mod+p"}});
  menu::set_shortcut_overrides({{"bible.goTo", "mod+shift+g"}});
  EXPECT_EQ(menu::shortcut_overrides(), (std::map<std::string, std::string>{{"bible.goTo", "mod+shift+g"}}));
  menu::set_shortcut_overrides({});
  EXPECT_TRUE(menu::shortcut_overrides().empty());
}

}  // namespace
