#pragma once
// The start-up steps that need no window: the data folder and the facade, the content located
// and verified, the bus subscribed, the state built. The app and the headless harness share
// them.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "content_locate/content_locate.hpp"
#include "events/bus.hpp"
#include "ostrane/core.hpp"
#include "ostrane/result.hpp"
#include "state/app_state.hpp"
#include "verify/verify.hpp"

namespace ostrane::startup {

struct NoDataDir {
  enum class Kind { Unresolved, Uncreatable };
  Kind kind = Kind::Unresolved;
  std::filesystem::path path;  // Uncreatable: the folder
  std::string detail;
};

struct OpenedCore {
  std::filesystem::path data_dir;
  std::unique_ptr<OstraneCore> core;  // only the data folder set
};

// Creates the folder with its parents (0777 before the umask); opens no database.
std::variant<NoDataDir, OpenedCore> open_core(const Result<std::filesystem::path>& data_dir);

std::string sentence_for(const NoDataDir& why);
std::string opened_failed_sentence(std::string_view detail);

// How the content fared, for the sentence and for the harness's report.
struct Started {
  enum class Outcome { Reader, NotLocated, Unverified, OpenFailed };
  Outcome outcome = Outcome::Reader;
  std::optional<verify::Unverified> unverified;
  std::string open_error;             // OpenFailed: the engine error's message
  std::optional<std::string> sentence;  // none: the reader opens
  state::AppState state;
  events::EventReceiver receiver;
};

// Verifies the located content (the cache in the data folder), subscribes to the bus, and
// attaches content and store when verified.
Started start_engine(OpenedCore opened, const content_locate::ContentLocation& where, std::string_view expected_digest);

// The page globals of the refusal window: the sentence under `__OSTRANE_REFUSAL__`.
std::vector<std::pair<std::string, std::string>> refusal_globals(std::string_view sentence);

// The text in a form every JSON writer takes: invalid UTF-8 replaced.
std::string displayable(std::string_view text);

}  // namespace ostrane::startup
