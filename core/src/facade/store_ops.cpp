// The facade's operations over the annotation store.
//
// The store is not in this build yet: past its part check each operation answers as a build
// without the store does. Wiring one means replacing its last line with the store call (and
// the event after success, emitted once the store has returned).
#include "ostrane/core.hpp"

namespace ostrane {

using facade::Part;

namespace {
Error store_unbuilt(std::string_view operation, Part need) {
  return Error::part_missing(std::string(operation), facade::part_name(need));
}
}  // namespace

Result<std::optional<std::string>> OstraneCore::get_pref(const std::string&) const {
  TRY(check_part("getPref", Part::Store));
  return store_unbuilt("getPref", Part::Store);
}

Result<bool> OstraneCore::delete_note(const std::string&) {
  TRY(check_part("deleteNote", Part::Store));
  return store_unbuilt("deleteNote", Part::Store);
}

// After the store's count comes back: emit annotationsChanged with
// facade::range_verse_ids(VerseRange::create(start, end)), also for a count of 0; no event when
// the range does not form.
Result<std::uint32_t> OstraneCore::clear_highlight(VerseId, VerseId) {
  TRY(check_part("clearHighlight", Part::Store));
  return store_unbuilt("clearHighlight", Part::Store);
}

}  // namespace ostrane
