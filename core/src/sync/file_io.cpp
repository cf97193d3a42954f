#include "sync/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include "text/utf8.hpp"

namespace ostrane::sync::file_io {

namespace {

// Closes on every path out; close() itself is checked where the bytes matter.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // A failed close can mean lost data (NFS, quotas); EINTR still released the descriptor.
  Result<void> close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return Error::io_errno(errno);
    return ok();
  }

 private:
  int fd_;
};

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Error not_regular(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Error::io_errno(EISDIR);
  return Error::io("not a regular file");
}

}  // namespace

std::string display(const std::filesystem::path& path) { return text::to_valid_utf8(path.string()); }

Result<std::string> read_regular(const std::filesystem::path& path) {
  Fd fd(open_retrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return Error::io_errno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error::io_errno(errno);
  if (!S_ISREG(st.st_mode)) return not_regular(st);
  const auto too_large = [&] { return Error::refused(Error::Refusal::TooLarge, display(path), kMaxReadBytes); };
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return too_large();

  // One buffer sized from fstat; one spare byte notices a file that grew meanwhile.
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (used > kMaxReadBytes) return too_large();
      out.resize(std::min<std::size_t>(out.size() * 2, kMaxReadBytes + 1));
    }
    const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::io_errno(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > kMaxReadBytes) return too_large();
  out.resize(used);
  return out;
}

std::string unreadable_reason(const Error& error) {
  if (error.refusal()) return error.message();
  return "unreadable: " + error.detail();
}

Result<void> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::io_errno(errno);
    }
    if (n == 0) return Error::io("failed to write whole buffer");
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok();
}

namespace {

Result<void> fsync_retrying(int fd) {
  int rc;
  do {
    rc = ::fsync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return Error::io_errno(errno);
  return ok();
}

// The bytes go to a new file beside the target and are renamed over it once flushed: a failure
// at any step leaves the earlier file as it was, and a FIFO or device under the name is never
// opened.
Result<void> replace_file(const std::filesystem::path& chosen, std::string_view text) {
  // A link the user chose is written through: the file it names is the one replaced.
  std::filesystem::path path = chosen;
  struct stat st {};
  if (::lstat(chosen.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(chosen, ec);
    if (!ec) path = std::move(real);
  }
  std::optional<mode_t> kept_mode;  // an existing file keeps its mode; a new one gets the umask's
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      if (S_ISDIR(st.st_mode)) return Error::io_errno(EISDIR);
      return Error::refused(Error::Refusal::NotRegular, display(chosen));
    }
    kept_mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return Error::io_errno(errno);
  }
  const std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  const std::string base = "." + path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp;
  int raw = -1;
  for (int attempt = 0; attempt < 16 && raw < 0; ++attempt) {
    temp = folder / (base + std::to_string(counter.fetch_add(1)));
    raw = open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) return Error::io_errno(errno);
  }
  if (raw < 0) return Error::io_errno(EEXIST);
  Fd fd(raw);
  auto written = [&]() -> Result<void> {
    if (kept_mode && ::fchmod(fd.get(), *kept_mode) != 0) return Error::io_errno(errno);
    TRY(write_all(fd.get(), text));
    TRY(fsync_retrying(fd.get()));
    TRY(fd.close());
    if (::rename(temp.c_str(), path.c_str()) != 0) return Error::io_errno(errno);
    return ok();
  }();
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  Fd dir(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) (void)fsync_retrying(dir.get());
  return ok();
}

}  // namespace

Result<void> write_file(const std::filesystem::path& path, std::string_view text, Target target) {
  if (target == Target::Chosen) return replace_file(path, text);
  // O_NONBLOCK: a FIFO planted under our name fails to open instead of waiting for a reader.
  Fd fd(open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (fd.get() < 0) return Error::io_errno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Error::io_errno(errno);
  if (!S_ISREG(st.st_mode)) return not_regular(st);
  TRY(write_all(fd.get(), text));
  TRY(fsync_retrying(fd.get()));
  return fd.close();
}

}  // namespace ostrane::sync::file_io
