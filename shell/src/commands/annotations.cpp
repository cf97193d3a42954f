/*
 * Serves the highlight, note, bookmark, position and visit commands by passing decoded arguments
 * to the core and turning its result into JSON text. The functions keep no state of their own.
 * OSTRANE_STATE and OSTRANE_ARG declare the local named in them and contain a hidden return, so a
 * missing core or the first unreadable argument ends the command before the core is asked to do
 * anything. After that, answer or answer_void turns a core error into a rejection and a success
 * into the reply.
 */
#include "commands/areas.hpp"
#include "json/read.hpp"
#include "model/annotation_records.hpp"
#include "model/json_text.hpp"
#include "model/args.hpp"

namespace ostrane::commands::annotations {

Reply listHighlights(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  return answer(core->list_highlights(range.start_verse_id, range.end_verse_id),
                [](std::string& out, const std::vector<model::Highlight>& v) { model::write_json(out, v); });
}

// No argument is looked up here, so the payload is never examined: even a raw bytes payload, which
// arg would refuse, is served.
Reply listAllHighlights(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_all_highlights(),
                [](std::string& out, const std::vector<model::HighlightEntry>& v) { model::write_json(out, v); });
}

// The success reply is a list of highlights, not the single one named by the arguments.
Reply setHighlight(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_highlight_args);
  return answer(core->set_highlight(args),
                [](std::string& out, const std::vector<model::Highlight>& v) { model::write_json(out, v); });
}

// The reply is a bare JSON number, such as 3, because the lambda's parameter type selects the
// std::uint32_t overload of write_value.
Reply clearHighlight(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  return answer(core->clear_highlight(range.start_verse_id, range.end_verse_id),
                [](std::string& out, std::uint32_t n) { write_value(out, n); });
}

Reply listNotes(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(range, c, "range", model::read_verse_range_args);
  return answer(core->list_notes(range.start_verse_id, range.end_verse_id),
                [](std::string& out, const std::vector<model::Note>& v) { model::write_json(out, v); });
}

Reply listAllNotes(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_all_notes(),
                [](std::string& out, const std::vector<model::NoteEntry>& v) { model::write_json(out, v); });
}

// Replies with one note object, where the list commands reply with arrays.
Reply upsertNote(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_upsert_note_args);
  return answer(core->upsert_note(args), [](std::string& out, const model::Note& v) { model::write_json(out, v); });
}

// The id is a plain string under its own key, not a field of an "args" object. The reply is true
// or false, and a failed call is a rejection instead.
Reply deleteNote(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(id, c, "id", json::read_string);
  return answer(core->delete_note(id), [](std::string& out, bool v) { write_value(out, v); });
}

Reply listBookmarks(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_bookmarks(), write_record);
}

Reply setBookmark(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_bookmark_args);
  return answer(core->set_bookmark(args), write_record);
}

Reply listBookmarkGroups(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_bookmark_groups(), write_record);
}

Reply setBookmarkGroup(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_bookmark_group_args);
  return answer(core->set_bookmark_group(args), write_record);
}

Reply setBookmarkGroupMember(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_group_member_args);
  return answer(core->set_bookmark_group_member(args), write_record);
}

Reply moveBookmarkInGroup(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_move_bookmark_args);
  return answer(core->move_bookmark_in_group(args), write_record);
}

// Whatever string is sent as the scope reaches the core; a scope it refuses comes back as a
// rejection.
Reply getPosition(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(scope, c, "scope", json::read_string);
  return answer(core->get_position(scope), write_record);
}

Reply setPosition(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(args, c, "args", model::read_set_position_args);
  return answer(core->set_position(args), write_record);
}

Reply takeContinueOffer(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->take_continue_offer(), write_record);
}

// There is no value to return, so success is the JSON text null. The key is spelled "verseId" and
// must match exactly.
Reply recordVisit(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(verse_id, c, "verseId", json::read_i32);
  return answer_void(core->record_visit(verse_id));
}

Reply listRecentPassages(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->list_recent_passages(), write_record);
}

}  // namespace ostrane::commands::annotations
