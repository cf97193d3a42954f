#pragma once
// Writing the content database.
#include <string>

#include "model.hpp"
#include "ostrane/result.hpp"

namespace ostrane::content_build {

// The footnote body as the stored run list: [{"t":...,"i":1},{"t":...,"ref":[id]}].
std::string runs_json(const std::vector<Run>& runs);

// Writes every table, the full-text tables and the indexes into a new file at `path`, replacing
// any file there. The caller moves it into place once the checks have passed.
Result<void> write_database(const Content& content, const std::string& path);

}  // namespace ostrane::content_build
