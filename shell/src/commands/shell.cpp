#include "commands/areas.hpp"
#include "json/read.hpp"

namespace ostrane::commands::shell {

namespace {

// A JSON object whose every value the given reader accepts.
template <class T, class F>
Result<std::map<std::string, T>> read_map(const json::Value& v, F read_value) {
  if (!v.is_object()) return json::invalid_type(v, "a map");
  std::map<std::string, T> out;
  for (const auto& [key, value] : v.as_object()) out[key] = TRY(read_value(value));
  return out;
}

Result<std::map<std::string, bool>> read_bool_map(const json::Value& v) { return read_map<bool>(v, json::read_bool); }
Result<std::map<std::string, std::string>> read_string_map(const json::Value& v) {
  return read_map<std::string>(v, json::read_string);
}

}  // namespace

Reply menuEnabledSet(Call& c) {
  OSTRANE_ARG(enabled, c, "enabled", read_bool_map);
  c.host().set_menu_enabled(enabled);
  return reply_null();
}

Reply menuShortcutsSet(Call& c) {
  OSTRANE_ARG(overrides, c, "overrides", read_string_map);
  c.host().set_shortcut_overrides(overrides);
  return reply_null();
}

// For a platform with a system back gesture; here the flag is read and dropped.
Reply setBackConsumable(Call& c) {
  OSTRANE_ARG(consumable, c, "consumable", json::read_bool);
  (void)consumable;
  return reply_null();
}

Reply openWindow(Call& c) {
  OSTRANE_ARG(request, c, "request", windows::read_window_request);
  auto label = c.host().open_or_focus(request);
  if (!label) return reply_error(std::move(label).error());
  return reply_json(json_string(*label));
}

}  // namespace ostrane::commands::shell
