// The Ostrane Bible App.
#include <glib.h>

#include <string>

#include "startup/run.hpp"

namespace {

// Before GTK starts: the windows' WM_CLASS is made from the program's name (GTK 3 gives the
// class half a capital first letter), and the desktop entry's StartupWMClass names that class,
// so a desktop matches the windows to their launcher and icon.
void name_the_program() { g_set_prgname(std::string(ostrane::platform::kApplicationId).c_str()); }

}  // namespace

#ifdef OSTRANE_AUTOMATION
#include <string_view>

// Test builds read one argument: --automation lets a WebDriver session drive the windows.
int main(int argc, char** argv) {
  name_the_program();
  ostrane::startup::RunOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  return ostrane::startup::run(options);
}
#else
int main() {
  name_the_program();
  return ostrane::startup::run();
}
#endif
