/*
 * Holds the table of menu commands and derives from it the bar, the key labels and the window a
 * click goes to. build filters and sorts the rows of each section and mixes in the standard items.
 * Labels come from the binding in force, which is the user's override if there is one and the
 * table's keys otherwise. The overrides are the only state that changes, and each access to them
 * takes the same lock. The rest is computed afresh from the table on each call.
 */
#include "menu/menu_model.hpp"

#include <algorithm>
#include <mutex>

namespace ostrane::menu {

using platform::MenuEntry;
using platform::StandardItem;

// The position of a title is the section number used by the table and by kLayoutOrder, so
// reordering this list moves items to other menus.
const std::array<std::string_view, 7> SECTION_TITLES = {"File", "Edit", "View", "Bible", "Window", "Help",
                                                        "Ostrane Bible App"};

// In each row the first number is the order within the menu and the second the section. The first
// flag asks for a separator before the item, the second leaves the item out of this bar. Gaps
// between the order numbers leave room for new rows.
const std::array<MenuItemSpec, 42> MENU_ITEMS = {{
    {"window.passage", "New Window with Passage", 2, 0, false, false, "mod+Shift+N"},
    {"annotate.exportNotes", "Export Notes\u2026", 20, 0, true, false, ""},
    {"annotate.importNotes", "Import Notes\u2026", 21, 0, false, false, ""},
    {"annotate.exportMarkdown", "Export as Markdown\u2026", 22, 0, false, false, ""},
    {"app.print", "Print\u2026", 30, 0, true, false, "mod+P"},
    {"app.settings", "Settings\u2026", 90, 0, true, false, "mod+,"},
    {"edit.undo", "Undo", 1, 1, false, false, "mod+Z"},
    {"verse.copyWithRef", "Copy with Reference", 10, 1, true, false, "mod+Shift+C"},
    {"verse.share", "Share\u2026", 11, 1, false, false, ""},
    {"search.open", "Search\u2026", 20, 1, true, false, "mod+F"},
    {"view.reader", "Reader", 1, 2, false, false, "mod+1"},
    {"view.topics", "Topics", 2, 2, false, false, "mod+2"},
    {"view.notes", "Notes", 3, 2, false, false, "mod+3"},
    {"view.search", "Search Results", 4, 2, false, false, ""},
    {"view.presentation", "Study / Read", 10, 2, true, false, "mod+Shift+R"},
    {"view.focus", "Focus", 11, 2, false, false, "mod+Shift+F"},
    {"view.outline", "Outline", 12, 2, false, false, "mod+\\"},
    {"view.notesMargin", "Notes Margin", 13, 2, false, false, "mod+|"},
    {"view.larger", "Larger", 20, 2, true, false, "mod+="},
    {"view.smaller", "Smaller", 21, 2, false, false, "mod+-"},
    {"view.actualSize", "Actual Size", 22, 2, false, false, "mod+0"},
    {"view.themeMode", "Light / Dark", 30, 2, true, false, "mod+Shift+L"},
    {"bible.goTo", "Go to\u2026", 1, 3, false, false, "mod+G"},
    {"bible.books", "Books & Chapters\u2026", 2, 3, false, false, "mod+B"},
    {"bible.nextChapter", "Next Chapter", 10, 3, true, false, "ArrowRight"},
    {"bible.prevChapter", "Previous Chapter", 11, 3, false, false, "ArrowLeft"},
    {"bible.nextBook", "Next Book", 12, 3, false, false, "Shift+ArrowRight"},
    {"bible.prevBook", "Previous Book", 13, 3, false, false, "Shift+ArrowLeft"},
    {"bible.pageForward", "Page Forward", 14, 3, false, false, "Space"},
    {"bible.pageBack", "Page Back", 15, 3, false, false, "Shift+Space"},
    {"bible.continue", "Continue Reading", 20, 3, true, false, ""},
    {"bible.back", "Back", 21, 3, false, false, "mod+["},
    {"bible.forward", "Forward", 22, 3, false, false, "mod+]"},
    {"annotate.highlight", "Highlight", 30, 3, true, false, "h"},
    {"annotate.note", "Note", 31, 3, false, false, "n"},
    {"verse.details", "Verse Details", 40, 3, true, false, "Enter"},
    {"bookmark.list", "Bookmarks", 45, 3, true, false, "mod+Shift+D"},
    {"highlight.list", "Highlights", 46, 3, false, false, "mod+Shift+H"},
    {"app.help", "Ostrane Bible Help", 1, 5, false, false, "F1"},
    {"app.tour", "Take the Tour", 2, 5, false, false, ""},
    {"app.shortcuts", "Keyboard Shortcuts", 3, 5, false, false, ""},
    {"app.about", "About Ostrane Bible", 10, 5, true, false, ""},
}};

namespace {

// Section 6 is laid out first, but neither it nor section 4 has rows, and build skips empty
// sections. The bar therefore reads File, Edit, View, Bible, Help.
constexpr std::uint8_t kLayoutOrder[] = {6, 0, 1, 2, 3, 4, 5};
constexpr std::uint8_t kFile = 0;
constexpr std::uint8_t kEdit = 1;
// Edit rows with an order below 5 go above the standard items, the others below them. Undo, with
// 1, stands above Redo; Copy with Reference, with 10, follows Select All.
constexpr std::uint32_t kEditStandardsAfter = 5;

// Only the shown text changes; the id stays "app.settings", so clicks and overrides still match.
std::string_view shown_label(const MenuItemSpec& row) {
  return row.id == "app.settings" ? std::string_view("Preferences") : row.label;
}

std::string binding_in_force(const MenuItemSpec& row);

MenuEntry item_of(const MenuItemSpec& row) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = std::string(row.id);
  e.label = menu_text(shown_label(row));
  // Shown beside the item only: the page handles its keys, so nothing fires twice.
  e.accel_label = accelerator_text(binding_in_force(row)).value_or("");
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

// Keeps a menu from opening with a separator when its first row asks for one.
bool holds_item(const std::vector<MenuEntry>& entries) { return !entries.empty(); }

// The mutex and the map are never deleted, so they stay valid even for a call made while the
// program's statics are being destroyed.
std::mutex& overrides_lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<std::string, std::string>& overrides_map() {
  static auto* m = new std::map<std::string, std::string>;
  return *m;
}

// Takes the lock itself, so a caller must not already hold it: the mutex is not recursive. The
// result is a copy and stays good after the lock is released. An override with empty text still
// wins over the table and leaves the item without a key label.
std::string binding_in_force(const MenuItemSpec& row) {
  std::lock_guard<std::mutex> g(overrides_lock());
  auto it = overrides_map().find(std::string(row.id));
  return it == overrides_map().end() ? std::string(row.keys) : it->second;
}

// The front end's key names that differ from the framework's accelerator text.
constexpr std::pair<std::string_view, std::string_view> kKeyNames[] = {
    {"arrowright", "Right"}, {"arrowleft", "Left"}, {"arrowup", "Up"},    {"arrowdown", "Down"},
    {"space", "space"},      {"enter", "Return"},   {"escape", "Escape"}, {"[", "bracketleft"},
    {"]", "bracketright"},   {"\\", "backslash"},  {"|", "bar"},         {"=", "equal"},
    {"-", "minus"},          {",", "comma"},        {".", "period"},      {"/", "slash"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values other than EOF, which a plain char can hold for bytes
  // outside ASCII.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// Reads the binding part by part: all parts but the last are modifiers, the last is the key.
// "mod+Shift+N" gives "CmdOrCtrl+", then "Shift+", then "n", so "CmdOrCtrl+Shift+n".
std::optional<std::string> accelerator_text(std::string_view binding) {
  std::string out;
  std::size_t start = 0;
  while (start < binding.size()) {
    // In "mod++" the second search starts at 4 and finds the plus there, at the end of the text,
    // so it is taken as the key and the result is "CmdOrCtrl++".
    std::size_t plus = binding.find('+', start);
    // A "+" as the last key names the plus key.
    if (plus == start && plus + 1 == binding.size()) plus = std::string_view::npos;
    std::string_view part = binding.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (plus == std::string_view::npos) {
      const std::string key = lower(part);
      // A single character is lowered, while a longer name keeps its case unless the table renames
      // it: "F1" stays "F1" and "ArrowRight" becomes "Right".
      std::string name = key.size() == 1 ? key : std::string(part);
      for (const auto& [from, to] : kKeyNames)
        if (key == from) name = std::string(to);
      return out + name;
    }
    // Modifiers match in any case. An unknown or empty one, as in "mod++N", makes the whole
    // binding unreadable.
    const std::string mod = lower(part);
    if (mod == "mod") out += "CmdOrCtrl+";
    else if (mod == "ctrl") out += "Ctrl+";
    else if (mod == "shift") out += "Shift+";
    else if (mod == "alt") out += "Alt+";
    else return std::nullopt;
    start = plus + 1;
  }
  // Reached for an empty binding, or one that ends after a modifier, such as "mod+Shift+".
  return std::nullopt;
}

// Every row gets an entry, with empty text where there is no readable binding.
std::map<std::string, std::string> accelerator_labels() {
  std::map<std::string, std::string> out;
  for (const auto& row : MENU_ITEMS) out[std::string(row.id)] = accelerator_text(binding_in_force(row)).value_or("");
  return out;
}

// Doubles each "&", so "Books & Chapters…" becomes "Books && Chapters…". Going byte by byte is
// fine for UTF-8, where "&" never occurs inside a longer character.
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
    // "verse.share" stays out of the bar but remains in the table, so is_item_id still accepts it.
    for (const auto& row : MENU_ITEMS)
      if (row.section == section && !row.mac_only && row.id != "verse.share") rows.push_back(&row);
    // Rows with the same order fall back to their id, so the place of a row in the table does not
    // matter.
    std::stable_sort(rows.begin(), rows.end(), [](const MenuItemSpec* a, const MenuItemSpec* b) {
      if (a->order != b->order) return a->order < b->order;
      return a->id < b->id;
    });
    if (rows.empty()) continue;
    std::vector<MenuEntry> entries;
    // The result is Undo, Redo, a separator, Cut, Copy, Paste, Select All, then Copy with
    // Reference and Search, each after its own separator.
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
        // Needs no check for an empty menu, since the standard items are already in place.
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

// Without a focused window the click goes to main. A passage window gets its own clicks, and the
// topics window gets only Undo; everything else pressed there goes to main.
std::optional<std::string> target_for(std::string_view id, const std::optional<std::string>& focused_label) {
  if (!is_item_id(id)) return std::nullopt;
  if (!focused_label) return std::string("main");
  if (id == "edit.undo" && *focused_label == "topics") return std::string("topics");
  if (focused_label->rfind("passage-", 0) == 0) return *focused_label;
  return std::string("main");
}

// No value means that the map does not decide: that holds for an empty map, for an id it lacks,
// and for Undo even when it is listed.
std::optional<bool> enabled_for(std::string_view id, const std::map<std::string, bool>& enabled) {
  if (id == "edit.undo" || enabled.empty()) return std::nullopt;
  auto it = enabled.find(std::string(id));
  if (it == enabled.end()) return std::nullopt;
  return it->second;
}

// Replaces the whole set, so an id left out of the new map returns to the table's keys.
void set_shortcut_overrides(std::map<std::string, std::string> overrides) {
  std::lock_guard<std::mutex> g(overrides_lock());
  overrides_map() = std::move(overrides);
}

// Returns a copy made under the lock, so the caller can read it while another thread sets new
// overrides.
std::map<std::string, std::string> shortcut_overrides() {
  std::lock_guard<std::mutex> g(overrides_lock());
  return overrides_map();
}

}  // namespace ostrane::menu
