#include "sync/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

  // One buffer sized from fstat; one spare byte notices a file that grew meanwhile.
  std::string out;
  out.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::io_errno(errno);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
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

Result<void> write_file(const std::filesystem::path& path, std::string_view text, Target target) {
  const bool owned = target == Target::OwnedInSharedFolder;
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  // O_NONBLOCK: a FIFO planted under our name fails to open instead of waiting for a reader.
  if (owned) flags |= O_NOFOLLOW | O_NONBLOCK;
  Fd fd(open_retrying(path.c_str(), flags, 0666));
  if (fd.get() < 0) return Error::io_errno(errno);
  if (owned) {
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return Error::io_errno(errno);
    if (!S_ISREG(st.st_mode)) return not_regular(st);
  }
  TRY(write_all(fd.get(), text));
  if (owned) {
    int rc;
    do {
      rc = ::fsync(fd.get());
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return Error::io_errno(errno);
  }
  return fd.close();
}

}  // namespace ostrane::sync::file_io
