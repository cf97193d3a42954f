/*
 * Answers framework commands from pages by turning the name into its permission form, finding that
 * in one table and running the handler beside it. The arguments are parsed first and travel with
 * the window and the responder in a FrameworkCall. A handler replies before it returns, or copies
 * the responder into a callback when a dialog or print job has to finish first. The argument
 * readers send refusals themselves, so a handler that gets nothing back must return without
 * replying again. Paths picked in dialogs are recorded on the window's entry, where
 * dialog_returned looks them up.
 */
#include "platform/framework_commands.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "json/read.hpp"
#include "platform/app_impl.hpp"
#include "platform/grants.hpp"
#include "platform/json_text.hpp"

namespace ostrane::platform {

namespace {

// One request for a framework command. The argument readers answer the page with the command
// bridge's refusal texts and give none; the handler then simply returns.
class FrameworkCall {
 public:
  FrameworkCall(App::Impl& impl, WindowEntry& window, std::string_view command, json::Value args,
                const Responder& reply)
      : impl(impl), window(window), command(command), reply(reply), args_(std::move(args)) {}

  // These are references, and the call ends when the handler returns. Work that finishes later
  // must copy the responder and the label and find the window again by that label.
  App::Impl& impl;
  WindowEntry& window;
  std::string_view command;  // the name after the "|": "set_title"
  const Responder& reply;

  // The member (the last one when a key repeats), or null.
  const json::Value* member(std::string_view key) const {
    // The scan does not stop at the first hit, so a later duplicate wins, as with JSON.parse in a
    // page. Arguments that are not an object have no members, and a required key is then reported
    // as missing.
    const json::Value* found = nullptr;
    if (args_.is_object())
      for (const auto& [k, v] : args_.as_object())
        if (k == key) found = &v;
    return found;
  }

  // A missing key and a value of the wrong type are refused with different reasons. Either way the
  // reply has already been sent when this returns none.
  std::optional<std::string> required_string(std::string_view key) {
    const json::Value* v = member(key);
    if (!v) {
      refuse(key, "command " + std::string(command) + " missing required key " + std::string(key));
      return std::nullopt;
    }
    auto s = json::read_string(*v);
    if (!s) {
      refuse(key, s.error().detail());
      return std::nullopt;
    }
    return std::move(s).value();
  }

  // With set_title and no title the page reads: invalid args `title` for command `set_title`:
  // command set_title missing required key title.
  void refuse(std::string_view key, const std::string& reason) {
    reply.reject_text("invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason);
  }

  void answer(const Result<void>& r) {
    if (r) reply.resolve("null");
    else reply.reject_text(r.error().message());
  }

 private:
  json::Value args_;
};

// Pass quote_items as false when the items are JSON text already, such as stored values or
// path_json results; quoting those again would turn them into strings of JSON. Keys are plain text
// and need true.
std::string json_list(const std::vector<std::string>& items, bool quote_items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += quote_items ? json_quote(items[i]) : items[i];
  }
  return out + "]";
}

// ---- Dialog options -------------------------------------------------------------------------

// Reads the "options" member field by field; absent and null fields keep their defaults.
class DialogOptionsReader {
 public:
  explicit DialogOptionsReader(FrameworkCall& call) : call_(call) {
    const json::Value* o = call.member("options");
    // Options of any other type are refused at once, and the readers called afterwards then do
    // nothing.
    if (o && !o->is_null() && !o->is_object()) fail(json::invalid_type(*o, "a map").detail());
    else options_ = o;
  }
  bool ok() const { return ok_; }

  void flag(const char* key, bool& out) {
    if (const json::Value* v = field(key)) take(json::read_bool(*v), out);
  }
  void text(const char* key, std::string& out) {
    if (const json::Value* v = field(key)) take(json::read_string(*v), out);
  }
  // A filter must have a name, while missing extensions leave an empty list. Filters read before a
  // failure remain in out, so the caller must check ok() before using it.
  void filters(std::vector<FileFilter>& out) {
    const json::Value* list = field("filters");
    if (!list) return;
    if (!list->is_array()) return fail(json::invalid_type(*list, "a sequence").detail());
    for (const json::Value& f : list->as_array()) {
      if (!f.is_object()) return fail(json::invalid_type(f, "struct FileFilter").detail());
      FileFilter filter;
      const json::Value* name = f.find("name");
      if (!name) return fail(json::missing_field("name").detail());
      if (!take(json::read_string(*name), filter.name)) return;
      // Looked up with find and not field(), so a null here is refused as not being a sequence
      // instead of counting as absent.
      if (const json::Value* exts = f.find("extensions")) {
        if (!exts->is_array()) return fail(json::invalid_type(*exts, "a sequence").detail());
        for (const json::Value& e : exts->as_array()) {
          std::string ext;
          if (!take(json::read_string(e), ext)) return;
          filter.extensions.push_back(std::move(ext));
        }
      }
      out.push_back(std::move(filter));
    }
  }

 private:
  // After the first failure each field reads as absent. A handler can therefore call all its
  // readers in a row and check ok() once at the end.
  const json::Value* field(const char* key) const {
    if (!ok_ || !options_) return nullptr;
    const json::Value* v = options_->find(key);
    return v && !v->is_null() ? v : nullptr;
  }
  // Stores the value only on success, so a refused field leaves the default in out.
  template <class T>
  bool take(Result<T> r, T& out) {
    if (!r) {
      fail(r.error().detail());
      return false;
    }
    out = std::move(r).value();
    return true;
  }
  // Only the first failure is reported, which keeps the request to a single reply.
  void fail(const std::string& reason) {
    if (ok_) call_.refuse("options", reason);
    ok_ = false;
  }

  FrameworkCall& call_;
  const json::Value* options_ = nullptr;
  bool ok_ = true;
};

// ---- Handlers ---------------------------------------------------------------------------------

void answer_null(FrameworkCall& c) { c.reply.resolve("null"); }

void set_title(FrameworkCall& c) {
  auto title = c.required_string("title");
  if (!title) return;
  c.impl.self->set_window_title(c.window.label, *title);
  c.reply.resolve("null");
}

// The window goes after the reply, from the main queue: the request's own signal is still being
// emitted by the view that closing destroys.
void close(FrameworkCall& c) {
  c.reply.resolve("null");
  // The label is copied because neither the call nor its window reference can be relied on by the
  // time the queued task runs.
  c.impl.post([impl = &c.impl, label = c.window.label] { impl->self->close_window(label); });
}

void minimize(FrameworkCall& c) {
  c.impl.self->minimize_window(c.window.label);
  c.reply.resolve("null");
}

void toggle_maximize(FrameworkCall& c) {
  c.impl.self->toggle_maximize_window(c.window.label);
  c.reply.resolve("null");
}

// The reply waits for the printer's callback, which holds its own copy of the responder because
// the call is gone by then.
void print(FrameworkCall& c) {
  c.impl.printer->print(c.window.view, GTK_WINDOW(c.window.window), [r = c.reply](Result<void> done) {
    if (done) r.resolve("null");
    else r.reject_text(done.error().message());
  });
}

// The answer is kept by the window that asked, if it is still open: the commands that take a
// path from its page accept only what its dialogs returned.
void remember_choice(App::Impl& impl, const std::string& label, DialogUse use, const std::string& path) {
  // The window is looked up again because it may have closed while the dialog was open; the choice
  // is then dropped. The use is part of the entry, so a path from a save dialog does not pass as
  // one chosen for opening.
  if (WindowEntry* w = impl.find_window(label)) w->dialog_paths.emplace(use, path);
}

void open_dialog(FrameworkCall& c) {
  OpenDialogOptions opts;
  DialogOptionsReader read(c);
  read.flag("multiple", opts.multiple);
  read.flag("directory", opts.directory);
  read.filters(opts.filters);
  read.text("defaultPath", opts.default_path);
  read.text("title", opts.title);
  // The refusal has been sent by the reader, and no dialog appears.
  if (!read.ok()) return;
  const DialogUse use = opts.directory ? DialogUse::Folder : DialogUse::Open;
  c.impl.dialogs->open(GTK_WINDOW(c.window.window), opts,
                       [r = c.reply, multiple = opts.multiple, impl = &c.impl, label = c.window.label,
                        use](std::optional<std::vector<std::string>> paths) {
                         // No choice and an empty choice both answer null, which also means
                         // front() below has an element.
                         if (!paths || paths->empty()) return r.resolve("null");
                         // All paths are turned into JSON before any is remembered, so one name
                         // that is not valid UTF-8 refuses the whole choice and records nothing.
                         std::vector<std::string> quoted;
                         for (const auto& p : *paths) {
                           auto q = path_json(p);
                           if (!q) return r.reject_text(unusable_path_sentence(p));
                           quoted.push_back(std::move(*q));
                         }
                         for (const auto& p : *paths) remember_choice(*impl, label, use, p);
                         // The shape follows the option and not the count: one file picked with
                         // multiple set gives ["/a"], without it "/a". The items are quoted
                         // already, hence false.
                         r.resolve(multiple ? json_list(quoted, false) : quoted.front());
                       });
}

void save_dialog(FrameworkCall& c) {
  SaveDialogOptions opts;
  DialogOptionsReader read(c);
  read.filters(opts.filters);
  read.text("defaultPath", opts.default_path);
  read.text("title", opts.title);
  if (!read.ok()) return;
  c.impl.dialogs->save(GTK_WINDOW(c.window.window), opts,
                       [r = c.reply, impl = &c.impl, label = c.window.label](std::optional<std::string> path) {
                         if (!path) return r.resolve("null");
                         auto q = path_json(*path);
                         if (!q) return r.reject_text(unusable_path_sentence(*path));
                         // Recorded before the reply goes out, so a command the page sends on
                         // receiving the path already finds it.
                         remember_choice(*impl, label, DialogUse::Save, *path);
                         r.resolve(*q);
                       });
}

void open_url(FrameworkCall& c) {
  auto url = c.required_string("url");
  if (!url) return;
  // Exact addresses only; nothing outside the scope reaches the desktop.
  if (!opener_allows(*url)) return c.reply.reject_text("Not allowed to open the address " + *url);
  c.answer(c.impl.opener->open_url(*url));
}

// Being in the table, this command answers with its own refusal and not with "not found".
void share_text(FrameworkCall& c) { c.reply.reject_text("not supported"); }

// ---- The key-value store ----------------------------------------------------------------------

// The store's name from the page, checked; none with the refusal given.
std::optional<std::string> store_name(FrameworkCall& c) {
  // Both the type of the argument and the name itself are checked here, before any handler touches
  // a store.
  auto path = c.required_string("path");
  if (!path) return std::nullopt;
  if (auto checked = KeyValueStores::check_name(*path); !checked) {
    c.reply.reject_text(checked.error().message());
    return std::nullopt;
  }
  return path;
}

// Runs body only with a checked name; otherwise the refusal has gone out already. Body runs before
// this returns, so the handlers' lambdas may capture by reference.
template <class F>
void with_store(FrameworkCall& c, F body) {
  if (auto name = store_name(c)) body(*c.impl.stores, *name);
}

// The name is checked before the key, so when both are bad the page hears about the path only.
template <class F>
void with_store_key(FrameworkCall& c, F body) {
  auto name = store_name(c);
  if (!name) return;
  auto key = c.required_string("key");
  if (!key) return;
  body(*c.impl.stores, *name, *key);
}

void store_load(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    auto r = s.load(name);
    // A loaded store is answered by its name as a JSON string, the same answer get_store gives for
    // it.
    if (r) c.reply.resolve(json_quote(name));
    else c.answer(r);
  });
}
// Asks only whether the store is loaded and does not load it; null tells the page that it is not.
void store_get_store(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    c.reply.resolve(s.is_loaded(name) ? json_quote(name) : "null");
  });
}
void store_reload(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) { c.answer(s.reload(name)); });
}
void store_get(FrameworkCall& c) {
  with_store_key(c, [&](KeyValueStores& s, const std::string& name, const std::string& key) {
    auto r = s.get(name, key);
    if (!r) return c.reply.reject_text(r.error().message());
    // The stored value is JSON text and goes out unchanged. An absent key answers null, just as a
    // stored null does; has is the command to ask about presence.
    c.reply.resolve(r->value_or("null"));
  });
}
// The value is kept as JSON text, so the string a is stored with its quotes and get can send it
// back as it is. A missing value is stored as null.
void store_set(FrameworkCall& c) {
  with_store_key(c, [&](KeyValueStores& s, const std::string& name, const std::string& key) {
    const json::Value* value = c.member("value");
    c.answer(s.set(name, key, value ? json::to_string(*value) : "null"));
  });
}
void store_has(FrameworkCall& c) {
  with_store_key(c, [&](KeyValueStores& s, const std::string& name, const std::string& key) {
    auto r = s.has(name, key);
    if (!r) return c.reply.reject_text(r.error().message());
    c.reply.resolve(*r ? "true" : "false");
  });
}
void store_delete(FrameworkCall& c) {
  with_store_key(c, [&](KeyValueStores& s, const std::string& name, const std::string& key) {
    auto r = s.remove(name, key);
    if (!r) return c.reply.reject_text(r.error().message());
    c.reply.resolve(*r ? "true" : "false");
  });
}
void store_clear(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) { c.answer(s.clear(name)); });
}
void store_save(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) { c.answer(s.save(name)); });
}
void store_keys(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    auto r = s.keys(name);
    if (!r) return c.reply.reject_text(r.error().message());
    c.reply.resolve(json_list(*r, true));
  });
}
void store_values(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    auto r = s.values(name);
    if (!r) return c.reply.reject_text(r.error().message());
    // Values are JSON text already and go in unquoted, unlike the keys above.
    c.reply.resolve(json_list(*r, false));
  });
}
void store_entries(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    auto r = s.entries(name);
    if (!r) return c.reply.reject_text(r.error().message());
    // Builds pairs such as [["a",1],["b","x"]]: the key is plain text and is quoted here, the
    // value is JSON text and is not.
    std::string out = "[";
    for (std::size_t i = 0; i < r->size(); ++i) {
      if (i) out += ',';
      out += "[" + json_quote((*r)[i].first) + "," + (*r)[i].second + "]";
    }
    c.reply.resolve(out + "]");
  });
}
void store_length(FrameworkCall& c) {
  with_store(c, [&](KeyValueStores& s, const std::string& name) {
    auto r = s.length(name);
    if (!r) return c.reply.reject_text(r.error().message());
    c.reply.resolve(std::to_string(*r));
  });
}

// The permission is written in the form permission_for produces, with a colon; a name with the
// page's "|" would never be found.
struct FrameworkCommand {
  std::string_view permission;
  void (*run)(FrameworkCall&);
};

// The search takes the first row that matches, so each permission should appear once. Two names
// may share a handler, as clear and reset do.
constexpr FrameworkCommand kCommands[] = {
    {"event:listen", answer_null},  // listeners live in the page; events reach every page
    {"window:set_title", set_title},
    {"window:close", close},
    {"window:minimize", minimize},
    {"window:toggle_maximize", toggle_maximize},
    {"webview:print", print},
    {"dialog:open", open_dialog},
    {"dialog:save", save_dialog},
    {"opener:open_url", open_url},
    {"share:share_text", share_text},
    {"store:load", store_load},
    {"store:get_store", store_get_store},
    {"store:reload", store_reload},
    {"store:get", store_get},
    {"store:set", store_set},
    {"store:has", store_has},
    {"store:delete", store_delete},
    {"store:clear", store_clear},
    {"store:reset", store_clear},
    {"store:save", store_save},
    {"store:keys", store_keys},
    {"store:values", store_values},
    {"store:entries", store_entries},
    {"store:length", store_length},
};

}  // namespace

// The views point at the table's string literals and stay valid for the whole run.
std::vector<std::string_view> framework_command_permissions() {
  std::vector<std::string_view> out;
  for (const auto& c : kCommands) out.push_back(c.permission);
  return out;
}

// Each way out before the handler runs sends its own rejection. The window pointer is dereferenced
// without a test, so the caller must pass an open window.
void App::Impl::run_framework_command(WindowEntry* w, const std::string& name, const std::string& args_json,
                                      const Responder& reply) {
  // Holds the text that permission, short_name and the call's command all view, so it must outlive
  // them and stay unchanged.
  std::string storage;
  std::string_view permission = permission_for(name, storage);
  const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                     [&](const FrameworkCommand& c) { return c.permission == permission; });
  if (permission.empty() || command == std::end(kCommands)) return reply.reject_text("Command " + name + " not found");
  // For "plugin:store|get" the permission is "store:get" and the short name "get", which the
  // refusal texts use.
  std::string_view short_name = permission.substr(permission.find(':') + 1);
  // Read strictly: a lone surrogate, which a lenient reader would cut short, is refused.
  auto args = json::parse(args_json);
  if (!args) {
    return reply.reject_text("invalid args for command `" + std::string(short_name) + "`: " + args.error().detail());
  }
  FrameworkCall call(*this, *w, short_name, std::move(args).value(), reply);
  command->run(call);
}

// Main thread only. The use and the path must both equal a recorded entry, with the path compared
// byte for byte, so another spelling of the same file is not accepted. A window that is no longer
// open gives false.
bool App::dialog_returned(std::string_view label, DialogUse use, std::string_view path) const {
  impl_->expect_main_thread("dialog_returned");
  const WindowEntry* w = impl_->find_window(label);
  return w && w->dialog_paths.find(std::make_pair(use, std::string(path))) != w->dialog_paths.end();
}

}  // namespace ostrane::platform
