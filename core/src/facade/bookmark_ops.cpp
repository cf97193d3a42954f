// The facade's operations over bookmarks, bookmark groups, reading positions and recent
// passages.
#include "facade/bookmark_preview.hpp"
#include "facade/content_verses.hpp"
#include "ostrane/core.hpp"
#include "refs/format.hpp"
#include "refs/verse_range.hpp"
#include "text/utf8.hpp"
#include "user/store.hpp"

namespace ostrane {

using facade::Part;

namespace facade {

std::string bookmark_preview(std::string_view verse_text) {
  constexpr std::size_t MAX = 90;
  // The limit counts scalar values but the result is a byte offset, so the cut cannot split a
  // multi-byte character: 90 two-byte letters give offset 180.
  const auto cut = text::byte_offset_of_scalar(verse_text, MAX);
  // At most 90 scalar values (or text that ends, invalid, before the 90th): unchanged.
  if (!cut || *cut >= verse_text.size()) return std::string(verse_text);
  std::string_view head = verse_text.substr(0, *cut);
  const std::size_t space = head.rfind(' ');
  // Cuts back to a word boundary unless that would lose too much. With the last space at byte 86
  // the head keeps 86 bytes; with it at byte 45 or earlier, or with no space, the head stays at
  // its full 90 scalar values. The threshold is in bytes, so in three-byte script it is passed
  // after 15 characters.
  if (space != std::string_view::npos && space > 45) head = head.substr(0, space);
  return std::string(head) + "\u2026";
}

}  // namespace facade

namespace {

std::string verse_reference(VerseId verse) {
  // An id that forms no range gives an empty reference, so the bookmark is still returned.
  auto range = VerseRange::create(verse, verse);
  if (!range) return "";
  return refs::format::format(*range, RefStyle::Full).value_or("");
}

// Runs with no lock held: the store has returned, and ContentVerses takes the content lock
// per verse.
void fill_reference_and_preview(model::Bookmark& b, const facade::ContentVerses& verses) {
  b.reference = verse_reference(b.verse_id);
  // A verse without a row and a failed read both come back as none here, and both leave the
  // preview empty.
  const std::optional<std::string> text = verses.verse_text(b.verse_id);
  b.preview = text ? facade::bookmark_preview(*text) : std::string();
}

}  // namespace

Result<std::vector<model::Bookmark>> OstraneCore::list_bookmarks() const {
  TRY(check_part("listBookmarks", Part::Both));
  // The store call finishes before the first verse is read. One ContentVerses then serves the
  // whole list, and the store's order is kept.
  std::vector<model::Bookmark> list = TRY(store_->list_bookmarks());
  const facade::ContentVerses verses(*content_);
  for (model::Bookmark& b : list) fill_reference_and_preview(b, verses);
  return list;
}

Result<std::optional<model::Bookmark>> OstraneCore::set_bookmark(const model::SetBookmarkArgs& args) {
  TRY(check_part("setBookmark", Part::Both));
  // The store may return no bookmark; the event is still sent with the requested verse, and only
  // the reference and preview are skipped.
  std::optional<model::Bookmark> b = TRY(store_->set_bookmark(args));
  emit(events::AnnotationsChanged{{args.verse_id}});
  if (b) fill_reference_and_preview(*b, facade::ContentVerses(*content_));
  return b;
}

Result<std::vector<model::BookmarkGroup>> OstraneCore::list_bookmark_groups() const {
  TRY(check_part("listBookmarkGroups", Part::Store));
  return store_->list_bookmark_groups();
}

Result<std::optional<model::BookmarkGroup>> OstraneCore::set_bookmark_group(const model::SetBookmarkGroupArgs& args) {
  TRY(check_part("setBookmarkGroup", Part::Store));
  auto g = TRY(store_->set_bookmark_group(args));
  // Group changes are announced without verse ids, here and in the two operations below, and only
  // after the store succeeded.
  emit(events::AnnotationsChanged{});
  return g;
}

Result<model::BookmarkGroup> OstraneCore::set_bookmark_group_member(const model::SetGroupMemberArgs& args) {
  TRY(check_part("setBookmarkGroupMember", Part::Store));
  auto g = TRY(store_->set_bookmark_group_member(args));
  emit(events::AnnotationsChanged{});
  return g;
}

Result<model::BookmarkGroup> OstraneCore::move_bookmark_in_group(const model::MoveBookmarkArgs& args) {
  TRY(check_part("moveBookmarkInGroup", Part::Store));
  auto g = TRY(store_->move_bookmark_in_group(args));
  emit(events::AnnotationsChanged{});
  return g;
}

Result<std::optional<model::Position>> OstraneCore::get_position(const std::string& scope) const {
  TRY(check_part("getPosition", Part::Store));
  return store_->get_position(scope);
}

Result<model::Position> OstraneCore::set_position(const model::SetPositionArgs& args) {
  TRY(check_part("setPosition", Part::Store));
  // Saving a position sends no event, and neither does recording a visit: these are not annotation
  // changes.
  return store_->set_position(args);
}

Result<std::optional<model::ContinueOffer>> OstraneCore::take_continue_offer() {
  TRY(check_part("takeContinueOffer", Part::Store));
  return store_->take_continue_offer();
}

Result<void> OstraneCore::record_visit(VerseId verse_id) {
  TRY(check_part("recordVisit", Part::Store));
  return store_->record_visit(verse_id);
}

Result<std::vector<model::RecentPassage>> OstraneCore::list_recent_passages() const {
  TRY(check_part("listRecentPassages", Part::Store));
  const std::vector<VerseId> ids = TRY(store_->recent_visits());
  std::vector<model::RecentPassage> out;
  for (VerseId id : ids) {
    // An id that forms no range or has no reference text is left out, not reported as an error.
    // The result can therefore be shorter than the store's list, but its order is the same.
    auto range = VerseRange::create(id, id);
    if (!range) continue;
    auto reference = refs::format::format(*range, RefStyle::Full);
    if (!reference) continue;
    out.push_back(model::RecentPassage{id, std::move(*reference)});
  }
  return out;
}

}  // namespace ostrane
