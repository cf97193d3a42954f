#pragma once
// The framework commands pages call ("plugin:window|close", "plugin:store|get", ...): one table
// of {permission, handler}. A page reaches a handler only when its window holds the permission.
#include <string_view>
#include <vector>

namespace ostrane::platform {

// The permission of every command the table answers ("window:close"), in table order.
std::vector<std::string_view> framework_command_permissions();

}  // namespace ostrane::platform
