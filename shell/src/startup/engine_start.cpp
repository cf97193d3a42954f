/*
 * Takes start-up from a data folder to a state the program can run with, and turns each failure on
 * the way into a sentence for the user. open_core comes first and yields either the core or the
 * reason there is no folder. start_engine then consumes that core, verifies the content if it was
 * located, and tries to open it. Failing there still gives a complete Started, whose state has no
 * content or store, so the caller goes by the outcome and the sentence.
 */
#include "startup/engine_start.hpp"

#include <system_error>

#include "text/utf8.hpp"

namespace ostrane::startup {

std::variant<NoDataDir, OpenedCore> open_core(const Result<std::filesystem::path>& data_dir) {
  if (!data_dir) return NoDataDir{NoDataDir::Kind::Unresolved, {}, data_dir.error().message()};
  std::error_code ec;
  std::filesystem::create_directories(*data_dir, ec);
  // Catches a path that exists but is no folder, such as a plain file. If the test itself fails,
  // the last check keeps its own error instead of replacing it.
  if (!ec && !std::filesystem::is_directory(*data_dir, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return NoDataDir{NoDataDir::Kind::Uncreatable, *data_dir, ec.message()};
  return OpenedCore{*data_dir, std::make_unique<OstraneCore>(*data_dir)};
}

std::string displayable(std::string_view text) {
  if (text::is_valid_utf8(text)) return std::string(text);
  return text::to_valid_utf8(text);
}

std::string sentence_for(const NoDataDir& why) {
  if (why.kind == NoDataDir::Kind::Unresolved)
    return displayable(
        "The app could not find a place to keep your highlights, notes and settings: the system did not say where "
        "this app's data folder is. Nothing is wrong with the scripture text. This is unusual; restarting may clear "
        "it, and if it does not, the detail below is what to report.\n\nDetail: " +
        why.detail);
  // The whole text is made displayable after joining, since both the path and the system's message
  // may hold bytes that are not UTF-8.
  return displayable(
      "The app could not create or write its data folder, where your highlights, notes and settings are kept. "
      "Nothing is wrong with the scripture text. The folder is:\n\n" +
      verify::display_path(why.path) +
      "\n\nIt may be read-only, or the disk may be full. Make it writable or free some space, then open the app "
      "again.\n\nDetail: " +
      why.detail);
}

std::string opened_failed_sentence(std::string_view detail) {
  return displayable(
      "The scripture text was verified, and then could not be opened. Nothing is wrong with the text itself \u2014 "
      "this is the app failing to read a file it had already checked, or failing to open the database that holds "
      "your highlights and notes. Restarting may clear it; if it does not, reinstalling should.\n\nDetail: " +
      std::string(detail));
}

Started start_engine(OpenedCore opened, const content_locate::ContentLocation& where, std::string_view expected_digest) {
  std::optional<verify::VerifiedContent> verified;
  Started::Outcome outcome = Started::Outcome::Reader;
  std::optional<verify::Unverified> unverified;
  std::optional<std::string> sentence;
  if (const auto* found = std::get_if<content_locate::Found>(&where)) {
    auto result = verify::verify_once_per_install(opened.data_dir / "content-verified.json", found->path,
                                                  expected_digest);
    if (auto* pass = std::get_if<verify::VerifiedContent>(&result)) {
      verified = std::move(*pass);
    } else {
      // verified stays empty on this path, and that is what keeps the content from being attached
      // below.
      unverified = std::get<verify::Unverified>(std::move(result));
      outcome = Started::Outcome::Unverified;
      sentence = displayable(content_locate::sentence_for(*unverified));
    }
  } else {
    outcome = Started::Outcome::NotLocated;
    sentence = displayable(content_locate::sentence_for_missing(where));
  }

  // Subscribed before the core is moved into the state, as opened.core is empty after either
  // branch below.
  events::EventReceiver receiver = opened.core->subscribe();
  std::string open_error;
  std::optional<state::AppState> state;
  if (verified) {
    auto made = state::AppState::create(std::move(opened.core), std::move(*verified));
    if (auto* ok = std::get_if<state::AppState>(&made)) {
      state = std::move(*ok);
    } else {
      auto& failed = std::get<state::AppState::Failed>(made);
      open_error = failed.error.message();
      outcome = Started::Outcome::OpenFailed;
      sentence = opened_failed_sentence(open_error);
      // A failed create hands the core back, so a state can still be built around it. Every branch
      // therefore fills state before it is dereferenced in the return.
      state = state::AppState::without_parts(std::move(failed.core));
    }
  } else {
    state = state::AppState::without_parts(std::move(opened.core));
  }
  return Started{outcome, std::move(unverified), std::move(open_error), std::move(sentence), std::move(*state),
                 std::move(receiver)};
}

std::vector<std::pair<std::string, std::string>> refusal_globals(std::string_view sentence) {
  return {{"__OSTRANE_REFUSAL__", displayable(sentence)}};
}

}  // namespace ostrane::startup
