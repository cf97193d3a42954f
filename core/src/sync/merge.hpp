#pragma once
// Last-writer-wins merge of annotation record sets, with tombstones and note losses.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/sync_records.hpp"
#include "sync/file.hpp"

namespace ostrane::sync {

// One side of a merge: the five record lists.
struct Snapshot {
  std::vector<SyncHighlight> highlights;
  std::vector<SyncNote> notes;
  std::vector<SyncBookmark> bookmarks;
  std::vector<SyncBookmarkGroup> bookmark_groups;
  std::vector<SyncGroupItem> group_items;

  static Snapshot from_file(const SyncFile& file);
  bool operator==(const Snapshot&) const = default;
};

template <class R>
struct Loss {
  R record;
  bool operator==(const Loss&) const = default;
};

struct MergeOutcome {
  Snapshot merged;
  std::vector<Loss<SyncNote>> note_losses;
  std::vector<model::DeviceSkew> clock_warnings;
};

// A merge result held by pointer: the records stay where they are (the local set, the files
// merged so far), so merging a file copies none of them. After a merge each kind is in strict
// id order.
struct Running {
  std::vector<const SyncHighlight*> highlights;
  std::vector<const SyncNote*> notes;
  std::vector<const SyncBookmark*> bookmarks;
  std::vector<const SyncBookmarkGroup*> bookmark_groups;
  std::vector<const SyncGroupItem*> group_items;

  // The snapshot's records in its own order; the snapshot must outlive the result.
  static Running of(const Snapshot& s);
  static Running of(const SyncFile& f);
  Snapshot copy() const;
};

// A record that now stands where the running result held another version of its id (`before`),
// or none (null).
template <class R>
struct Replaced {
  const R* record;
  const R* before;
  std::optional<bool> same_fingerprint;  // of the two, when the merge already knew it
};

// One file merged into a running result.
struct Step {
  Running result;
  std::vector<Replaced<SyncHighlight>> highlights;
  std::vector<Replaced<SyncNote>> notes;
  std::vector<Replaced<SyncBookmark>> bookmarks;
  std::vector<Replaced<SyncBookmarkGroup>> bookmark_groups;
  std::vector<Replaced<SyncGroupItem>> group_items;
  std::vector<Loss<SyncNote>> note_losses;
  std::optional<model::DeviceSkew> clock_warning;
};

namespace merge {

// SHA-256 over the parts, each followed by 0x1F, as 64 lower-case hex digits.
std::string fingerprint(const std::vector<std::string>& parts);

std::string fingerprint(const SyncHighlight& r);
std::string fingerprint(const SyncNote& r);
std::string fingerprint(const SyncBookmark& r);
std::string fingerprint(const SyncBookmarkGroup& r);
std::string fingerprint(const SyncGroupItem& r);

// Merges one file's records (`incoming`, which must outlive the result) into `running`; `file`
// gives the header the clock warning reads.
Step merge_file(const Running& running, const SyncFile& file, const Snapshot& incoming, std::int64_t now);

// Merges each (file, snapshot of it) into the running result, in order.
MergeOutcome merge(const Snapshot& local, const std::vector<std::pair<SyncFile, Snapshot>>& files,
                   std::int64_t now);

// now - then, clamped to the 64-bit range.
std::int64_t saturating_delta(std::int64_t now, std::int64_t then);

// Warnings are raised strictly past 48 hours either way.
inline constexpr std::int64_t kSkewLimitMs = 172'800'000;

}  // namespace merge
}  // namespace ostrane::sync
