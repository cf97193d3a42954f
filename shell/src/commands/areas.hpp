#pragma once
// The command functions, one per command and named like it, grouped by area. Each fetches the
// state (if it uses the engine), reads its arguments in table order, calls one operation and
// turns the outcome into a reply.
#include "commands/call.hpp"

namespace ostrane::commands {

// Fetch the state or return the refusal; read an argument or return the refusal.
#define OSTRANE_STATE(call)            \
  auto core = (call).state();          \
  if (!core) return (call).rejected()
#define OSTRANE_ARG(var, call, key, reader)     \
  auto var##_read_ = (call).arg(key, reader);   \
  if (!var##_read_) return (call).rejected();   \
  auto& var = *var##_read_
#define OSTRANE_OPT_ARG(var, call, key, reader)   \
  auto var##_read_ = (call).opt_arg(key, reader); \
  if (!var##_read_) return (call).rejected();     \
  auto& var = *var##_read_

// The records' own writers (lists included), found by argument-dependent lookup in the records'
// namespace.
constexpr auto write_record = [](std::string& out, const auto& v) { write_json(out, v); };

namespace navigation {
Reply getBooks(Call& c);
Reply getChapter(Call& c);
Reply getFootnotes(Call& c);
Reply getCrossRefs(Call& c);
Reply getOutline(Call& c);
Reply getPassage(Call& c);
Reply parseReference(Call& c);
Reply formatReference(Call& c);
Reply formatChapter(Call& c);
Reply requestGoToVerse(Call& c);
Reply getContentMeta(Call& c);
Reply getCredits(Call& c);
}  // namespace navigation

namespace search {
Reply quickSearch(Call& c);
Reply searchVerses(Call& c);
Reply listTopicLetters(Call& c);
Reply listTopicRoots(Call& c);
Reply listTopicSections(Call& c);
Reply getTopic(Call& c);
Reply getTopicsForVerse(Call& c);
Reply searchTopics(Call& c);
}  // namespace search

namespace annotations {
Reply listHighlights(Call& c);
Reply listAllHighlights(Call& c);
Reply setHighlight(Call& c);
Reply clearHighlight(Call& c);
Reply listNotes(Call& c);
Reply listAllNotes(Call& c);
Reply upsertNote(Call& c);
Reply deleteNote(Call& c);
Reply listBookmarks(Call& c);
Reply setBookmark(Call& c);
Reply listBookmarkGroups(Call& c);
Reply setBookmarkGroup(Call& c);
Reply setBookmarkGroupMember(Call& c);
Reply moveBookmarkInGroup(Call& c);
Reply getPosition(Call& c);
Reply setPosition(Call& c);
Reply takeContinueOffer(Call& c);
Reply recordVisit(Call& c);
Reply listRecentPassages(Call& c);
}  // namespace annotations

namespace prefs {
Reply getPref(Call& c);
Reply setPref(Call& c);
}  // namespace prefs

namespace sync {
Reply exportAnnotations(Call& c);
Reply importAnnotations(Call& c);
Reply exportMarkdown(Call& c);
Reply setSyncFolder(Call& c);
Reply getSyncStatus(Call& c);
}  // namespace sync

namespace shell {
Reply menuEnabledSet(Call& c);
Reply menuShortcutsSet(Call& c);
Reply setBackConsumable(Call& c);
// Runs inside the spawned task.
Reply openWindow(Call& c);
}  // namespace shell

}  // namespace ostrane::commands
