#include "sync/merge.hpp"

#include <limits>
#include <algorithm>
#include <iterator>
#include <charconv>

#include "text/digest.hpp"

namespace ostrane::sync {

Snapshot Snapshot::from_file(const SyncFile& file) {
  return Snapshot{file.highlights, file.notes, file.bookmarks, file.bookmark_groups, file.group_items};
}

namespace merge {
namespace {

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
  std::optional<bool> same_fingerprint;  // when the decision had to compute both
};

// The loss is worked out only when `count_loss` asks for it.
template <class R>
Decision<R> decide(const R& existing, const R& incoming, bool count_loss) {
  Decision<R> d;
  // Equal versions have equal fingerprints: neither wins and nothing is lost.
  if (existing == incoming) return d;
  const Common& e = existing.common;
  const Common& r = incoming.common;
  std::string fe, fr;  // computed only when needed
  bool have_fp = false;
  auto fingerprints = [&] {
    if (!have_fp) {
      fe = fingerprint(existing);
      fr = fingerprint(incoming);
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
  if (count_loss && d.decided && !e.deleted_at && !r.deleted_at) {
    fingerprints();
    d.loss = fe != fr;
  }
  if (have_fp) d.same_fingerprint = fe == fr;
  return d;
}

// Visits the running result's records, then the file's, each id's versions competing in visiting
// order. Sorting by id (stably, so visiting order holds within an id) keeps this O(n log n);
// only pointers move. Losses are put back in the order they arose.
// A record of the file with the last edit of the version its id kept, in id order.
template <class R>
struct Outcome {
  const R* record;
  std::int64_t kept_updated_at;
};

template <class R>
std::vector<const R*> merge_kind(const std::vector<const R*>& running, const std::vector<R>& incoming,
                                 std::vector<Loss<R>>* losses, std::vector<Replaced<R>>& replaced,
                                 std::vector<Outcome<R>>* outcomes) {
  struct Visit {
    const R* rec;
    std::size_t order;
  };
  const auto by_id = [](const Visit& a, const Visit& b) { return a.rec->id < b.rec->id; };
  // Each side sorted on its own (a running result from an earlier merge already is), then
  // merged stably: the same order as one stable sort of both, running side first.
  std::vector<Visit> mine, theirs;
  mine.reserve(running.size());
  theirs.reserve(incoming.size());
  for (const R* r : running) mine.push_back({r, mine.size()});
  for (const auto& r : incoming) theirs.push_back({&r, running.size() + theirs.size()});
  if (!std::is_sorted(mine.begin(), mine.end(), by_id)) std::stable_sort(mine.begin(), mine.end(), by_id);
  std::stable_sort(theirs.begin(), theirs.end(), by_id);
  std::vector<Visit> visit;
  visit.reserve(mine.size() + theirs.size());
  std::merge(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(visit), by_id);
  std::vector<const R*> out;
  out.reserve(visit.size());
  std::vector<std::pair<std::size_t, const R*>> lost;  // (when it arose, the losing version)
  for (std::size_t i = 0; i < visit.size();) {
    const R* held = visit[i].rec;
    const R* before = visit[i].order < running.size() ? held : nullptr;
    std::optional<bool> same_fingerprint;  // of `before` and `held`, when a decision between them knew it
    std::size_t j = i + 1;
    for (; j < visit.size() && visit[j].rec->id == held->id; ++j) {
      const R* rec = visit[j].rec;
      Decision<R> d = decide(*held, *rec, losses != nullptr);
      if (!d.decided) continue;
      const R* loser = d.incoming_wins ? held : rec;
      if (d.incoming_wins) {
        same_fingerprint = held == before ? d.same_fingerprint : std::nullopt;
        held = rec;
      }
      if (d.loss && losses) lost.emplace_back(visit[j].order, loser);
    }
    out.push_back(held);
    if (held != before) replaced.push_back({held, before, same_fingerprint});
    if (outcomes) {
      for (std::size_t k = i; k < j; ++k)
        if (visit[k].order >= running.size()) outcomes->push_back({visit[k].rec, held->common.updated_at});
    }
    i = j;
  }
  if (losses) {
    std::sort(lost.begin(), lost.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, rec] : lost) losses->push_back(Loss<R>{*rec});
  }
  return out;
}

// Finds ids of a merged kind asked in ascending order, walking it once.
template <class R>
class IdWalk {
 public:
  explicit IdWalk(const std::vector<const R*>& records) : records_(records) {}
  const std::int64_t* updated_at(const std::string& id) {
    while (at_ < records_.size() && records_[at_]->id < id) ++at_;
    return at_ < records_.size() && records_[at_]->id == id ? &records_[at_]->common.updated_at : nullptr;
  }

 private:
  const std::vector<const R*>& records_;
  std::size_t at_ = 0;
};

// The file's records of one kind that lost to a newer version. The newer version is looked up as
// one table of every kind's merged records would give it, filled kind by kind (highlights, notes,
// bookmarks, groups, items): an id another, later kind also holds takes that kind's version.
// `later` walks those later kinds, the last kind first.
template <class R, class... Later>
std::uint32_t count_lost(const std::vector<Outcome<R>>& outcomes, Later... later) {
  std::uint32_t n = 0;
  for (const Outcome<R>& o : outcomes) {
    const std::int64_t* other = nullptr;
    ((other = other ? other : later.updated_at(o.record->id)), ...);
    const std::int64_t updated = other ? *other : o.kept_updated_at;
    if (updated > o.record->common.updated_at && n < std::numeric_limits<std::uint32_t>::max()) ++n;
  }
  return n;
}

template <class R>
std::vector<const R*> pointers(const std::vector<R>& v) {
  std::vector<const R*> out;
  out.reserve(v.size());
  for (const R& r : v) out.push_back(&r);
  return out;
}

template <class R>
std::vector<R> copies(const std::vector<const R*>& v) {
  std::vector<R> out;
  out.reserve(v.size());
  for (const R* r : v) out.push_back(*r);
  return out;
}

}  // namespace

namespace {

// Feeds parts straight into one digest per thread; every part, the last included, is followed
// by the unit separator.
class Parts {
 public:
  Parts() : h_(digest()) { h_.reset(); }
  Parts& text(std::string_view s) {
    h_.update(s);
    h_.update(std::string_view("\x1f", 1));
    return *this;
  }
  Parts& number(std::int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return text(std::string_view(buf, static_cast<std::size_t>(end - buf)));
  }
  Parts& optional(const std::optional<std::int64_t>& v) { return v ? number(*v) : text(""); }
  Parts& span(const refs::Anchor& a) {
    if (!a.span) return text("").text("");
    return number(a.span->start_offset).number(a.span->end_offset);
  }
  std::string finish() { return h_.hex_digest(); }

 private:
  static text::Sha256& digest() {
    thread_local text::Sha256 h;
    return h;
  }
  text::Sha256& h_;
};

}  // namespace

std::string fingerprint(const std::vector<std::string>& parts) {
  Parts p;
  for (const auto& part : parts) p.text(part);
  return p.finish();
}

std::string fingerprint(const SyncBookmarkGroup& r) {
  return Parts().text(r.name).number(r.common.created_at).optional(r.common.deleted_at).finish();
}

std::string fingerprint(const SyncBookmark& r) {
  return Parts().number(r.verse_id).text(r.label).number(r.common.created_at).optional(r.common.deleted_at).finish();
}

std::string fingerprint(const SyncGroupItem& r) {
  return Parts()
      .text(r.group_id)
      .text(r.bookmark_id)
      .text(r.rank)
      .number(r.common.created_at)
      .optional(r.common.deleted_at)
      .finish();
}

std::string fingerprint(const SyncHighlight& r) {
  return Parts()
      .number(r.anchor.verse_id)
      .text(r.anchor.quote)
      .span(r.anchor)
      .text(r.color)
      .number(r.common.created_at)
      .optional(r.common.deleted_at)
      .finish();
}

std::string fingerprint(const SyncNote& r) {
  Parts p;
  p.number(r.anchor.verse_id).text(r.anchor.quote).span(r.anchor);
  // The body as its four stored columns: kind, text, data (hex), mime.
  if (const auto* ink = std::get_if<model::NoteBody::Ink>(&r.body.variant)) {
    p.text("ink").text("").text(hex(ink->data)).text(ink->mime);
  } else {
    p.text("text").text(std::get<model::NoteBody::Text>(r.body.variant).text).text("").text("");
  }
  return p.number(r.common.created_at).optional(r.common.deleted_at).text(r.scope).finish();
}

std::int64_t saturating_delta(std::int64_t now, std::int64_t then) {
  std::int64_t out;
  if (__builtin_sub_overflow(now, then, &out)) {
    return then < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return out;
}

Step merge_file(const Running& running, const SyncFile& file, const Snapshot& incoming, std::int64_t now) {
  Step out;
  Running& next = out.result;
  const std::int64_t delta = saturating_delta(now, file.exported_at);
  const bool skewed = delta > kSkewLimitMs || delta < -kSkewLimitMs;
  // Only a warning counts the file's records that lost.
  std::vector<Outcome<SyncHighlight>> highlights;
  std::vector<Outcome<SyncNote>> notes;
  std::vector<Outcome<SyncBookmark>> bookmarks;
  std::vector<Outcome<SyncBookmarkGroup>> groups;
  std::vector<Outcome<SyncGroupItem>> items;
  next.highlights = merge_kind<SyncHighlight>(running.highlights, incoming.highlights, nullptr, out.highlights,
                                              skewed ? &highlights : nullptr);
  next.notes = merge_kind(running.notes, incoming.notes, &out.note_losses, out.notes, skewed ? &notes : nullptr);
  next.bookmarks = merge_kind<SyncBookmark>(running.bookmarks, incoming.bookmarks, nullptr, out.bookmarks,
                                            skewed ? &bookmarks : nullptr);
  next.bookmark_groups = merge_kind<SyncBookmarkGroup>(running.bookmark_groups, incoming.bookmark_groups, nullptr,
                                                       out.bookmark_groups, skewed ? &groups : nullptr);
  next.group_items = merge_kind<SyncGroupItem>(running.group_items, incoming.group_items, nullptr, out.group_items,
                                               skewed ? &items : nullptr);
  if (skewed) {
    using Items = IdWalk<SyncGroupItem>;
    using Groups = IdWalk<SyncBookmarkGroup>;
    using Bookmarks = IdWalk<SyncBookmark>;
    const std::uint64_t lost =
        std::uint64_t{count_lost(highlights, Items(next.group_items), Groups(next.bookmark_groups),
                                 Bookmarks(next.bookmarks), IdWalk<SyncNote>(next.notes))} +
        count_lost(notes, Items(next.group_items), Groups(next.bookmark_groups), Bookmarks(next.bookmarks)) +
        count_lost(bookmarks, Items(next.group_items), Groups(next.bookmark_groups)) +
        count_lost(groups, Items(next.group_items)) + count_lost(items);
    out.clock_warning = model::DeviceSkew{
        file.device.id, file.device.name, file.exported_at, now, delta,
        static_cast<std::uint32_t>(std::min<std::uint64_t>(lost, std::numeric_limits<std::uint32_t>::max()))};
  }
  return out;
}

MergeOutcome merge(const Snapshot& local, const std::vector<std::pair<SyncFile, Snapshot>>& files, std::int64_t now) {
  MergeOutcome out;
  Running running = Running::of(local);
  for (const auto& [file, snap] : files) {
    Step step = merge_file(running, file, snap, now);
    for (auto& l : step.note_losses) out.note_losses.push_back(std::move(l));
    if (step.clock_warning) out.clock_warnings.push_back(std::move(*step.clock_warning));
    running = std::move(step.result);
  }
  out.merged = running.copy();
  return out;
}

}  // namespace merge

Running Running::of(const Snapshot& s) {
  using merge::pointers;
  return Running{pointers(s.highlights), pointers(s.notes), pointers(s.bookmarks), pointers(s.bookmark_groups),
                 pointers(s.group_items)};
}

Running Running::of(const SyncFile& f) {
  using merge::pointers;
  return Running{pointers(f.highlights), pointers(f.notes), pointers(f.bookmarks), pointers(f.bookmark_groups),
                 pointers(f.group_items)};
}

Snapshot Running::copy() const {
  using merge::copies;
  return Snapshot{copies(highlights), copies(notes), copies(bookmarks), copies(bookmark_groups), copies(group_items)};
}

}  // namespace ostrane::sync
