/*
 * Shows GTK's file choosers and print dialog, hands addresses to the desktop, and prints web views
 * through WebKit. Dialogs and print jobs are asynchronous: a call puts its callback in a
 * heap-allocated job, connects signal handlers to it and returns, and a handler later frees the
 * job. Both ways of printing, with the dialog or straight to a PDF, meet in start_print. The
 * classes hold no state of their own, so whatever outlives a call sits in its job.
 */
#include "platform/services.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include "platform/own_environment.hpp"

namespace ostrane::platform {

namespace {

// An extension "txt" becomes the pattern "*.txt". An empty list adds nothing and leaves the
// chooser unfiltered, whereas a filter without extensions matches no file.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      std::string pattern = "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

// The response comes from inside the chooser's own key or button event; freeing the chooser
// there destroys its window while GTK still delivers that event to it, so it is freed from the
// loop once the event is done.
void release_after_event(GtkFileChooserNative* native) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, +[](gpointer p) -> gboolean {
    g_object_unref(p);
    return G_SOURCE_REMOVE;
  }, native, nullptr);
}

// A template because open answers with a list of paths and save with one. The response handler
// deletes the job and schedules the release of native.
template <class Done>
struct DialogJob {
  GtkFileChooserNative* native;
  Done done;
};

class NativeDialogs final : public Dialogs {
 public:
  void open(GtkWindow* parent, const OpenDialogOptions& options,
            std::function<void(std::optional<std::vector<std::string>>)> done) override {
    GtkFileChooserAction action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    // Null leaves the title to GTK, as the two null labels below do for the buttons.
    const char* title = options.title.empty() ? nullptr : options.title.c_str();
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title, parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    // Folders are chosen singly: multiple and directory both true still give a list of one.
    gtk_file_chooser_set_select_multiple(chooser, options.multiple && !options.directory);
    if (!options.directory) add_filters(chooser, options.filters);
    if (!options.default_path.empty()) {
      // An existing folder is opened to show its contents; for another path the chooser goes to
      // the parent and selects the name. "/srv/docs" lists docs, "/srv/docs/a.txt" lists docs with
      // a.txt selected.
      if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
      else
        gtk_file_chooser_set_filename(chooser, options.default_path.c_str());
    }
    using Job = DialogJob<std::function<void(std::optional<std::vector<std::string>>)>>;
    auto* job = new Job{native, std::move(done)};
    g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                       auto* job = static_cast<Job*>(data);
                       std::optional<std::vector<std::string>> paths;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         std::vector<std::string> list;
                         // The caller owns both the list and its strings, so each string is freed
                         // once copied and the nodes afterwards.
                         GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                         for (GSList* l = files; l; l = l->next) {
                           list.emplace_back(static_cast<char*>(l->data));
                           g_free(l->data);
                         }
                         g_slist_free(files);
                         // GTK leaves out choices that have no local path, so even an accepted
                         // dialog can yield an empty list, which is reported as a cancel.
                         if (!list.empty()) paths = std::move(list);
                       }
                       // The callback is moved out first because the job holding it is deleted
                       // before the call. Running it last lets it open another dialog without
                       // touching anything of this one.
                       auto done = std::move(job->done);
                       release_after_event(job->native);
                       delete job;
                       done(std::move(paths));
                     }),
                     job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }

  void save(GtkWindow* parent, const SaveDialogOptions& options,
            std::function<void(std::optional<std::string>)> done) override {
    const char* title = options.title.empty() ? nullptr : options.title.c_str();
    GtkFileChooserNative* native =
        gtk_file_chooser_native_new(title, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, options.filters);
    if (!options.default_path.empty()) {
      char* base = g_path_get_basename(options.default_path.c_str());
      // Only an absolute path sets the folder: "/srv/docs/a.txt" gives folder "/srv/docs" and name
      // "a.txt", while a bare "a.txt" leaves the folder to GTK. The name is set as typed text, so
      // no such file has to exist.
      if (g_path_is_absolute(options.default_path.c_str())) {
        char* dir = g_path_get_dirname(options.default_path.c_str());
        gtk_file_chooser_set_current_folder(chooser, dir);
        g_free(dir);
      }
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(base);
    }
    using Job = DialogJob<std::function<void(std::optional<std::string>)>>;
    auto* job = new Job{native, std::move(done)};
    g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                       auto* job = static_cast<Job*>(data);
                       std::optional<std::string> path;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                           path = f;
                           g_free(f);
                         }
                       }
                       auto done = std::move(job->done);
                       release_after_event(job->native);
                       delete job;
                       done(std::move(path));
                     }),
                     job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  }
};

class DesktopOpener final : public Opener {
 public:
  Result<void> open_url(const std::string& url) override {
    // The program opened gets the environment the app was started with, not the one it made
    // for its own web views.
    GAppLaunchContext* context = g_app_launch_context_new();
    give_started_environment(context);
    GError* err = nullptr;
    // Success means a handler was launched, not that it showed the address.
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &err);
    g_object_unref(context);
    if (!launched) {
      std::string msg = err ? err->message : "unknown error";
      if (err) g_error_free(err);
      return Error::io("the address could not be opened: " + msg);
    }
    return ok();
  }
};

// WebKit emits "finished" after "failed" too, so a failed job gets two reports. The first one
// counts, and only the "finished" handler frees the job.
struct PrintJob {
  WebKitWebView* view;
  std::function<void(Result<void>)> done;
  bool reported = false;
  void report(Result<void> r) {
    if (reported) return;
    // Set before the callback runs, so a report made from inside it is ignored.
    reported = true;
    auto d = std::move(done);
    d(std::move(r));
  }
};

// Runs the operation; the job is freed once the operation has finished or failed.
void start_print(WebKitWebView* view, GtkPrintSettings* settings, GtkPageSetup* setup,
                 std::function<void(Result<void>)> done) {
  // This reference is kept until the "finished" handler drops it; null settings or setup leave the
  // defaults.
  WebKitPrintOperation* op = webkit_print_operation_new(view);
  if (settings) webkit_print_operation_set_print_settings(op, settings);
  if (setup) webkit_print_operation_set_page_setup(op, setup);
  // The job's own reference keeps the view alive until printing ends, even if its window closes
  // meanwhile.
  auto* job = new PrintJob{WEBKIT_WEB_VIEW(g_object_ref(view)), std::move(done)};
  g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                     static_cast<PrintJob*>(data)->report(
                         Error::io(std::string("printing failed: ") + (error ? error->message : "unknown error")));
                   }),
                   job);
  g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer data) {
                     auto* job = static_cast<PrintJob*>(data);
                     job->report(ok());
                     g_object_unref(job->view);
                     delete job;
                     g_object_unref(op);
                   }),
                   job);
  webkit_print_operation_print(op);
}

class DialogPrinter final : public Printer {
 public:
  void print(WebKitWebView* view, GtkWindow* parent, std::function<void(Result<void>)> done) override {
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // Carries the view and the callback while the dialog is open. start_print takes its own
    // reference to the view, so this one can go as soon as that returns.
    struct Pending {
      WebKitWebView* view;
      std::function<void(Result<void>)> done;
    };
    auto* pending = new Pending{WEBKIT_WEB_VIEW(g_object_ref(view)), std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                       auto* p = static_cast<Pending*>(data);
                       auto* unix_dialog = GTK_PRINT_UNIX_DIALOG(d);
                       if (response == GTK_RESPONSE_OK) {
                         // The settings come as a new object to be released here, while the
                         // printer and page setup still belong to the dialog, which is destroyed
                         // last.
                         GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(unix_dialog);
                         GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(unix_dialog);
                         if (printer) gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
                         GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(unix_dialog);
                         start_print(p->view, settings, setup, std::move(p->done));
                         g_object_unref(settings);
                       } else {
                         p->done(ok());  // cancelled: nothing to report
                       }
                       g_object_unref(p->view);
                       delete p;
                       gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     pending);
    gtk_widget_show(dialog);
  }
};

}  // namespace

std::unique_ptr<Dialogs> native_dialogs() { return std::make_unique<NativeDialogs>(); }
std::unique_ptr<Opener> desktop_opener() { return std::make_unique<DesktopOpener>(); }
std::unique_ptr<Printer> dialog_printer() { return std::make_unique<DialogPrinter>(); }

void print_to_pdf(WebKitWebView* view, const std::string& pdf_path, std::function<void(Result<void>)> done) {
  GtkPrintSettings* settings = gtk_print_settings_new();
  GError* err = nullptr;
  char* uri = g_filename_to_uri(pdf_path.c_str(), nullptr, &err);
  if (!uri) {
    std::string msg = err ? err->message : "bad path";
    if (err) g_error_free(err);
    g_object_unref(settings);
    done(Error::io("printing failed: " + msg));
    return;
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set_printer(settings, "Print to File");
  g_free(uri);
  start_print(view, settings, nullptr, std::move(done));
  g_object_unref(settings);
}

}  // namespace ostrane::platform
