#pragma once
// Finding the content database in the program's resource folder, and the sentences that say
// why the reader will not open.
#include <filesystem>
#include <string>
#include <variant>

#include "ostrane/result.hpp"

namespace ostrane::verify {
struct Unverified;
}

namespace ostrane::content_locate {

struct NoResourceDir {
  std::string detail;
};
struct Missing {
  std::filesystem::path path;
};
struct Found {
  std::filesystem::path path;
};
using ContentLocation = std::variant<NoResourceDir, Missing, Found>;

// "content/bsb.sqlite" under the resource folder; Found only for a regular file (links followed).
ContentLocation locate(const Result<std::filesystem::path>& resource_dir);

std::string sentence_for(const verify::Unverified& why);
// For NoResourceDir or Missing; Found has no sentence and gives the empty text.
std::string sentence_for_missing(const ContentLocation& where);

}  // namespace ostrane::content_locate
