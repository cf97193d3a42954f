#include "menu/menu_model.hpp"

#include <algorithm>
#include <mutex>

namespace ostrane::menu {

using platform::MenuEntry;
using platform::StandardItem;

const std::array<std::string_view, 7> SECTION_TITLES = {"File", "Edit", "View", "Bible", "Window", "Help",
                                                        "Ostrane Bible App"};

const std::array<MenuItemSpec, 42> MENU_ITEMS = {{
    {"window.passage", "New Window with Passage", 2, 0, false, false},
    {"annotate.exportNotes", "Export Notes\u2026", 20, 0, true, false},
    {"annotate.importNotes", "Import Notes\u2026", 21, 0, false, false},
    {"annotate.exportMarkdown", "Export as Markdown\u2026", 22, 0, false, false},
    {"app.print", "Print\u2026", 30, 0, true, false},
    {"app.settings", "Settings\u2026", 90, 0, true, false},
    {"edit.undo", "Undo", 1, 1, false, false},
    {"verse.copyWithRef", "Copy with Reference", 10, 1, true, false},
    {"verse.share", "Share\u2026", 11, 1, false, false},
    {"search.open", "Search\u2026", 20, 1, true, false},
    {"view.reader", "Reader", 1, 2, false, false},
    {"view.topics", "Topics", 2, 2, false, false},
    {"view.notes", "Notes", 3, 2, false, false},
    {"view.search", "Search Results", 4, 2, false, false},
    {"view.presentation", "Study / Read", 10, 2, true, false},
    {"view.focus", "Focus", 11, 2, false, false},
    {"view.outline", "Outline", 12, 2, false, false},
    {"view.notesMargin", "Notes Margin", 13, 2, false, false},
    {"view.larger", "Larger", 20, 2, true, false},
    {"view.smaller", "Smaller", 21, 2, false, false},
    {"view.actualSize", "Actual Size", 22, 2, false, false},
    {"view.themeMode", "Light / Dark", 30, 2, true, false},
    {"bible.goTo", "Go to\u2026", 1, 3, false, false},
    {"bible.books", "Books & Chapters\u2026", 2, 3, false, false},
    {"bible.nextChapter", "Next Chapter", 10, 3, true, false},
    {"bible.prevChapter", "Previous Chapter", 11, 3, false, false},
    {"bible.nextBook", "Next Book", 12, 3, false, false},
    {"bible.prevBook", "Previous Book", 13, 3, false, false},
    {"bible.pageForward", "Page Forward", 14, 3, false, false},
    {"bible.pageBack", "Page Back", 15, 3, false, false},
    {"bible.continue", "Continue Reading", 20, 3, true, false},
    {"bible.back", "Back", 21, 3, false, false},
    {"bible.forward", "Forward", 22, 3, false, false},
    {"annotate.highlight", "Highlight", 30, 3, true, false},
    {"annotate.note", "Note", 31, 3, false, false},
    {"verse.details", "Verse Details", 40, 3, true, false},
    {"bookmark.list", "Bookmarks", 45, 3, true, false},
    {"highlight.list", "Highlights", 46, 3, false, false},
    {"app.help", "Ostrane Bible Help", 1, 5, false, false},
    {"app.tour", "Take the Tour", 2, 5, false, false},
    {"app.shortcuts", "Keyboard Shortcuts", 3, 5, false, false},
    {"app.about", "About Ostrane Bible", 10, 5, true, false},
}};

namespace {

constexpr std::uint8_t kLayoutOrder[] = {6, 0, 1, 2, 3, 4, 5};
constexpr std::uint8_t kFile = 0;
constexpr std::uint8_t kEdit = 1;
constexpr std::uint32_t kEditStandardsAfter = 5;

std::string_view shown_label(const MenuItemSpec& row) {
  return row.id == "app.settings" ? std::string_view("Preferences") : row.label;
}

MenuEntry item_of(const MenuItemSpec& row) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = std::string(row.id);
  e.label = menu_text(shown_label(row));
  if (row.id == "edit.undo") e.accelerator = "CmdOrCtrl+Z";
  return e;
}

MenuEntry separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  return e;
}

MenuEntry standard(StandardItem which, std::string label) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Standard;
  e.standard = which;
  e.label = std::move(label);
  return e;
}

bool holds_item(const std::vector<MenuEntry>& entries) { return !entries.empty(); }

std::mutex& overrides_lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<std::string, std::string>& overrides_map() {
  static auto* m = new std::map<std::string, std::string>;
  return *m;
}

}  // namespace

std::string menu_text(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (char c : label) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

std::vector<platform::Submenu> build() {
  std::vector<platform::Submenu> bar;
  for (std::uint8_t section : kLayoutOrder) {
    std::vector<const MenuItemSpec*> rows;
    for (const auto& row : MENU_ITEMS)
      if (row.section == section && !row.mac_only && row.id != "verse.share") rows.push_back(&row);
    std::stable_sort(rows.begin(), rows.end(), [](const MenuItemSpec* a, const MenuItemSpec* b) {
      if (a->order != b->order) return a->order < b->order;
      return a->id < b->id;
    });
    if (rows.empty()) continue;
    std::vector<MenuEntry> entries;
    if (section == kEdit) {
      for (const auto* row : rows)
        if (row->order < kEditStandardsAfter) entries.push_back(item_of(*row));
      entries.push_back(standard(StandardItem::Redo, "Redo"));
      entries.push_back(separator());
      entries.push_back(standard(StandardItem::Cut, "Cut"));
      entries.push_back(standard(StandardItem::Copy, "Copy"));
      entries.push_back(standard(StandardItem::Paste, "Paste"));
      entries.push_back(standard(StandardItem::SelectAll, "Select All"));
      for (const auto* row : rows) {
        if (row->order < kEditStandardsAfter) continue;
        if (row->separator_before) entries.push_back(separator());
        entries.push_back(item_of(*row));
      }
    } else {
      for (const auto* row : rows) {
        if (row->separator_before && holds_item(entries)) entries.push_back(separator());
        entries.push_back(item_of(*row));
      }
      if (section == kFile) {
        entries.push_back(separator());
        entries.push_back(standard(StandardItem::Quit, "Exit"));
      }
    }
    bar.push_back(platform::Submenu{std::string(SECTION_TITLES[section]), std::move(entries)});
  }
  return bar;
}

bool is_item_id(std::string_view id) {
  return std::any_of(MENU_ITEMS.begin(), MENU_ITEMS.end(), [&](const MenuItemSpec& r) { return r.id == id; });
}

std::optional<std::string> target_for(std::string_view id, const std::optional<std::string>& focused_label) {
  if (!is_item_id(id)) return std::nullopt;
  if (!focused_label) return std::string("main");
  if (id == "edit.undo" && *focused_label == "topics") return std::string("topics");
  if (focused_label->rfind("passage-", 0) == 0) return *focused_label;
  return std::string("main");
}

std::optional<bool> enabled_for(std::string_view id, const std::map<std::string, bool>& enabled) {
  if (id == "edit.undo" || enabled.empty()) return std::nullopt;
  auto it = enabled.find(std::string(id));
  if (it == enabled.end()) return std::nullopt;
  return it->second;
}

void set_shortcut_overrides(std::map<std::string, std::string> overrides) {
  std::lock_guard<std::mutex> g(overrides_lock());
  overrides_map() = std::move(overrides);
}

std::map<std::string, std::string> shortcut_overrides() {
  std::lock_guard<std::mutex> g(overrides_lock());
  return overrides_map();
}

}  // namespace ostrane::menu
