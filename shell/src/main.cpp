// The Ostrane Bible App.
#include "startup/run.hpp"

#ifdef OSTRANE_AUTOMATION
#include <string_view>

// Test builds read one argument: --automation lets a WebDriver session drive the windows.
int main(int argc, char** argv) {
  ostrane::startup::RunOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  return ostrane::startup::run(options);
}
#else
int main() { return ostrane::startup::run(); }
#endif
