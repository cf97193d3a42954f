#pragma once
// What the engine tells the shell about changes it made.
#include <string>
#include <variant>
#include <vector>

#include "ostrane/canon.hpp"

namespace ostrane::events {

struct AnnotationsChanged {
  // Empty: annotations changed in ways not tied to particular verses.
  std::vector<VerseId> verse_ids;
  bool operator==(const AnnotationsChanged&) const = default;
};
struct IndexReady {
  bool operator==(const IndexReady&) const = default;
};
struct OpenUrl {
  std::string url;
  bool operator==(const OpenUrl&) const = default;
};
struct GoToVerse {
  VerseId verse_id = 0;
  bool operator==(const GoToVerse&) const = default;
};

// The variants in their declared order; the index is the kind.
using OstraneEvent = std::variant<AnnotationsChanged, IndexReady, OpenUrl, GoToVerse>;

// "annotationsChanged", "indexReady", "openUrl" or "goToVerse".
const char* kind_name(const OstraneEvent& event);

// Appends the compact JSON form: {"kind":...} with "value" for every kind but indexReady.
void write_json(std::string& out, const OstraneEvent& event);

}  // namespace ostrane::events

namespace ostrane {
using events::OstraneEvent;
}
