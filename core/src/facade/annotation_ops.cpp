// The facade's operations over highlights, notes and preferences.
#include "facade/content_verses.hpp"
#include "facade/verse_walk.hpp"
#include "ostrane/core.hpp"
#include "refs/format.hpp"
#include "user/kv.hpp"
#include "user/store.hpp"

namespace ostrane {

using facade::Part;

namespace {

// The range is built directly, without VerseRange::create, so the id is not checked here; when the
// formatter gives no text the result is an empty string, not an error.
std::string verse_reference(VerseId v) {
  return refs::format::format(VerseRange{v, v}, RefStyle::Full).value_or(std::string());
}

// A book the canon does not know gives an empty name, so a listing goes on instead of failing.
std::string book_name(std::int64_t book) {
  const CanonBook* b = canon::book(book);
  return b ? std::string(b->name) : std::string();
}

// The whole chapter, verse 1 to its last, or "" outside the canon.
std::string chapter_reference(std::int64_t book, std::int64_t chapter) {
  // The canon's count is also the last verse number: a count of 31 gives the range from verse 1 to
  // verse 31.
  const auto count = canon::verse_count(book, chapter);
  if (!count) return std::string();
  const VerseRange whole{make_verse_id(book, chapter, 1), make_verse_id(book, chapter, *count)};
  return refs::format::format(whole, RefStyle::Full).value_or(std::string());
}

// reference and heading of a note by its anchor.
std::pair<std::string, std::string> note_place(const model::Note& note) {
  // The pair is reference first, heading second. A verse note is headed by its chapter, while
  // chapter and book notes use one text for both.
  if (const auto* v = std::get_if<model::NoteAnchor::Verse>(&note.anchor.variant)) {
    const VerseId id = v->anchor.verse_id;
    return {verse_reference(id), chapter_reference(book_part(id), chapter_part(id))};
  }
  if (const auto* c = std::get_if<model::NoteAnchor::Chapter>(&note.anchor.variant)) {
    std::string text = chapter_reference(c->book, c->chapter);
    return {text, text};
  }
  // std::get throws on any alternative but Book, so a new anchor kind needs its own branch above
  // this line.
  std::string name = book_name(std::get<model::NoteAnchor::Book>(note.anchor.variant).book);
  return {name, name};
}

// The id a note write announces: the verse, or the chapter's or book's own id.
VerseId target_id(const model::NoteTarget& target) {
  // A zero part stands for "the whole": chapter 3 of book 5 is announced as book 5, chapter 3,
  // verse 0, and book 5 itself as book 5, chapter 0, verse 0.
  if (const auto* v = std::get_if<model::NoteTarget::Verse>(&target.variant)) return v->verse_id;
  if (const auto* c = std::get_if<model::NoteTarget::Chapter>(&target.variant))
    return make_verse_id(c->book, c->chapter, 0);
  return make_verse_id(std::get<model::NoteTarget::Book>(target.variant).book, 0, 0);
}

}  // namespace

Result<std::vector<model::Highlight>> OstraneCore::list_highlights(VerseId start, VerseId end) const {
  // The part check must come first, because store_ is dereferenced right after it.
  TRY(check_part("listHighlights", Part::Store));
  return store_->list_highlights(start, end);
}

Result<std::vector<model::HighlightEntry>> OstraneCore::list_all_highlights() const {
  TRY(check_part("listAllHighlights", Part::Store));
  std::vector<model::Highlight> all = TRY(store_->list_all_highlights());
  std::vector<model::HighlightEntry> out;
  out.reserve(all.size());
  for (auto& h : all) {
    // The id is copied out before std::move(h): the initialisers run left to right, so reading
    // h.anchor in the later ones would read a highlight already moved from.
    const VerseId v = h.anchor.verse_id;
    out.push_back(model::HighlightEntry{std::move(h), verse_reference(v), book_name(book_part(v))});
  }
  return out;
}

Result<std::vector<model::Highlight>> OstraneCore::set_highlight(const model::SetHighlightArgs& args) {
  TRY(check_part("setHighlight", Part::Both));
  facade::ContentVerses verses(*content_);
  // A store error returns here, before any event. The announced ids come from the highlights the
  // store returned, not from the requested arguments; an empty result is still announced, as a
  // change not tied to particular verses.
  std::vector<model::Highlight> written = TRY(store_->set_highlight(args, verses));
  std::vector<VerseId> ids;
  ids.reserve(written.size());
  for (const auto& h : written) ids.push_back(h.anchor.verse_id);
  emit(events::AnnotationsChanged{std::move(ids)});
  return written;
}

Result<std::uint32_t> OstraneCore::clear_highlight(VerseId start, VerseId end) {
  TRY(check_part("clearHighlight", Part::Store));
  // The count does not decide whether an event goes out: clearing 0 highlights in a valid range
  // still announces that range.
  const std::uint32_t cleared = TRY(store_->clear_highlight(start, end));
  // A range the store accepted but that spans books forms no VerseRange: no event then.
  if (auto range = VerseRange::create(start, end)) emit(events::AnnotationsChanged{facade::range_verse_ids(*range)});
  return cleared;
}

Result<std::vector<model::Note>> OstraneCore::list_notes(VerseId start, VerseId end) const {
  TRY(check_part("listNotes", Part::Store));
  // The two ids go into the range as given; VerseRange::create is not asked, so a caller cannot
  // count on a range error from here.
  return store_->list_notes(VerseRange{start, end});
}

Result<std::vector<model::NoteEntry>> OstraneCore::list_all_notes() const {
  TRY(check_part("listAllNotes", Part::Store));
  std::vector<model::Note> all = TRY(store_->list_all_notes());
  std::vector<model::NoteEntry> out;
  out.reserve(all.size());
  for (auto& n : all) {
    // Runs before n is moved into the entry, since the anchor is read from it.
    auto [reference, heading] = note_place(n);
    out.push_back(model::NoteEntry{std::move(n), std::move(reference), std::move(heading)});
  }
  return out;
}

Result<model::Note> OstraneCore::upsert_note(const model::UpsertNoteArgs& args) {
  TRY(check_part("upsertNote", Part::Both));
  const VerseId announced = target_id(args.target);
  facade::ContentVerses verses(*content_);
  model::Note note = TRY(store_->upsert_note(args, verses));
  // Reached after the write succeeded; the event carries one id, with zero parts for a chapter or
  // book note.
  emit(events::AnnotationsChanged{{announced}});
  return note;
}

Result<bool> OstraneCore::delete_note(const std::string& id) {
  TRY(check_part("deleteNote", Part::Store));
  const bool deleted = TRY(store_->delete_note(id));
  // Only the note's id is known here, not its verse, so the event lists no verses. It goes out
  // even when deleted is false.
  emit(events::AnnotationsChanged{});
  return deleted;
}

Result<std::optional<std::string>> OstraneCore::get_pref(const std::string& key) const {
  TRY(check_part("getPref", Part::Store));
  // The lookup uses the string the key check returns, not the caller's key; a refused key ends the
  // call before the store is read.
  const std::string stored = TRY(user::kv::check_pref_key(key));
  return user::kv::get_kv(*store_, stored);
}

Result<void> OstraneCore::set_pref(const model::SetPrefArgs& args) {
  TRY(check_part("setPref", Part::Store));
  // Preferences are not annotations, so no event follows.
  return store_->set_pref(args);
}

}  // namespace ostrane
