#pragma once
// File primitives of the sync and export code. Every step is checked: a short write continues,
// an interrupted call is retried, and fsync and close failures are failures. Errors are
// Error::Io carrying the system's description.
#include <filesystem>
#include <string>
#include <string_view>

#include "ostrane/result.hpp"

namespace ostrane::sync::file_io {

// Reads a regular file whole. Opened non-blocking, so a FIFO or device under the name cannot
// stall the caller; anything but a regular file (after following links) is refused.
Result<std::string> read_regular(const std::filesystem::path& path);

// Writes every byte to the descriptor. A write that accepts nothing fails with
// "failed to write whole buffer".
Result<void> write_all(int fd, std::string_view data);

enum class Target : unsigned char {
  // A path the user picked: created or truncated and written, links followed, no flush.
  Chosen,
  // A name of ours inside a shared folder: a link or a non-regular file there is refused
  // rather than written through, and the bytes are flushed to disk before the close.
  OwnedInSharedFolder,
};

Result<void> write_file(const std::filesystem::path& path, std::string_view text, Target target);

// The path as text, invalid UTF-8 replaced.
std::string display(const std::filesystem::path& path);

}  // namespace ostrane::sync::file_io
