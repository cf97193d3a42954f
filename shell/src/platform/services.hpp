#pragma once
// Native services the pages reach through the bridge, each behind an interface so tests can
// put their own in place.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ostrane/result.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace ostrane::platform {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct OpenDialogOptions {
  bool multiple = false;
  bool directory = false;
  std::vector<FileFilter> filters;
  std::string default_path;
  std::string title;
};

struct SaveDialogOptions {
  std::vector<FileFilter> filters;
  std::string default_path;  // a suggested name, or a path whose folder and name are used
  std::string title;
};

// Answers come later on the main thread; none means cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void open(GtkWindow* parent, const OpenDialogOptions& options,
                    std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void save(GtkWindow* parent, const SaveDialogOptions& options,
                    std::function<void(std::optional<std::string>)> done) = 0;
};

// GtkFileChooserNative, shown without a nested main loop; save asks before overwriting.
std::unique_ptr<Dialogs> native_dialogs();

// Hands an address to the desktop. Only called for an address inside the opener's scope.
class Opener {
 public:
  virtual ~Opener() = default;
  virtual Result<void> open_url(const std::string& url) = 0;
};
std::unique_ptr<Opener> desktop_opener();

// Prints a web view; done runs on the main thread once the job is handed over or abandoned.
class Printer {
 public:
  virtual ~Printer() = default;
  virtual void print(WebKitWebView* view, GtkWindow* parent, std::function<void(Result<void>)> done) = 0;
};
// The platform's print dialog (paper or a PDF), shown without a nested main loop.
std::unique_ptr<Printer> dialog_printer();

// Prints straight to a PDF file with the default page setup (no dialog).
void print_to_pdf(WebKitWebView* view, const std::string& pdf_path, std::function<void(Result<void>)> done);

}  // namespace ostrane::platform
