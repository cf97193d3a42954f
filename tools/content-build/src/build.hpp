#pragma once
// The whole content build: sources in, checked database out.
#include <string>
#include <vector>

#include "ostrane/result.hpp"

namespace ostrane::content_build {

struct BuildOptions {
  std::string source_dir;  // holds bsb-usfm/, naves/, web-red-letter/
  std::string output;      // the database file to write
  std::string built_at;    // ISO-8601 UTC
};

struct BuildSummary {
  std::vector<std::string> lines;     // one per table, then the words-of-Christ coverage
  std::vector<std::string> report;    // verses left unmarked and other notes, for the report file
  std::string verses_sha256;
};

// Fails with every problem found (sources, references, self-checks) in the error's text, one per
// line; the output file is then left untouched.
Result<BuildSummary> build(const BuildOptions& options);

// "2024-08-26T00:00:00Z" from seconds since the epoch.
std::string iso8601_utc(long long seconds);

}  // namespace ostrane::content_build
