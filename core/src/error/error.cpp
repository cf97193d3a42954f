/*
 * Builds the library's errors and words them for people. Each factory sets a kind and puts its
 * details into a few general slots: two texts, two numbers and an optional Problem. What a slot
 * means depends on the kind alone, so a factory and its case in message() must agree on which slot
 * holds what. Sentences are put together only when message() is called.
 */
#include "ostrane/error.hpp"

#include <cstring>

namespace ostrane {

Error Error::io(std::string detail) { Error e(Kind::Io); e.text1_ = std::move(detail); return e; }
// Keeps only the system's text for the code; the number itself is not stored.
Error Error::io_errno(int errnum) { return io(std::strerror(errnum)); }
Error Error::sqlite(std::string detail) { Error e(Kind::Sqlite); e.text1_ = std::move(detail); return e; }
Error Error::json(std::string detail) { Error e(Kind::Json); e.text1_ = std::move(detail); return e; }
Error Error::invalid_reference(std::string text) {
  Error e(Kind::InvalidReference); e.text1_ = std::move(text); return e;
}
Error Error::offset_mismatch(VerseId verse) { Error e(Kind::OffsetMismatch); e.n1_ = verse; return e; }
// The order matters to the wording: found goes to n1_ and understood to n2_, so (9, 7) reads
// "schema 9; this build understands up to 7".
Error Error::schema_too_new(std::int64_t found, std::int64_t understood) {
  Error e(Kind::SchemaTooNew); e.n1_ = found; e.n2_ = understood; return e;
}
Error Error::schema_invalid(std::int64_t found) { Error e(Kind::SchemaInvalid); e.n1_ = found; return e; }
// Both counts are stored as text, not in the number slots, and message() joins them as they are:
// (70, 64) gives "has 70 terms" and "at most 64 at once".
Error Error::too_many_terms(std::size_t terms, std::size_t limit) {
  Error e(Kind::TooManyTerms);
  e.text1_ = std::to_string(terms);
  e.text2_ = std::to_string(limit);
  return e;
}
Error Error::invalid(std::string text) { Error e(Kind::Invalid); e.text1_ = std::move(text); return e; }
// The one factory here that sets problem_. message() dereferences it for this kind without a
// check, so an InvalidAnnotation error must be built through this call.
Error Error::invalid_annotation(Problem problem) {
  Error e(Kind::InvalidAnnotation); e.problem_ = std::move(problem); return e;
}
Error Error::not_found(std::string text) { Error e(Kind::NotFound); e.text1_ = std::move(text); return e; }
Error Error::canon_mismatch(std::string text) {
  Error e(Kind::CanonMismatch); e.text1_ = std::move(text); return e;
}
// The place comes first and the detail second; message() prints them in that order around a colon.
Error Error::text_shape(std::string place, std::string detail) {
  Error e(Kind::TextShape); e.text1_ = std::move(place); e.text2_ = std::move(detail); return e;
}
Error Error::part_missing(std::string operation, std::string part) {
  Error e(Kind::PartMissing); e.text1_ = std::move(operation); e.text2_ = std::move(part); return e;
}

// The reason is stored as a number in n1_, and message() casts it back to Refusal. The limit
// matters only for TooLarge; the other sentences ignore it.
Error Error::refused(Refusal why, std::string shown, std::uint64_t limit) {
  Error e(Kind::Refused);
  e.n1_ = static_cast<std::int64_t>(why);
  e.n2_ = static_cast<std::int64_t>(limit);
  e.text1_ = std::move(shown);
  return e;
}

namespace {
// `shown` goes into the sentence as given, at its start or in its middle, so it has to read well
// as the name of a file or folder.
std::string refusal_sentence(Error::Refusal why, const std::string& shown, std::int64_t limit) {
  using R = Error::Refusal;
  switch (why) {
    case R::NotChosenSave:
      return "Ostrane writes an export only to a file chosen in this window's Save dialog, and " + shown +
             " was not chosen there.";
    case R::NotChosenOpen:
      return "Ostrane imports only a file chosen in this window's Open dialog, and " + shown +
             " was not chosen there.";
    case R::NotChosenFolder:
      return "Ostrane syncs only with a folder chosen in this window's folder dialog, and " + shown +
             " was not chosen there.";
    case R::OwnFile:
      return shown + " is one of Ostrane's own files, so an export will not write over it. Choose another name.";
    case R::NotRegular:
      return shown + " is not a regular file, so an export will not write over it. Choose another name.";
    // The limit is in bytes and the division drops any remainder: 52428800 gives 50 MB, and a
    // limit under 1048576 would read as 0 MB.
    case R::TooLarge:
      return shown + " is larger than " + std::to_string(limit / (1024 * 1024)) +
             " MB, more than any annotations file holds, so it was not read.";
    case R::SyncInDataFolder:
      return shown + " is Ostrane's data folder or inside it. Choose a folder of its own for syncing.";
    case R::SyncInContentFolder:
      return shown + " is the folder of Ostrane's content database or inside it. Choose a folder of its own "
                     "for syncing.";
  }
  // Reached only for a number that matches no Refusal. With no default in the switch, a compiler
  // that checks enum switches can point out a reason added without a sentence.
  return {};
}
}  // namespace

// Invalid and InvalidAnnotation share the same prefix, so the text alone does not tell them apart;
// code that needs the difference has to look at the kind. A new kind needs a case here, or its
// message is empty.
std::string Error::message() const {
  switch (kind_) {
    case Kind::Io: return "I/O error: " + text1_;
    case Kind::Sqlite: return "SQLite error: " + text1_;
    case Kind::Json: return "JSON error: " + text1_;
    case Kind::InvalidReference: return "invalid reference: " + text1_;
    case Kind::OffsetMismatch:
      return "search offsets for verse " + std::to_string(n1_) + " do not match the stored text";
    case Kind::SchemaTooNew:
      return "this annotations database was written by a newer version of Ostrane (schema " +
             std::to_string(n1_) + "; this build understands up to " + std::to_string(n2_) +
             "). Update the app.";
    case Kind::SchemaInvalid:
      return "this annotations database's schema version is not valid (found " + std::to_string(n1_) +
             "); the file may be damaged, or may not have been written by Ostrane.";
    case Kind::TooManyTerms:
      return "that search has " + text1_ + " terms; this searches for at most " + text2_ + " at once";
    case Kind::Invalid: return "invalid annotation: " + text1_;
    case Kind::InvalidAnnotation: return "invalid annotation: " + problem_->message();
    case Kind::NotFound: return "no such record: " + text1_;
    case Kind::CanonMismatch: return "GATE 10 FAILED: canon and the corpus disagree: " + text1_;
    case Kind::TextShape: return "text shape at " + text1_ + ": " + text2_;
    case Kind::PartMissing: return text1_ + " needs the " + text2_ + ", which is not in this build";
    case Kind::Refused: return refusal_sentence(static_cast<Refusal>(n1_), text1_, n2_);
  }
  return {};
}

}  // namespace ostrane
