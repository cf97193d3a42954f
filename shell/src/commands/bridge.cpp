/*
 * Dispatches a named request to its command function and hands the reply to the responder. handle
 * finds the name in TABLE, puts the arguments in canonical order, wraps them in a Call and runs
 * the function, at once or, for openWindow, in a spawned task. The same table feeds command_names,
 * so its order is visible to callers. The string writers at the end keep replies valid JSON
 * whatever bytes a text holds.
 */
#include "commands/bridge.hpp"

#include <utility>

#include "commands/areas.hpp"
#include "text/utf8.hpp"

namespace ostrane::commands {

namespace {

using Fn = Reply (*)(Call&);
// The name views a string literal, so it stays valid for the whole program and may outlive the
// request.
struct Entry {
  std::string_view name;
  Fn fn;
};

// The command table, in its documented order.
constexpr Entry TABLE[] = {
    {"getBooks", navigation::getBooks},
    {"getChapter", navigation::getChapter},
    {"getFootnotes", navigation::getFootnotes},
    {"getCrossRefs", navigation::getCrossRefs},
    {"getOutline", navigation::getOutline},
    {"getPassage", navigation::getPassage},
    {"parseReference", navigation::parseReference},
    {"formatReference", navigation::formatReference},
    {"formatChapter", navigation::formatChapter},
    {"requestGoToVerse", navigation::requestGoToVerse},
    {"quickSearch", search::quickSearch},
    {"searchVerses", search::searchVerses},
    {"listTopicLetters", search::listTopicLetters},
    {"listTopicRoots", search::listTopicRoots},
    {"listTopicSections", search::listTopicSections},
    {"getTopic", search::getTopic},
    {"getTopicsForVerse", search::getTopicsForVerse},
    {"searchTopics", search::searchTopics},
    {"listHighlights", annotations::listHighlights},
    {"listAllHighlights", annotations::listAllHighlights},
    {"setHighlight", annotations::setHighlight},
    {"clearHighlight", annotations::clearHighlight},
    {"listNotes", annotations::listNotes},
    {"listAllNotes", annotations::listAllNotes},
    {"upsertNote", annotations::upsertNote},
    {"deleteNote", annotations::deleteNote},
    {"listBookmarks", annotations::listBookmarks},
    {"setBookmark", annotations::setBookmark},
    {"listBookmarkGroups", annotations::listBookmarkGroups},
    {"setBookmarkGroup", annotations::setBookmarkGroup},
    {"setBookmarkGroupMember", annotations::setBookmarkGroupMember},
    {"moveBookmarkInGroup", annotations::moveBookmarkInGroup},
    {"getPosition", annotations::getPosition},
    {"setPosition", annotations::setPosition},
    {"takeContinueOffer", annotations::takeContinueOffer},
    {"recordVisit", annotations::recordVisit},
    {"listRecentPassages", annotations::listRecentPassages},
    {"getPref", prefs::getPref},
    {"setPref", prefs::setPref},
    {"exportAnnotations", sync::exportAnnotations},
    {"importAnnotations", sync::importAnnotations},
    {"exportMarkdown", sync::exportMarkdown},
    {"setSyncFolder", sync::setSyncFolder},
    {"getSyncStatus", sync::getSyncStatus},
    {"getContentMeta", navigation::getContentMeta},
    {"getCredits", navigation::getCredits},
    {"menuEnabledSet", shell::menuEnabledSet},
    {"menuShortcutsSet", shell::menuShortcutsSet},
    {"setBackConsumable", shell::setBackConsumable},
    {"openWindow", shell::openWindow},
};
// The count is repeated in command_names, here and in the header. They must change together, since
// the copy loop there indexes TABLE up to the array's size.
static_assert(std::size(TABLE) == 50);

// A linear scan by exact comparison; null means the name is unknown. The pointer leads into the
// static table, so it never dangles.
const Entry* find(std::string_view name) {
  for (const auto& e : TABLE) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

}  // namespace

// Built once, on the first call; the returned reference stays valid afterwards.
const std::array<std::string_view, 50>& command_names() {
  static const std::array<std::string_view, 50> names = [] {
    std::array<std::string_view, 50> n{};
    for (std::size_t i = 0; i < n.size(); ++i) n[i] = TABLE[i].name;
    return n;
  }();
  return names;
}

// Only invalid text pays for a repaired copy. The surrounding quotes come from append_escaped, as
// nothing is added here.
std::string json_string(std::string_view text) {
  std::string out;
  if (text::is_valid_utf8(text)) {
    json::append_escaped(out, text);
  } else {
    json::append_escaped(out, text::to_valid_utf8(text));
  }
  return out;
}

std::string CommandError::to_json() const { return json_string(message()); }

// Pass text as std::string: a string literal would choose this bool overload, because pointer to
// bool beats a conversion to a class, and would print true.
void write_value(std::string& out, bool v) { out += v ? "true" : "false"; }
void write_value(std::string& out, std::uint32_t v) { out += std::to_string(v); }
void write_value(std::string& out, const std::string& v) { out += json_string(v); }

// False means respond was not called and the caller must reject the request. True for openWindow
// means only that the task was handed over.
bool handle(Host& host, std::string_view name, Payload payload, Responder respond, std::string_view window) {
  const Entry* entry = find(name);
  if (!entry) return false;
  // Arguments are looked up as a map: each key once, the last occurrence winning, members in
  // key order at every level (which is the order record readers meet them in).
  if (!payload.bytes) payload.value = json::canonical_object_order(payload.value);
  if (entry->fn == shell::openWindow) {
    // The task may run after handle has returned, so it owns the payload and responder and takes
    // the table's name, not the caller's view. The host is captured by reference and must outlive
    // the task. This Call has no window label; openWindow does not read one.
    host.spawn([&host, name = entry->name, payload = std::move(payload), respond = std::move(respond)] {
      Call call(host, name, payload);
      respond(shell::openWindow(call));
    });
    return true;
  }
  Call call(host, entry->name, payload, window);
  respond(entry->fn(call));
  return true;
}

}  // namespace ostrane::commands
