#pragma once
// The application-wide menu bar: one action per item id (so enabling an item acts in every
// window), clicks routed to one callback, and the standard editing items acting on the focused
// web view.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ostrane/result.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebView WebKitWebView;

namespace ostrane::platform {

enum class StandardItem { Undo, Redo, Cut, Copy, Paste, SelectAll, Quit };

struct MenuEntry {
  enum class Kind { Item, Separator, Standard };
  Kind kind = Kind::Item;
  std::string id;           // Item: the id handed to the click callback (letters, digits, ".", "-")
  std::string label;        // "&&" shows one "&"; a single "&" marks the mnemonic letter
  std::string accelerator;  // e.g. "CmdOrCtrl+Z"; empty for none
  std::string accel_label;  // shown beside the item only, never bound: e.g. "CmdOrCtrl+G"; empty for none
  StandardItem standard = StandardItem::Undo;

  static MenuEntry item(std::string id, std::string label, std::string accelerator = {});
  static MenuEntry separator();
  static MenuEntry standard_item(StandardItem which, std::string label);
};

struct Submenu {
  std::string title;
  std::vector<MenuEntry> entries;
};

// "CmdOrCtrl+Shift+Z" -> "<Control><Shift>z"; none when the text is not an accelerator.
std::optional<std::string> gtk_accelerator_for(std::string_view accelerator);
// "Books && Chapters…" -> "Books & Chapters…", "&File" -> "_File", "a_b" -> "a__b".
std::string gtk_menu_label(std::string_view label);

class MenuHost {
 public:
  MenuHost(GtkApplication* app, std::function<WebKitWebView*()> focused_view,
           std::function<void()> quit);
  ~MenuHost();
  MenuHost(const MenuHost&) = delete;
  MenuHost& operator=(const MenuHost&) = delete;

  // The checks a bar must pass before it is installed: usable ids, each once, accelerators and
  // accelerator labels the toolkit understands.
  static Result<void> check(const std::vector<Submenu>& bar);
  // Main thread; once. Fails as check() does, or when a bar is already installed.
  Result<void> install(const std::vector<Submenu>& bar, std::function<void(const std::string& id)> on_click);
  // Main thread: shows these labels (item id to accelerator text, "" for none) beside the items.
  void set_accel_labels(const std::map<std::string, std::string>& labels);
  // The toolkit's accelerator shown beside an item ("<Control>g"), "" for none; none for an unknown id.
  std::optional<std::string> accel_label(std::string_view id) const;
  bool installed() const;
  std::vector<std::string> item_ids() const;  // the plain items, in bar order
  bool set_enabled(std::string_view id, bool enabled);
  std::optional<bool> is_enabled(std::string_view id) const;
  // Acts as a click on the item (through its action, as the menu and its accelerator do).
  bool activate(std::string_view id);
  // The menu model, for inspection: titles of the submenus and labels in order ("" for a
  // separator).
  std::vector<std::pair<std::string, std::vector<std::string>>> layout() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ostrane::platform
