#pragma once
// File primitives of the sync and export code. Every step is checked: a short write continues,
// an interrupted call is retried, and fsync and close failures are failures. Errors are
// Error::Io carrying the system's description.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "ostrane/result.hpp"

namespace ostrane::sync::file_io {

// The largest annotations file read (an import or another device's file). A heavy user's export
// (10,000 highlights, 5,000 notes, 2,000 bookmarks) is about 11 MB; this leaves room for long notes.
inline constexpr std::uint64_t kMaxReadBytes = 64ull * 1024 * 1024;

// Reads a regular file whole. Opened non-blocking, so a FIFO or device under the name cannot
// stall the caller; anything but a regular file (after following links) is refused, and so is a
// file larger than kMaxReadBytes, before its bytes are read.
Result<std::string> read_regular(const std::filesystem::path& path);

// Why a file could not be read, for a report that lists it: the refusal's own sentence, or
// "unreadable: " and the system's description.
std::string unreadable_reason(const Error& error);

// Writes every byte to the descriptor. A write that accepts nothing fails with
// "failed to write whole buffer".
Result<void> write_all(int fd, std::string_view data);

enum class Target : unsigned char {
  // A path the user picked: written to a temporary name in its folder, flushed and renamed over
  // it, so a failure leaves any earlier file whole. An existing target that is not a regular
  // file (after following a link) is refused; the target itself is never opened.
  Chosen,
  // A name of ours inside a shared folder: a link or a non-regular file there is refused
  // rather than written through, and the bytes are flushed to disk before the close.
  OwnedInSharedFolder,
};

Result<void> write_file(const std::filesystem::path& path, std::string_view text, Target target);

// The path as text, invalid UTF-8 replaced.
std::string display(const std::filesystem::path& path);

}  // namespace ostrane::sync::file_io
