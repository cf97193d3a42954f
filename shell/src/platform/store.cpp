/*
 * Keeps named JSON object files in memory as ordered lists of a key and its value's JSON text.
 * Operations on entries go through ready, which loads a store on first use: name and folder are
 * checked, then the limit on stores, then the file is read. Changes stay in stores_ until save
 * writes the whole store, and reload throws unsaved ones away. A failed load leaves nothing in
 * stores_, so the next call tries the file again.
 */
#include "platform/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "json/json.hpp"
#include "platform/json_text.hpp"
#include "text/utf8.hpp"

namespace ostrane::platform {

namespace fs = std::filesystem;

namespace {

// The members of a JSON object, each value as compact JSON; a repeated key keeps its first place
// and its last value, as a page reading the file would see it.
Result<std::vector<std::pair<std::string, std::string>>> read_object(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::move(parsed).error();
  if (!parsed->is_object()) return Error::json("the text is not a JSON object");
  std::vector<std::pair<std::string, std::string>> out;
  for (const json::Member& m : parsed->as_object()) {
    std::string compact = json::to_string(m.second);
    auto same = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == m.first; });
    if (same != out.end()) same->second = std::move(compact);
    else out.emplace_back(m.first, std::move(compact));
  }
  return out;
}

// What the engine keeps in the data folder; a page may never reach these through the store.
constexpr std::string_view kEngineFiles[] = {"content-verified.json"};
constexpr std::string_view kEnginePrefix = "ostrane.sqlite";  // the database and its companions

}  // namespace

// Values go in unchecked, so each must already be JSON text. Entries a with 1 and b with true give
// 26 bytes: 2 to open, 10 and 12 for the members, 2 to close. rendered_size has to follow any
// change to this layout.
std::string render_store(const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty()) return "{}\n";
  std::string out = "{\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += "  ";
    out += json_quote(entries[i].first);
    out += ": ";
    out += entries[i].second;
    out += i + 1 < entries.size() ? ",\n" : "\n";
  }
  out += "}\n";
  return out;
}

KeyValueStores::KeyValueStores(fs::path folder) : folder_(std::move(folder)) {}

Result<void> KeyValueStores::check_name(std::string_view name) {
  const std::string shown = ostrane::text::to_valid_utf8(name);
  // A slash could lead to another folder, and a zero byte would make the C calls open a shorter
  // name than the one checked.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return Error::io("the store name \"" + shown + "\" is not a bare file name");
  constexpr std::string_view kSuffix = ".json";
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
    return Error::io("the store name \"" + shown + "\" does not end in .json");
  if (std::find(std::begin(kEngineFiles), std::end(kEngineFiles), name) != std::end(kEngineFiles) ||
      name.substr(0, kEnginePrefix.size()) == kEnginePrefix)
    return Error::io("the store name \"" + shown + "\" is one of the app's own files");
  return ok();
}

namespace {

// Counts the bytes render_store would write. A member takes a 2-byte indent, its quoted key, 2 for
// the colon and space, its value, and 2 for the comma and newline.
std::size_t rendered_size(const std::vector<std::pair<std::string, std::string>>& entries) {
  if (entries.empty()) return 3;  // "{}\n"
  std::size_t n = 4;              // "{\n" and "}\n"
  for (const auto& [k, v] : entries) n += 2 + json_quote(k).size() + 2 + v.size() + 2;
  return n - 1;  // the last member ends without a comma
}

std::string megabytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

}  // namespace

// A new store counts against the others the page has, loaded or on disk.
Result<void> KeyValueStores::room_for(std::string_view name) const {
  std::error_code ec;
  // A store that is loaded or has a file is not new and passes even at the limit.
  if (is_loaded(name) || fs::exists(folder_ / std::string(name), ec)) return ok();
  std::set<std::string, std::less<>> names;
  for (const auto& [n, s] : stores_) names.insert(n);
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // Leaves out the engine's files, save's temporary files and files set aside as unreadable.
    if (check_name(n).ok()) names.insert(n);
  }
  // The new store is not among names: with 15 others it becomes the sixteenth, with 16 it is
  // refused.
  if (names.size() >= kMaxStores)
    return Error::io("the store name \"" + ostrane::text::to_valid_utf8(name) + "\" would make more than the " +
                     std::to_string(kMaxStores) + " stores a page may keep");
  return ok();
}

Result<void> KeyValueStores::usable(std::string_view name) const {
  TRY(check_name(name));
  if (!has_folder())
    return Error::io("there is no data folder, so " + std::string(name) + " cannot be read or saved");
  return ok();
}

bool KeyValueStores::is_loaded(std::string_view name) const { return stores_.find(name) != stores_.end(); }

// A missing file is an empty store, and so is one that is not a JSON object once it has been
// renamed. Other failures return an error, so load does not cache an empty store that a later save
// would write over the file.
Result<KeyValueStores::Store> KeyValueStores::read_file(const std::string& name) {
  fs::path path = folder_ / name;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Store{};
    return Error::io(name + " could not be read: " + std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxStoreBytes) {
    ::close(fd);
    return Error::io(name + " is larger than " + megabytes(kMaxStoreBytes) + ", more than a store may hold, so it was not read");
  }
  std::string text;
  char buf[65536];
  for (;;) {
    // Tested before each read, so text passes the limit by at most one buffer, 65536 bytes. A file
    // of exactly 1048576 bytes is accepted.
    if (text.size() > kMaxStoreBytes) {
      ::close(fd);
      return Error::io(name + " is larger than " + megabytes(kMaxStoreBytes) + ", more than a store may hold, so it was not read");
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return Error::io(name + " could not be read: " + std::strerror(e));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  auto parsed = read_object(text);
  if (parsed) return Store{std::move(parsed).value()};

  // Keep the unreadable file for the user; a fresh store then starts beside it.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // The name no longer ends in .json, so the kept file is neither a store nor counted by room_for.
  fs::path aside = folder_ / (name + ".unreadable-" + std::to_string(ms));
  if (::rename(path.c_str(), aside.c_str()) != 0)
    return Error::io(name + " does not hold a JSON object and could not be kept aside: " +
                     std::strerror(errno));
  std::fprintf(stderr, "ostrane: %s did not hold a JSON object; it was kept as %s\n", name.c_str(),
               aside.filename().c_str());
  return Store{};
}

Result<void> KeyValueStores::load(std::string_view name) {
  TRY(usable(name));
  if (is_loaded(name)) return ok();
  TRY(room_for(name));
  Store s = TRY(read_file(std::string(name)));
  stores_.emplace(std::string(name), std::move(s));
  return ok();
}

Result<void> KeyValueStores::reload(std::string_view name) {
  TRY(usable(name));
  TRY(room_for(name));
  // Read before the old entries are replaced, so a failure keeps them. If the file is gone, the
  // store becomes empty.
  Store s = TRY(read_file(std::string(name)));
  stores_.insert_or_assign(std::string(name), std::move(s));
  return ok();
}

// The pointer leads into stores_; std::map does not move its nodes, so loading another store
// leaves it valid.
Result<KeyValueStores::Store*> KeyValueStores::ready(std::string_view name) {
  TRY(load(name));
  return &stores_.find(name)->second;
}

Result<std::optional<std::string>> KeyValueStores::get(std::string_view name, std::string_view key) {
  Store* s = TRY(ready(name));
  for (const auto& [k, v] : s->entries)
    if (k == key) return std::optional<std::string>(v);
  return std::optional<std::string>();
}

Result<void> KeyValueStores::set(std::string_view name, std::string_view key, std::string value_json) {
  Store* s = TRY(ready(name));
  auto same = std::find_if(s->entries.begin(), s->entries.end(), [&](const auto& e) { return e.first == key; });
  // Measured with the new value in place; refused, the store stays as it was.
  std::size_t size = rendered_size(s->entries);
  // Replacing swaps one value's bytes for the other's. A new key adds 6 bytes beside key and
  // value: in an empty store of 3 bytes, "a" with 1 adds 6 + 3 + 1 and gives 13, as rendered_size
  // would count.
  if (same != s->entries.end()) size = size - same->second.size() + value_json.size();
  else size += 6 + json_quote(key).size() + value_json.size();  // the indent, ": " and the line's end
  if (size > kMaxStoreBytes)
    return Error::io("the store \"" + std::string(name) + "\" would hold more than " + megabytes(kMaxStoreBytes) +
                     ", more than a page may keep in one store");
  if (same != s->entries.end()) {
    same->second = std::move(value_json);
    return ok();
  }
  s->entries.emplace_back(std::string(key), std::move(value_json));
  return ok();
}

Result<bool> KeyValueStores::has(std::string_view name, std::string_view key) {
  Store* s = TRY(ready(name));
  for (const auto& e : s->entries)
    if (e.first == key) return true;
  return false;
}

Result<bool> KeyValueStores::remove(std::string_view name, std::string_view key) {
  Store* s = TRY(ready(name));
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
    if (it->first == key) {
      s->entries.erase(it);
      return true;
    }
  }
  return false;
}

// Empties the store in memory; its file stays as it is until save writes "{}".
Result<void> KeyValueStores::clear(std::string_view name) {
  Store* s = TRY(ready(name));
  s->entries.clear();
  return ok();
}

Result<std::vector<std::string>> KeyValueStores::keys(std::string_view name) {
  Store* s = TRY(ready(name));
  std::vector<std::string> out;
  for (const auto& e : s->entries) out.push_back(e.first);
  return out;
}

Result<std::vector<std::string>> KeyValueStores::values(std::string_view name) {
  Store* s = TRY(ready(name));
  std::vector<std::string> out;
  for (const auto& e : s->entries) out.push_back(e.second);
  return out;
}

Result<std::vector<std::pair<std::string, std::string>>> KeyValueStores::entries(std::string_view name) {
  Store* s = TRY(ready(name));
  return s->entries;
}

Result<std::size_t> KeyValueStores::length(std::string_view name) {
  Store* s = TRY(ready(name));
  return s->entries.size();
}

namespace {
Result<void> write_all(int fd, const std::string& data, const std::string& what) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::io(what + " could not be written: " + std::strerror(errno));
    }
    // A write may take only part: of 10 bytes, 4 written leaves 6 to send from offset 4.
    done += static_cast<std::size_t>(n);
  }
  return ok();
}
}  // namespace

// A store not used before is loaded first, so saving it rewrites what its file holds.
Result<void> KeyValueStores::save(std::string_view name) {
  Store* s = TRY(ready(name));
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return Error::io(std::string(name) + " could not be saved: " + ec.message());
  std::string n(name);
  fs::path final_path = folder_ / n;
  // In the same folder, so the rename stays on one file system and replaces the old file in one
  // step. The process id keeps two running processes from sharing a temporary file.
  fs::path tmp = folder_ / ("." + n + ".tmp-" + std::to_string(::getpid()));
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Error::io(n + " could not be saved: " + std::strerror(errno));
  Result<void> w = write_all(fd, render_store(s->entries), n);
  // Flushed before the rename; otherwise a crash could leave the final name on incomplete data.
  if (w && ::fsync(fd) != 0) w = Error::io(n + " could not be flushed: " + std::strerror(errno));
  ::close(fd);
  if (w && ::rename(tmp.c_str(), final_path.c_str()) != 0)
    w = Error::io(n + " could not be saved: " + std::strerror(errno));
  // After a failed step the final file has not been replaced, and just the temporary one is
  // removed.
  if (!w) {
    ::unlink(tmp.c_str());
    return w;
  }
  // Makes the rename itself last through a crash. A failure here is not reported, as the new file
  // is already in place.
  int dfd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return ok();
}

}  // namespace ostrane::platform
