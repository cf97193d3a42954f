/*
 * Follows the desktop's light or dark preference over D-Bus and reports it through a callback. A
 * detached thread opens its own session bus connection, subscribes to the portal's change signal,
 * reads the current value once and then blocks waiting for signals. The first reading and the
 * later changes both go through read_uint() and portal_prefers_dark(). If the bus cannot be
 * reached the thread ends quietly and the callback is never called.
 */
#include "platform/color_scheme.hpp"

#include <dbus/dbus.h>

#include <cstring>
#include <string>
#include <thread>

namespace ostrane::platform {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// Unwraps variants until a uint32 is found.
std::optional<std::uint32_t> read_uint(DBusMessageIter* it) {
  // Up to three wrappers are accepted. A uint32 inside two variants is found on the third pass; a
  // fourth variant ends the search with none. The caller's iterator is moved inward along the way.
  for (int depth = 0; depth < 4; ++depth) {
    int type = dbus_message_iter_get_arg_type(it);
    if (type == DBUS_TYPE_UINT32) {
      dbus_uint32_t v = 0;
      dbus_message_iter_get_basic(it, &v);
      return v;
    }
    if (type != DBUS_TYPE_VARIANT) return std::nullopt;
    DBusMessageIter inner;
    dbus_message_iter_recurse(it, &inner);
    *it = inner;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> read_setting(DBusConnection* conn) {
  DBusMessage* call = dbus_message_new_method_call(kPortal, kPath, kSettings, "Read");
  if (!call) return std::nullopt;
  const char* ns = kNamespace;
  const char* key = kKey;
  dbus_message_append_args(call, DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key, DBUS_TYPE_INVALID);
  DBusError err;
  dbus_error_init(&err);
  // Waits at most 2000 ms, which holds up only the watcher thread. A timeout or an error reply
  // gives null, and watch() then goes on without a first value.
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(conn, call, 2000, &err);
  dbus_message_unref(call);
  if (!reply) {
    dbus_error_free(&err);
    return std::nullopt;
  }
  std::optional<std::uint32_t> out;
  DBusMessageIter it;
  if (dbus_message_iter_init(reply, &it)) out = read_uint(&it);
  dbus_message_unref(reply);
  return out;
}

void watch(std::function<void(bool)> apply) {
  DBusError err;
  dbus_error_init(&err);
  // A private connection belongs to this thread alone, so it must be closed before its last
  // reference is dropped.
  DBusConnection* conn = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
  if (!conn) {
    dbus_error_free(&err);
    return;
  }
  // libdbus by default ends the process when a bus connection is lost; here a lost session bus
  // should end only the watching.
  dbus_connection_set_exit_on_disconnect(conn, FALSE);
  std::string rule = std::string("type='signal',interface='") + kSettings + "',member='SettingChanged',path='" + kPath + "'";
  dbus_bus_add_match(conn, rule.c_str(), &err);
  if (dbus_error_is_set(&err)) {
    dbus_error_free(&err);
    dbus_connection_close(conn);
    dbus_connection_unref(conn);
    return;
  }
  // Read after the match is added, so no change can fall between the reading and the subscription.
  if (auto v = read_setting(conn)) apply(portal_prefers_dark(*v));
  while (dbus_connection_read_write(conn, -1)) {
    // One read can bring in several messages, so the queue is emptied before blocking again. The
    // outer loop ends when the connection is lost.
    while (DBusMessage* msg = dbus_connection_pop_message(conn)) {
      if (dbus_message_is_signal(msg, kSettings, "SettingChanged")) {
        DBusMessageIter it;
        const char* ns = nullptr;
        const char* key = nullptr;
        if (dbus_message_iter_init(msg, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
          dbus_message_iter_get_basic(&it, &ns);
          if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) {
            dbus_message_iter_get_basic(&it, &key);
            // The signal carries namespace, key and value, and is sent for other settings too.
            // Both strings point into msg and are valid only until it is released below.
            if (dbus_message_iter_next(&it) && ns && key && std::strcmp(ns, kNamespace) == 0 &&
                std::strcmp(key, kKey) == 0) {
              if (auto v = read_uint(&it)) apply(portal_prefers_dark(*v));
            }
          }
        }
      }
      dbus_message_unref(msg);
    }
  }
  dbus_connection_close(conn);
  dbus_connection_unref(conn);
}

}  // namespace

// apply runs on the watcher thread, possibly at any time until the process ends, so whatever it
// captures must live that long.
void follow_color_scheme(std::function<void(bool dark)> apply) {
  std::thread(watch, std::move(apply)).detach();
}

}  // namespace ostrane::platform
