// Construction, part checks, device name and events of the facade.
#include "ostrane/core.hpp"

#include <cstdlib>

#include "text/utf8.hpp"

namespace ostrane {

namespace facade {

const char* part_name(Part part) {
  switch (part) {
    case Part::Content: return "content database reader";
    case Part::Store: return "annotations store";
    case Part::Both: return "content database reader and the annotations store";
  }
  // Reached only by a value outside the enum; leaving out a default lets compilers warn when a new
  // part has no case.
  return "";
}

std::string device_name_from(const char* user, const char* username) {
  std::string login = "unknown";
  // USER's value wins over USERNAME's, and a value that is not valid UTF-8 is passed over. With
  // user "reader" the result is "reader (linux)"; with neither usable it is "unknown (linux)".
  if (user && text::is_valid_utf8(user)) {
    login = user;
  } else if (username && text::is_valid_utf8(username)) {
    login = username;
  }
  return login + " (linux)";
}

std::string device_name() { return device_name_from(std::getenv("USER"), std::getenv("USERNAME")); }

}  // namespace facade

OstraneCore::OstraneCore(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {}

// Out of line: the store's type is complete only where the store is built.
OstraneCore::~OstraneCore() = default;

Result<void> OstraneCore::check_part(std::string_view operation, facade::Part need) const {
  using facade::Part;
  // Starts false, so an unhandled part is refused. For Both, the error names the two parts even
  // when just one is absent.
  bool present = false;
  switch (need) {
    case Part::Content: present = has_content(); break;
    case Part::Store: present = has_store(); break;
    case Part::Both: present = has_content() && has_store(); break;
  }
  if (present) return ok();
  return Error::part_missing(std::string(operation), facade::part_name(need));
}

events::EventReceiver OstraneCore::subscribe() { return bus_.subscribe(); }

// Needs no part and does not check the id, so subscribers receive it as given.
void OstraneCore::request_go_to_verse(VerseId verse_id) { emit(events::GoToVerse{verse_id}); }

}  // namespace ostrane
