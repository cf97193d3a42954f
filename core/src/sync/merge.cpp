#include "sync/merge.hpp"

#include <limits>
#include <algorithm>
#include <unordered_map>

#include "text/digest.hpp"

namespace ostrane::sync {

Snapshot Snapshot::from_file(const SyncFile& file) {
  return Snapshot{file.highlights, file.notes, file.bookmarks, file.bookmark_groups, file.group_items};
}

namespace merge {
namespace {

std::string opt(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : std::string(); }

void span_parts(std::vector<std::string>& parts, const refs::Anchor& a) {
  parts.push_back(a.span ? std::to_string(a.span->start_offset) : std::string());
  parts.push_back(a.span ? std::to_string(a.span->end_offset) : std::string());
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
  return out;
}

// Which of two versions of one id survives; also whether the loser counts as a loss.
template <class R>
struct Decision {
  bool incoming_wins = false;
  bool decided = false;
  bool loss = false;
};

template <class R>
Decision<R> decide(const R& existing, const R& incoming) {
  Decision<R> d;
  const Common& e = existing.common;
  const Common& r = incoming.common;
  std::string fe, fr;  // computed only when needed
  bool have_fp = false;
  auto fingerprints = [&] {
    if (!have_fp) {
      fe = fingerprint_of(existing);
      fr = fingerprint_of(incoming);
      have_fp = true;
    }
  };
  if (r.updated_at != e.updated_at) {
    d.decided = true;
    d.incoming_wins = r.updated_at > e.updated_at;
  } else if (r.deleted_at.has_value() != e.deleted_at.has_value()) {
    d.decided = true;
    d.incoming_wins = r.deleted_at.has_value();
  } else if (r.device_id != e.device_id) {
    d.decided = true;
    d.incoming_wins = r.device_id > e.device_id;  // std::string compares bytes as unsigned char
  } else {
    fingerprints();
    if (fr != fe) {
      d.decided = true;
      d.incoming_wins = fr > fe;
    }
  }
  if (d.decided && !e.deleted_at && !r.deleted_at) {
    fingerprints();
    d.loss = fe != fr;
  }
  return d;
}

// Visits the running result's records, then the file's, each id's versions competing in visiting
// order. Sorting by id (stably, so visiting order holds within an id) keeps this O(n log n)
// without copying a record more than once; losses are put back in the order they arose.
template <class R>
std::vector<R> merge_kind(const std::vector<R>& running, const std::vector<R>& incoming, std::vector<Loss<R>>* losses) {
  struct Visit {
    const R* rec;
    std::size_t order;
  };
  std::vector<Visit> visit;
  visit.reserve(running.size() + incoming.size());
  for (const auto& r : running) visit.push_back({&r, visit.size()});
  for (const auto& r : incoming) visit.push_back({&r, visit.size()});
  std::stable_sort(visit.begin(), visit.end(), [](const Visit& a, const Visit& b) { return a.rec->id < b.rec->id; });
  std::vector<R> out;
  out.reserve(visit.size());
  std::vector<std::pair<std::size_t, const R*>> lost;  // (when it arose, the losing version)
  for (std::size_t i = 0; i < visit.size();) {
    const R* held = visit[i].rec;
    std::size_t j = i + 1;
    for (; j < visit.size() && visit[j].rec->id == held->id; ++j) {
      const R* rec = visit[j].rec;
      Decision<R> d = decide(*held, *rec);
      if (!d.decided) continue;
      const R* loser = d.incoming_wins ? held : rec;
      if (d.incoming_wins) held = rec;
      if (d.loss && losses) lost.emplace_back(visit[j].order, loser);
    }
    out.push_back(*held);
    i = j;
  }
  if (losses) {
    std::sort(lost.begin(), lost.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, rec] : lost) losses->push_back(Loss<R>{*rec});
  }
  return out;
}

template <class R>
void index_updated(std::unordered_map<std::string, std::int64_t>& m, const std::vector<R>& v) {
  for (const auto& r : v) m[r.id] = r.common.updated_at;
}

template <class R>
std::uint32_t count_lost(const std::unordered_map<std::string, std::int64_t>& m, const std::vector<R>& v) {
  std::uint32_t n = 0;
  for (const auto& r : v) {
    auto it = m.find(r.id);
    if (it != m.end() && it->second > r.common.updated_at && n < std::numeric_limits<std::uint32_t>::max()) ++n;
  }
  return n;
}

}  // namespace

std::string fingerprint(const std::vector<std::string>& parts) {
  text::Sha256 h;
  for (const auto& p : parts) {
    h.update(p);
    h.update(std::string_view("\x1f", 1));
  }
  return h.hex_digest();
}

std::string fingerprint_of(const SyncBookmarkGroup& r) {
  return fingerprint({r.name, std::to_string(r.common.created_at), opt(r.common.deleted_at)});
}

std::string fingerprint_of(const SyncBookmark& r) {
  return fingerprint({std::to_string(r.verse_id), r.label, std::to_string(r.common.created_at), opt(r.common.deleted_at)});
}

std::string fingerprint_of(const SyncGroupItem& r) {
  return fingerprint(
      {r.group_id, r.bookmark_id, r.rank, std::to_string(r.common.created_at), opt(r.common.deleted_at)});
}

std::string fingerprint_of(const SyncHighlight& r) {
  std::vector<std::string> parts{std::to_string(r.anchor.verse_id), r.anchor.quote};
  span_parts(parts, r.anchor);
  parts.push_back(r.color);
  parts.push_back(std::to_string(r.common.created_at));
  parts.push_back(opt(r.common.deleted_at));
  return fingerprint(parts);
}

std::string fingerprint_of(const SyncNote& r) {
  std::vector<std::string> parts{std::to_string(r.anchor.verse_id), r.anchor.quote};
  span_parts(parts, r.anchor);
  // The body as its four stored columns: kind, text, data (hex), mime.
  if (const auto* ink = std::get_if<model::NoteBody::Ink>(&r.body.variant)) {
    parts.insert(parts.end(), {"ink", "", hex(ink->data), ink->mime});
  } else {
    parts.insert(parts.end(), {"text", std::get<model::NoteBody::Text>(r.body.variant).text, "", ""});
  }
  parts.push_back(std::to_string(r.common.created_at));
  parts.push_back(opt(r.common.deleted_at));
  parts.push_back(r.scope);
  return fingerprint(parts);
}

std::int64_t saturating_delta(std::int64_t now, std::int64_t then) {
  std::int64_t out;
  if (__builtin_sub_overflow(now, then, &out)) {
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

MergeOutcome merge(const Snapshot& local, const std::vector<std::pair<SyncFile, Snapshot>>& files, std::int64_t now) {
  MergeOutcome out;
  out.merged = local;
  for (const auto& [file, snap] : files) {
    Snapshot next;
    next.highlights = merge_kind<SyncHighlight>(out.merged.highlights, snap.highlights, nullptr);
    next.notes = merge_kind<SyncNote>(out.merged.notes, snap.notes, &out.note_losses);
    next.bookmarks = merge_kind<SyncBookmark>(out.merged.bookmarks, snap.bookmarks, nullptr);
    next.bookmark_groups = merge_kind<SyncBookmarkGroup>(out.merged.bookmark_groups, snap.bookmark_groups, nullptr);
    next.group_items = merge_kind<SyncGroupItem>(out.merged.group_items, snap.group_items, nullptr);

    std::unordered_map<std::string, std::int64_t> updated;
    index_updated(updated, next.highlights);
    index_updated(updated, next.notes);
    index_updated(updated, next.bookmarks);
    index_updated(updated, next.bookmark_groups);
    index_updated(updated, next.group_items);
    std::uint64_t lost = std::uint64_t{count_lost(updated, snap.highlights)} + count_lost(updated, snap.notes) +
                         count_lost(updated, snap.bookmarks) + count_lost(updated, snap.bookmark_groups) +
                         count_lost(updated, snap.group_items);

    const std::int64_t delta = saturating_delta(now, file.exported_at);
    const bool skewed = delta > kSkewLimitMs || delta < -kSkewLimitMs;
    if (skewed) {
      out.clock_warnings.push_back(model::DeviceSkew{
          file.device.id, file.device.name, file.exported_at, now, delta,
          static_cast<std::uint32_t>(std::min<std::uint64_t>(lost, std::numeric_limits<std::uint32_t>::max()))});
    }
    out.merged = std::move(next);
  }
  return out;
}

}  // namespace merge
}  // namespace ostrane::sync
