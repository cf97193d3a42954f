/*
 * Resolves paths to their real form and tests them against the places the program keeps its data.
 * The export check collects the names the target goes by, compares them with the protected ones,
 * then turns to device and inode for a target that already exists. The sync-folder check is purely
 * a containment test on resolved paths.
 */
#include "sync/own_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "sync/file_io.hpp"

namespace ostrane::sync::own_files {

namespace fs = std::filesystem;

namespace {

// The real path as far as it exists, the rest appended as written.
fs::path resolved(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out;
}

// Compares whole components, so /data2 does not lie within /data, while a path lies within itself.
// Nothing is resolved here, so both arguments must be resolved beforehand.
bool is_within(const fs::path& p, const fs::path& base) {
  auto [b, q] = std::mismatch(base.begin(), base.end(), p.begin(), p.end());
  // A trailing empty component ("dir/") counts as the end.
  return b == base.end() || (std::next(b) == base.end() && b->empty());
}

bool same_inode(const struct stat& a, const fs::path& other) {
  struct stat b {};
  return ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

Result<void> check_export_target(const fs::path& target, const Places& places) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return Error::io_errno(EISDIR);
  std::error_code ec;
  // A bare name such as out.json has an empty parent path, which canonical cannot resolve, so the
  // current folder stands in for it.
  const fs::path parent = fs::canonical(target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec);
  if (ec) return Error::io(ec.message());

  std::vector<fs::path> names{parent / name};
  if (fs::is_symlink(fs::symlink_status(names.front(), ec))) names.push_back(resolved(names.front()));

  const fs::path data = resolved(places.data_dir);
  std::vector<fs::path> own;
  // The names are listed whether or not the files exist now, so a journal that is absent at the
  // moment is still refused.
  for (std::string_view f : kDataFolderFiles) own.push_back(data / f);
  if (places.content) own.push_back(resolved(*places.content));

  const Error refusal = Error::refused(Error::Refusal::OwnFile, file_io::display(target));
  for (const fs::path& n : names) {
    if (std::find(own.begin(), own.end(), n) != own.end() || is_within(n, data / kWebViewFolder)) return refusal;
  }
  // The same file under another name: a hard link, or the folder reached through another mount.
  struct stat st {};
  // A target that does not exist yet fails stat and has no inode to compare.
  if (::stat(names.front().c_str(), &st) == 0) {
    for (const fs::path& o : own)
      if (same_inode(st, o)) return refusal;
  }
  return ok();
}

std::optional<std::string> check_sync_folder(const fs::path& folder, const Places& places) {
  const fs::path real = resolved(folder);
  const std::string shown = file_io::display(folder);
  if (is_within(real, resolved(places.data_dir)))
    return Error::refused(Error::Refusal::SyncInDataFolder, shown).message();
  if (places.content && is_within(real, resolved(*places.content).parent_path()))
    return Error::refused(Error::Refusal::SyncInContentFolder, shown).message();
  return std::nullopt;
}

}  // namespace ostrane::sync::own_files
