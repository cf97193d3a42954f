#include "commands/areas.hpp"
#include "commands/security_scope.hpp"
#include "json/read.hpp"
#include "text/utf8.hpp"

namespace ostrane::security_scope {

Error not_chosen(PathUse use, std::string_view path) {
  const std::string shown = text::to_valid_utf8(path);
  switch (use) {
    case PathUse::Save: return Error::refused(Error::Refusal::NotChosenSave, shown);
    case PathUse::Open: return Error::refused(Error::Refusal::NotChosenOpen, shown);
    case PathUse::Folder: break;
  }
  return Error::refused(Error::Refusal::NotChosenFolder, shown);
}

}  // namespace ostrane::security_scope

namespace ostrane::commands::sync {

namespace {

using security_scope::PathUse;

// Only an absolute path the sending window's own dialog returned for this use; a relative one
// would be resolved against whatever folder the program was started in.
bool chosen(Call& c, PathUse use, const std::string& path) {
  return !path.empty() && path.front() == '/' && c.host().dialog_returned(c.window(), use, path);
}

// The parts are checked first, as for every command: a build without them says so whatever the
// path. None when the path may be used, else the reply.
std::optional<Reply> refuse_path(Call& c, OstraneCore& core, facade::Part part, PathUse use, const std::string& path) {
  if (auto parts = core.check_part(c.name(), part); !parts) return reply_error(std::move(parts).error());
  if (!chosen(c, use, path)) return reply_error(security_scope::not_chosen(use, path));
  return std::nullopt;
}

}  // namespace

Reply exportAnnotations(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  if (auto refused = refuse_path(c, *core, facade::Part::Both, PathUse::Save, path)) return *refused;
  return answer(core->export_annotations(path), write_record);
}

Reply importAnnotations(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  if (auto refused = refuse_path(c, *core, facade::Part::Both, PathUse::Open, path)) return *refused;
  return answer(core->import_annotations(path), write_record);
}

Reply exportMarkdown(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  OSTRANE_ARG(current_book, c, "currentBook", json::read_bool);
  if (auto refused = refuse_path(c, *core, facade::Part::Both, PathUse::Save, path)) return *refused;
  return answer(core->export_markdown(path, current_book), write_record);
}

Reply setSyncFolder(Call& c) {
  OSTRANE_STATE(c);
  // Null or absent: forget the sync folder.
  OSTRANE_OPT_ARG(path, c, "path", json::read_string);
  std::optional<std::filesystem::path> folder;
  if (path) {
    if (auto refused = refuse_path(c, *core, facade::Part::Store, PathUse::Folder, *path)) return *refused;
    folder = std::filesystem::path(*path);
  }
  security_scope::PlatformScope scope;
  return answer(core->set_sync_folder(folder, scope), write_record);
}

Reply getSyncStatus(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->get_sync_status(), write_record);
}

}  // namespace ostrane::commands::sync
