#include "commands/areas.hpp"
#include "commands/security_scope.hpp"
#include "json/read.hpp"

namespace ostrane::commands::sync {

Reply exportAnnotations(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  return answer(core->export_annotations(path), write_record);
}

Reply importAnnotations(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  return answer(core->import_annotations(path), write_record);
}

Reply exportMarkdown(Call& c) {
  OSTRANE_STATE(c);
  OSTRANE_ARG(path, c, "path", json::read_string);
  OSTRANE_ARG(current_book, c, "currentBook", json::read_bool);
  return answer(core->export_markdown(path, current_book), write_record);
}

Reply setSyncFolder(Call& c) {
  OSTRANE_STATE(c);
  // Null or absent: forget the sync folder.
  OSTRANE_OPT_ARG(path, c, "path", json::read_string);
  std::optional<std::filesystem::path> folder;
  if (path) folder = std::filesystem::path(*path);
  security_scope::PlatformScope scope;
  return answer(core->set_sync_folder(folder, scope), write_record);
}

Reply getSyncStatus(Call& c) {
  OSTRANE_STATE(c);
  return answer(core->get_sync_status(), write_record);
}

}  // namespace ostrane::commands::sync
