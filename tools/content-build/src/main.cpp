// content-build: turns the content sources into the content database.
//   content-build <source folder> <output file> [<report file>]
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "build.hpp"

// Exit codes: 2 for a wrong argument count, 1 for any failure after that, 0 on success.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: content-build <source folder> <output file> [<report file>]\n");
    return 2;
  }
  long long when = static_cast<long long>(std::time(nullptr));
  // SOURCE_DATE_EPOCH fixes the time stamp, so that two builds of the same sources can carry the
  // same one. An empty value counts as unset and leaves the clock's time in place.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    long long v = std::strtoll(epoch, &end, 10);
    // strtoll stops at the first character it cannot read, so "12x" leaves `end` on the x and is
    // refused.
    if (end == nullptr || *end != '\0' || v < 0) {
      std::fprintf(stderr, "content-build: SOURCE_DATE_EPOCH is not a number of seconds: %s\n", epoch);
      return 1;
    }
    when = v;
  }
  ostrane::content_build::BuildOptions options{argv[1], argv[2], ostrane::content_build::iso8601_utc(when)};
  auto result = ostrane::content_build::build(options);
  if (!result) {
    std::fprintf(stderr, "content-build: the content database was not built:\n%s\n", result.error().kind() == ostrane::Error::Kind::Invalid ? result.error().detail().c_str()
                                                                               : result.error().message().c_str());
    return 1;
  }
  for (const std::string& line : result->lines) std::printf("content-build: %s\n", line.c_str());
  if (argc == 4) {
    std::ofstream report(argv[3], std::ios::trunc);
    for (const std::string& line : result->report) report << line << '\n';
    // A file that did not open leaves the stream failed, so this one test after the loop covers
    // opening too.
    if (!report) {
      std::fprintf(stderr, "content-build: cannot write the report %s\n", argv[3]);
      return 1;
    }
    std::printf("content-build: report in %s\n", argv[3]);
  }
  return 0;
}
