#pragma once
// The native menu bar as data: one static table of items carrying the front end's command ids,
// laid out into File, Edit, View, Bible and Help, and the routing of a click to one window.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/menu.hpp"

namespace ostrane::menu {

struct MenuItemSpec {
  std::string_view id;
  std::string_view label;
  std::uint32_t order;
  std::uint8_t section;
  bool separator_before;
  bool mac_only;
  // The front end's default binding ("mod+G"), empty for none.
  std::string_view keys;
};

extern const std::array<std::string_view, 7> SECTION_TITLES;
extern const std::array<MenuItemSpec, 42> MENU_ITEMS;

inline constexpr std::string_view kMenuEvent = "menu://command";

// Every "&" doubled, so the menu shows it instead of taking it as a mnemonic marker.
std::string menu_text(std::string_view label);

// The bar: submenus in section order, Share left out, the standard editing and quit items in
// their places. No item has a live accelerator; each shows the binding in force (the user's
// override, else its default) as its accelerator label.
std::vector<platform::Submenu> build();

// A binding in the front end's notation ("mod+Shift+R") as the framework's accelerator text
// ("CmdOrCtrl+Shift+R"); none for an empty or unreadable binding.
std::optional<std::string> accelerator_text(std::string_view binding);

// Every item's accelerator label for the bindings in force ("" for none).
std::map<std::string, std::string> accelerator_labels();

bool is_item_id(std::string_view id);

// The one window a click goes to: none for ids outside the table (standard items act natively).
std::optional<std::string> target_for(std::string_view id, const std::optional<std::string>& focused_label);

// None for Undo (never disabled), for an empty map and for an id the map lacks.
std::optional<bool> enabled_for(std::string_view id, const std::map<std::string, bool>& enabled);

// The user's changed key bindings (the latest map wins), shown as the items' accelerator labels;
// never live accelerators: the page handles its own keys, and native ones would take them first.
void set_shortcut_overrides(std::map<std::string, std::string> overrides);
std::map<std::string, std::string> shortcut_overrides();

}  // namespace ostrane::menu
