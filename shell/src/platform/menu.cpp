/*
 * Builds the application's menu bar from GMenu models and GSimpleActions and routes activations to
 * callbacks. install() has check() go over the whole bar, then creates the actions, builds the
 * model with model_of() and removes key bindings nobody asked for. Item actions are named "menu."
 * plus the id, standard ones have fixed "std-" names, and the model refers to both under "app.",
 * so model_of(), install() and keep_labels_only() must agree on these names. A copy of the bar
 * stays in Impl, from which set_accel_labels() rebuilds the model.
 */
#include "platform/menu.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>

namespace ostrane::platform {

MenuEntry MenuEntry::item(std::string id, std::string label, std::string accelerator) {
  MenuEntry e;
  e.kind = Kind::Item;
  e.id = std::move(id);
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  return e;
}
MenuEntry MenuEntry::separator() {
  MenuEntry e;
  e.kind = Kind::Separator;
  return e;
}
MenuEntry MenuEntry::standard_item(StandardItem which, std::string label) {
  MenuEntry e;
  e.kind = Kind::Standard;
  e.standard = which;
  e.label = std::move(label);
  return e;
}

// Splits at "+": each part but the last must be a known modifier, and the last is the key.
// "Ctrl++" gives "Ctrl", then finds a "+" that is also the final character, takes it as the key
// and returns "<Control>plus".
std::optional<std::string> gtk_accelerator_for(std::string_view accelerator) {
  std::string out;
  std::string key;
  std::size_t start = 0;
  while (start <= accelerator.size()) {
    std::size_t plus = accelerator.find('+', start);
    // A "+" as the last key: "Ctrl++" names the plus key.
    if (plus == start && plus + 1 == accelerator.size()) plus = std::string_view::npos;
    std::string_view part = accelerator.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    if (plus == std::string_view::npos) {
      key = std::string(part);
      break;
    }
    if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control") out += "<Control>";
    else if (part == "Shift") out += "<Shift>";
    else if (part == "Alt" || part == "Option") out += "<Alt>";
    else if (part == "Super" || part == "Meta") out += "<Super>";
    else return std::nullopt;
    start = plus + 1;
  }
  // Both an empty text and one that ends after a modifier, such as "Ctrl+", arrive here without a
  // key.
  if (key.empty()) return std::nullopt;
  // Only single characters are lowered; longer names such as "F5" keep their case because GDK key
  // names are case-sensitive.
  if (key == "+") key = "plus";
  else if (key.size() == 1) key[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(key[0])));
  out += key;
  guint keyval = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(out.c_str(), &keyval, &mods);
  // GTK has the last word on the key name: it leaves keyval at 0 for one it does not know.
  if (keyval == 0) return std::nullopt;
  return out;
}

// Works from left to right and consumes "&&" as a pair, so "&&&x" becomes "&_x": a literal
// ampersand, then the mnemonic mark. Underscores are doubled because GTK would otherwise read them
// as that mark.
std::string gtk_menu_label(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    char c = label[i];
    if (c == '&') {
      if (i + 1 < label.size() && label[i + 1] == '&') {
        out += '&';
        ++i;
      } else {
        out += '_';
      }
    } else if (c == '_') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

struct MenuHost::Impl {
  GtkApplication* app;
  std::function<WebKitWebView*()> focused_view;
  std::function<void()> quit;
  std::function<void(const std::string&)> on_click;
  // The pointers stay valid because install() keeps the reference each item action was created
  // with. std::less<> allows lookups by string_view without building a string.
  std::map<std::string, GSimpleAction*, std::less<>> actions;  // by item id
  std::vector<std::string> order;
  // Written by install() alone; it holds the labels as given, before gtk_menu_label().
  std::vector<std::pair<std::string, std::vector<std::string>>> layout;
  // Carries the current accel_label values, which a rebuilt model is made from.
  std::vector<Submenu> bar;
  bool installed = false;
};

MenuHost::MenuHost(GtkApplication* app, std::function<WebKitWebView*()> focused_view, std::function<void()> quit)
    : impl_(std::make_unique<Impl>()) {
  impl_->app = app;
  impl_->focused_view = std::move(focused_view);
  impl_->quit = std::move(quit);
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
MenuHost::~MenuHost() = default;

namespace {

// Item actions start with "menu.", so an item whose id is "std-copy" becomes "menu.std-copy" and
// cannot collide with these names.
const char* standard_action(StandardItem s) {
  switch (s) {
    case StandardItem::Undo: return "std-undo";
    case StandardItem::Redo: return "std-redo";
    case StandardItem::Cut: return "std-cut";
    case StandardItem::Copy: return "std-copy";
    case StandardItem::Paste: return "std-paste";
    case StandardItem::SelectAll: return "std-select-all";
    case StandardItem::Quit: return "std-quit";
  }
  return "std-undo";
}

const char* editing_command(StandardItem s) {
  switch (s) {
    case StandardItem::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case StandardItem::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case StandardItem::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case StandardItem::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case StandardItem::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardItem::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    // Quit is no editing command; the activation handler returns before it would ask for one.
    case StandardItem::Quit: return nullptr;
  }
  return nullptr;
}

// Owned by the signal connection, which deletes it through its destroy notify. `impl` is borrowed,
// so the host must outlive any activation.
struct StandardData {
  MenuHost::Impl* impl;
  StandardItem which;
};

struct ItemData {
  MenuHost::Impl* impl;
  std::string id;
};

// These are the characters GLib accepts in an action name. Comparing ranges instead of calling
// isalnum keeps the locale out of it.
bool valid_id(std::string_view id) {
  if (id.empty()) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

}  // namespace

Result<void> MenuHost::check(const std::vector<Submenu>& bar) {
  // Shared by all submenus, so an id used in two different menus is refused as well.
  std::vector<std::string> seen;
  for (const auto& sub : bar) {
    for (const auto& e : sub.entries) {
      // Standard entries may repeat, since install() lets equal ones share an action.
      if (e.kind != MenuEntry::Kind::Item) continue;
      if (!valid_id(e.id)) return Error::io("the menu item id \"" + e.id + "\" is not usable");
      if (std::find(seen.begin(), seen.end(), e.id) != seen.end())
        return Error::io("the menu item id \"" + e.id + "\" appears twice");
      seen.push_back(e.id);
      // Passing here is what lets install() dereference the translated accelerator without testing
      // it.
      for (const std::string* accel : {&e.accelerator, &e.accel_label})
        if (!accel->empty() && !gtk_accelerator_for(*accel))
          return Error::io("the accelerator \"" + *accel + "\" is not understood");
    }
  }
  return ok();
}

namespace {

// The bar as a menu model over the actions already in the application.
GMenu* model_of(const std::vector<Submenu>& bar, std::vector<std::pair<std::string, std::vector<std::string>>>* layout) {
  // The caller owns the returned reference; each append takes its own, so the local ones are
  // dropped along the way.
  GMenu* menubar = g_menu_new();
  for (const auto& sub : bar) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    std::vector<std::string> labels;
    // Closes the current section and opens the next; GTK draws the separators between sections.
    // Empty sections are skipped, so A, separator, separator, B gives two sections, [A] and [B],
    // while `labels` still records both separators.
    auto flush = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
      g_object_unref(section);
      section = g_menu_new();
    };
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::Separator) {
        flush();
        labels.emplace_back();
        continue;
      }
      const std::string action_name = e.kind == MenuEntry::Kind::Item ? "menu." + e.id : std::string(standard_action(e.standard));
      const std::string label = gtk_menu_label(e.label);
      const std::string detailed = "app." + action_name;
      GMenuItem* item = g_menu_item_new(label.c_str(), detailed.c_str());
      // The label only: the toolkit shows it and binds nothing, so the page keeps the key.
      if (auto accel = e.accel_label.empty() ? std::nullopt : gtk_accelerator_for(e.accel_label))
        g_menu_item_set_attribute(item, "accel", "s", accel->c_str());
      g_menu_append_item(section, item);
      g_object_unref(item);
      labels.push_back(e.label);
    }
    flush();
    // flush() leaves a fresh section behind each time, and the last one is not used.
    g_object_unref(section);
    std::string title = gtk_menu_label(sub.title);
    g_menu_append_submenu(menubar, title.c_str(), G_MENU_MODEL(menu));
    g_object_unref(menu);
    if (layout != nullptr) layout->emplace_back(sub.title, std::move(labels));
  }
  return menubar;
}

// The toolkit turns an item's "accel" attribute into a live accelerator when the bar is set;
// only the items that ask for one keep it, so every other key reaches the page.
void keep_labels_only(GtkApplication* app, const std::vector<Submenu>& bar) {
  // An array holding just the terminator tells GTK to clear the action's accelerators. Items with
  // an accelerator of their own are passed over, or the binding made in install() would be lost.
  const char* none[] = {nullptr};
  for (const auto& sub : bar)
    for (const auto& e : sub.entries)
      if (e.kind == MenuEntry::Kind::Item && e.accelerator.empty())
        gtk_application_set_accels_for_action(app, ("app.menu." + e.id).c_str(), none);
}

}  // namespace

Result<void> MenuHost::install(const std::vector<Submenu>& bar, std::function<void(const std::string& id)> on_click) {
  if (impl_->installed) return Error::io("the menu bar is already installed");
  // Check everything before touching the application, so a failure leaves no half menu.
  TRY(check(bar));
  impl_->on_click = std::move(on_click);
  for (const auto& sub : bar) {
    for (const auto& e : sub.entries) {
      if (e.kind == MenuEntry::Kind::Item) {
        const std::string action_name = "menu." + e.id;
        GSimpleAction* action = g_simple_action_new(action_name.c_str(), nullptr);
        auto* item = new ItemData{impl_.get(), e.id};
        g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                                auto* item = static_cast<ItemData*>(data);
                                // The callback is looked up at click time through Impl, so the
                                // action itself knows only the id.
                                if (item->impl->on_click) item->impl->on_click(item->id);
                              }),
                              item, +[](gpointer data, GClosure*) { delete static_cast<ItemData*>(data); },
                              GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(impl_->app), G_ACTION(action));
        // check() has ruled out duplicates, so the emplace adds an entry each time and `order`
        // stays in step with the map.
        impl_->actions.emplace(e.id, action);
        impl_->order.push_back(e.id);
        if (!e.accelerator.empty()) {
          std::string accel = *gtk_accelerator_for(e.accelerator);
          const char* accels[] = {accel.c_str(), nullptr};
          std::string detailed = "app." + action_name;
          gtk_application_set_accels_for_action(impl_->app, detailed.c_str(), accels);
        }
      } else if (e.kind == MenuEntry::Kind::Standard) {
        const std::string action_name = standard_action(e.standard);
        // A second "Copy" entry, say in another submenu, finds the first one's action and uses it.
        if (!g_action_map_lookup_action(G_ACTION_MAP(impl_->app), action_name.c_str())) {
          GSimpleAction* action = g_simple_action_new(action_name.c_str(), nullptr);
          auto* data = new StandardData{impl_.get(), e.standard};
          g_signal_connect_data(action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer d) {
                                  auto* sd = static_cast<StandardData*>(d);
                                  if (sd->which == StandardItem::Quit) {
                                    if (sd->impl->quit) sd->impl->quit();
                                    return;
                                  }
                                  // With no focused view the command is dropped.
                                  if (WebKitWebView* view = sd->impl->focused_view ? sd->impl->focused_view() : nullptr)
                                    webkit_web_view_execute_editing_command(view, editing_command(sd->which));
                                }),
                                data, +[](gpointer d, GClosure*) { delete static_cast<StandardData*>(d); },
                                GConnectFlags(0));
          g_action_map_add_action(G_ACTION_MAP(impl_->app), G_ACTION(action));
          // The application now holds the action, and the host never looks it up again; item
          // actions keep this reference because `actions` points to them.
          g_object_unref(action);
        }
      }
    }
  }
  GMenu* menubar = model_of(bar, &impl_->layout);
  gtk_application_set_menubar(impl_->app, G_MENU_MODEL(menubar));
  g_object_unref(menubar);
  // Has to follow gtk_application_set_menubar(), whose bindings it takes back.
  keep_labels_only(impl_->app, bar);
  impl_->bar = bar;
  impl_->installed = true;
  return ok();
}

// Updates the kept bar and rebuilds the whole model once at the end, and only if a label differs.
// Ids missing from `labels` keep what they show, and unknown ids are ignored.
void MenuHost::set_accel_labels(const std::map<std::string, std::string>& labels) {
  if (!impl_->installed) return;
  bool changed = false;
  for (auto& sub : impl_->bar)
    for (auto& e : sub.entries) {
      if (e.kind != MenuEntry::Kind::Item) continue;
      auto it = labels.find(e.id);
      if (it == labels.end() || it->second == e.accel_label) continue;
      // A label the toolkit cannot show is left off rather than shown wrong.
      e.accel_label = it->second.empty() || gtk_accelerator_for(it->second) ? it->second : std::string();
      changed = true;
    }
  if (!changed) return;
  // No layout is passed: titles and item labels are unchanged, and appending would list each
  // submenu twice.
  GMenu* menubar = model_of(impl_->bar, nullptr);
  gtk_application_set_menubar(impl_->app, G_MENU_MODEL(menubar));
  g_object_unref(menubar);
  // The new bar carries "accel" attributes again, so the bindings have to be cleared again.
  keep_labels_only(impl_->app, impl_->bar);
}

// Before install() the kept bar is empty, so every id counts as unknown.
std::optional<std::string> MenuHost::accel_label(std::string_view id) const {
  for (const auto& sub : impl_->bar)
    for (const auto& e : sub.entries)
      if (e.kind == MenuEntry::Kind::Item && e.id == id)
        return e.accel_label.empty() ? std::string() : gtk_accelerator_for(e.accel_label).value_or("");
  return std::nullopt;
}

bool MenuHost::installed() const { return impl_->installed; }

std::vector<std::string> MenuHost::item_ids() const { return impl_->order; }

// Finds plain items only; standard items are not in the map and give false.
bool MenuHost::set_enabled(std::string_view id, bool enabled) {
  auto it = impl_->actions.find(id);
  if (it == impl_->actions.end()) return false;
  g_simple_action_set_enabled(it->second, enabled);
  return true;
}

std::optional<bool> MenuHost::is_enabled(std::string_view id) const {
  auto it = impl_->actions.find(id);
  if (it == impl_->actions.end()) return std::nullopt;
  return g_action_get_enabled(G_ACTION(it->second)) != FALSE;
}

bool MenuHost::activate(std::string_view id) {
  auto it = impl_->actions.find(id);
  if (it == impl_->actions.end()) return false;
  // GSimpleAction silently ignores activation while disabled, so the state is tested first to be
  // able to report false.
  if (!g_action_get_enabled(G_ACTION(it->second))) return false;
  // The signal is emitted synchronously: the click callback has returned before this method does.
  g_action_activate(G_ACTION(it->second), nullptr);
  return true;
}

std::vector<std::pair<std::string, std::vector<std::string>>> MenuHost::layout() const { return impl_->layout; }

}  // namespace ostrane::platform
