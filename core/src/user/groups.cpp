/*
 * Keeps named bookmark groups and the order of their members. Creating, renaming, adding, removing
 * and moving go through write_and_read_back, whose callback does the write and returns the group
 * id to read back in the same transaction. Deleting a group has its own transaction, since there
 * is no live group to answer with. Order lives in each item's rank string, so placing a bookmark
 * writes one row and leaves its neighbours untouched.
 */
#include "user/groups.hpp"

#include <utility>
#include <vector>

#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "refs/unicode.hpp"
#include "text/digest.hpp"
#include "user/rank.hpp"
#include "user/store.hpp"

namespace ostrane::user {

using annotation::Problem;

// Indexes follow the order of GroupRow::COLUMNS; a column added there in the middle shifts those
// after it.
Result<GroupRow> GroupRow::from_row(const db::Statement& st) {
  GroupRow r;
  r.id = TRY(st.column_text(0));
  r.name = TRY(st.column_text(1));
  r.created_at = TRY(st.column_int(2));
  r.updated_at = TRY(st.column_int(3));
  r.deleted_at = TRY(st.column_opt_int(4));
  r.device_id = TRY(st.column_text(5));
  r.content_version = TRY(st.column_text(6));
  return r;
}

// Indexes follow the order of ItemRow::COLUMNS in the same way.
Result<ItemRow> ItemRow::from_row(const db::Statement& st) {
  ItemRow r;
  r.id = TRY(st.column_text(0));
  r.group_id = TRY(st.column_text(1));
  r.bookmark_id = TRY(st.column_text(2));
  r.rank = TRY(st.column_text(3));
  r.created_at = TRY(st.column_int(4));
  r.updated_at = TRY(st.column_int(5));
  r.deleted_at = TRY(st.column_opt_int(6));
  r.device_id = TRY(st.column_text(7));
  r.content_version = TRY(st.column_text(8));
  return r;
}

namespace groups {

namespace {
// Does not filter on deleted_at, so a tombstoned group is found too. No row is an error here, not
// an empty result.
Result<GroupRow> group_row(db::Connection& conn, std::string_view id) {
  db::Statement st = TRY(conn.prepare(std::string("SELECT ") + GroupRow::COLUMNS + " FROM bookmark_group WHERE id = ?1"));
  TRY(st.bind_text(1, id));
  if (!TRY(st.step())) return Error::sqlite("no row");
  return GroupRow::from_row(st);
}
}  // namespace

Result<model::BookmarkGroup> read_group_in(db::Connection& conn, std::string_view id) {
  auto row = group_row(conn, id);
  if (!row) return Error::invalid_annotation(Problem::no_such_group(std::string(id)));
  // The id settles the order of items with equal ranks, so the member list is stable between
  // reads. Two statements make up one answer, which is why the caller has to hold the lock across
  // both.
  db::Statement st = TRY(conn.prepare(
      "SELECT bookmark_id FROM bookmark_group_item WHERE group_id = ?1 AND deleted_at IS NULL ORDER BY rank, id"));
  TRY(st.bind_text(1, id));
  model::BookmarkGroup g;
  g.id = std::move(row->id);
  g.name = std::move(row->name);
  g.updated_at = row->updated_at;
  g.deleted = row->deleted_at.has_value();
  while (TRY(st.step())) g.bookmark_ids.push_back(TRY(st.column_text(0)));
  return g;
}

}  // namespace groups

namespace {

// Trims Unicode white space from both ends, walking forward only. For " a b " begin stops at 1,
// end becomes 2 after "a" and 4 after "b", and the result is "a b". A blank string leaves begin
// and end at its size and gives an empty view. The result points into s.
std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    // Decoding moves a copy, so begin stays in front of the first scalar that is not white space.
    std::size_t at = begin;
    if (!refs::unicode::is_white_space(refs::unicode::next_scalar(s, at))) break;
    begin = at;
  }
  std::size_t end = begin;
  // The loop has no step of its own: next_scalar moves at. Recording the position after each
  // non-white scalar keeps inner spaces and drops trailing ones.
  for (std::size_t at = begin; at < s.size();)
    if (!refs::unicode::is_white_space(refs::unicode::next_scalar(s, at))) end = at;
  return s.substr(begin, end - begin);
}

Result<bool> group_is_live(db::Connection& conn, std::string_view id) {
  db::Statement st = TRY(conn.prepare("SELECT COUNT(*) FROM bookmark_group WHERE id = ?1 AND deleted_at IS NULL"));
  TRY(st.bind_text(1, id));
  if (!TRY(st.step())) return false;
  return TRY(st.column_int(0)) > 0;
}

// Called inside the writer's transaction, so the check and the write that relies on it see the
// same state.
Result<void> require_live(db::Connection& conn, std::string_view id) {
  if (!TRY(group_is_live(conn, id))) return Error::invalid_annotation(Problem::no_such_group(std::string(id)));
  return ok();
}

// The frame of the writers: one transaction under one hold of the lock, the group read back
// inside it before the commit, so a call either changes the store and answers the group, or
// fails and changes nothing. The change is recorded after the lock is released.
template <class Work>
Result<model::BookmarkGroup> write_and_read_back(Store& store, Work&& work) {
  auto result = store.with_conn([&](db::Connection& conn) -> Result<model::BookmarkGroup> {
    db::Transaction tx = TRY(db::Transaction::begin(conn));
    // The work returns the id rather than the group, because a new group's id is known only after
    // the insert. An error here leaves before the commit.
    std::string id = TRY(work(conn));
    model::BookmarkGroup g = TRY(groups::read_group_in(conn, id));
    TRY(tx.commit());
    return g;
  });
  if (result) store.mark_changed();
  return result;
}

}  // namespace

// Tombstoned groups are returned as well, with deleted set and only their live members.
Result<model::BookmarkGroup> Store::read_group(std::string_view id) {
  return with_conn([&](db::Connection& conn) { return groups::read_group_in(conn, id); });
}

// Three cases: delete_ tombstones the group, an id renames it, and no id creates it. Deleting
// answers none; the other two answer the group as stored.
Result<std::optional<model::BookmarkGroup>> Store::set_bookmark_group(const model::SetBookmarkGroupArgs& args) {
  const std::string name(trim(args.name));
  // The name is tested after trimming, so one of spaces only is refused. Deleting ignores the
  // name.
  if (!args.delete_ && name.empty()) return Error::invalid_annotation(Problem::group_needs_name());

  if (args.delete_) {
    if (!args.id) return Error::invalid_annotation(Problem::no_such_group("(none given)"));
    const std::int64_t stamp = now();
    const std::string device = device_id();
    auto done = with_conn([&](db::Connection& conn) -> Result<void> {
      db::Transaction tx = TRY(db::Transaction::begin(conn));
      // The group and its memberships are tombstoned with one stamp in one transaction, so no live
      // membership of the group outlasts it. An id with no live group matches nothing in the first
      // update and is not an error.
      for (const char* sql :
           {"UPDATE bookmark_group SET deleted_at = ?1, updated_at = ?1, device_id = ?2 WHERE id = ?3 AND deleted_at IS NULL",
            "UPDATE bookmark_group_item SET deleted_at = ?1, updated_at = ?1, device_id = ?2 "
            "WHERE group_id = ?3 AND deleted_at IS NULL"}) {
        db::Statement st = TRY(conn.prepare(sql));
        TRY(st.bind_int(1, stamp));
        TRY(st.bind_text(2, device));
        TRY(st.bind_text(3, *args.id));
        TRY(st.run());
      }
      return tx.commit();
    });
    if (!done) return std::move(done).error();
    mark_changed();
    return std::optional<model::BookmarkGroup>{};
  }

  const std::int64_t stamp = now();
  const std::string device = device_id();
  const std::string content = content_version();
  auto group = write_and_read_back(*this, [&](db::Connection& conn) -> Result<std::string> {
    if (args.id) {
      // The update below matches on id alone, so without this check it would rename a tombstoned
      // group, or touch no row for an unknown id.
      TRY(require_live(conn, *args.id));
      db::Statement st = TRY(conn.prepare(
          "UPDATE bookmark_group SET name = ?1, updated_at = ?2, device_id = ?3, content_version = ?4 WHERE id = ?5"));
      TRY(st.bind_text(1, name));
      TRY(st.bind_int(2, stamp));
      TRY(st.bind_text(3, device));
      TRY(st.bind_text(4, content));
      TRY(st.bind_text(5, *args.id));
      TRY(st.run());
      return *args.id;
    }
    // No lookup by name is made, so creating twice with the same name goes on to insert two groups
    // with different ids.
    std::string id = text::uuid_v7(stamp);
    db::Statement st = TRY(conn.prepare(
        "INSERT INTO bookmark_group (id, name, created_at, updated_at, deleted_at, device_id, content_version) "
        "VALUES (?1, ?2, ?3, ?3, NULL, ?4, ?5)"));
    TRY(st.bind_text(1, id));
    TRY(st.bind_text(2, name));
    TRY(st.bind_int(3, stamp));
    TRY(st.bind_text(4, device));
    TRY(st.bind_text(5, content));
    TRY(st.run());
    return id;
  });
  if (!group) return std::move(group).error();
  return std::optional<model::BookmarkGroup>(std::move(group).value());
}

Result<std::vector<model::BookmarkGroup>> Store::list_bookmark_groups() {
  return with_conn([](db::Connection& conn) -> Result<std::vector<model::BookmarkGroup>> {
    // The ids are collected first and each group is then read under the same hold of the lock, so
    // no writer using with_conn can come between the list and its members. One unreadable group
    // fails the whole list.
    db::Statement st = TRY(conn.prepare("SELECT id FROM bookmark_group WHERE deleted_at IS NULL ORDER BY name, id"));
    std::vector<std::string> ids;
    while (TRY(st.step())) ids.push_back(TRY(st.column_text(0)));
    std::vector<model::BookmarkGroup> out;
    out.reserve(ids.size());
    for (const std::string& id : ids) out.push_back(TRY(groups::read_group_in(conn, id)));
    return out;
  });
}

// Adding a member that is there, or removing one that is not, writes no row and answers the group
// as it stands.
Result<model::BookmarkGroup> Store::set_bookmark_group_member(const model::SetGroupMemberArgs& args) {
  const std::int64_t stamp = now();
  const std::string device = device_id();
  const std::string content = content_version();
  return write_and_read_back(*this, [&](db::Connection& conn) -> Result<std::string> {
    TRY(require_live(conn, args.group_id));
    // Failed lookups count as none: not a member, no greatest key.
    bool member = false;
    {
      auto st = conn.prepare(
          "SELECT id FROM bookmark_group_item WHERE group_id = ?1 AND bookmark_id = ?2 AND deleted_at IS NULL "
          "ORDER BY rank, id LIMIT 1");
      if (st && st->bind_text(1, args.group_id) && st->bind_text(2, args.bookmark_id)) {
        auto row = st->step();
        member = row && *row;
      }
    }
    if (args.on) {
      // A bookmark already in the group keeps its rank; switching it on again does not move it to
      // the end.
      if (member) return args.group_id;
      // The greatest live rank, found with the reverse of the listing order. It stays none for a
      // group without live members.
      std::optional<std::string> last;
      {
        auto st = conn.prepare(
            "SELECT rank FROM bookmark_group_item WHERE group_id = ?1 AND deleted_at IS NULL "
            "ORDER BY rank DESC, id DESC LIMIT 1");
        if (st && st->bind_text(1, args.group_id)) {
          auto row = st->step();
          if (row && *row) {
            auto key = st->column_text(0);
            if (key) last = std::move(key).value();
          }
        }
      }
      // No upper bound means the new key sorts after the last one, so the bookmark is appended.
      // With no lower bound either, this gives the first key of an empty group.
      const std::string key = rank::between(last ? std::optional<std::string_view>(*last) : std::nullopt, std::nullopt);
      db::Statement st = TRY(conn.prepare(
          "INSERT INTO bookmark_group_item (id, group_id, bookmark_id, rank, created_at, updated_at, deleted_at, "
          "device_id, content_version) VALUES (?1, ?2, ?3, ?4, ?5, ?5, NULL, ?6, ?7)"));
      TRY(st.bind_text(1, text::uuid_v7(stamp)));
      TRY(st.bind_text(2, args.group_id));
      TRY(st.bind_text(3, args.bookmark_id));
      TRY(st.bind_text(4, key));
      TRY(st.bind_int(5, stamp));
      TRY(st.bind_text(6, device));
      TRY(st.bind_text(7, content));
      TRY(st.run());
      return args.group_id;
    }
    if (!member) return args.group_id;
    // Matches by group and bookmark rather than by item id, so every live row for the pair is
    // tombstoned, not just the one the lookup saw.
    db::Statement st = TRY(conn.prepare(
        "UPDATE bookmark_group_item SET deleted_at = ?1, updated_at = ?1, device_id = ?2 "
        "WHERE group_id = ?3 AND bookmark_id = ?4 AND deleted_at IS NULL"));
    TRY(st.bind_int(1, stamp));
    TRY(st.bind_text(2, device));
    TRY(st.bind_text(3, args.group_id));
    TRY(st.bind_text(4, args.bookmark_id));
    TRY(st.run());
    return args.group_id;
  });
}

// Gives the bookmark a key between its new neighbours. With A, B, C and C moved before B, the
// others are A, B, so k is 1, lower is A's key and upper is B's. Without before_bookmark_id it
// goes to the end.
Result<model::BookmarkGroup> Store::move_bookmark_in_group(const model::MoveBookmarkArgs& args) {
  const std::int64_t stamp = now();
  const std::string device = device_id();
  return write_and_read_back(*this, [&](db::Connection& conn) -> Result<std::string> {
    struct Member {
      std::string bookmark_id;
      std::string key;
    };
    std::vector<Member> members;
    {
      db::Statement st = TRY(conn.prepare(
          "SELECT bookmark_id, rank FROM bookmark_group_item WHERE group_id = ?1 AND deleted_at IS NULL "
          "ORDER BY rank, id"));
      TRY(st.bind_text(1, args.group_id));
      while (TRY(st.step())) members.push_back(Member{TRY(st.column_text(0)), TRY(st.column_text(1))});
    }
    bool found = false;
    std::vector<Member> others;
    // The moved bookmark is taken out first, so it can never serve as its own neighbour when the
    // bounds are chosen.
    for (Member& m : members) {
      if (m.bookmark_id == args.bookmark_id)
        found = true;
      else
        others.push_back(std::move(m));
    }
    if (!found) return Error::invalid_annotation(Problem::not_in_group(args.bookmark_id, args.group_id));
    // Must come before the search below: the bookmark is no longer among the others, so moving it
    // before itself would be reported as not in the group.
    if (args.before_bookmark_id && *args.before_bookmark_id == args.bookmark_id) return args.group_id;

    // These views point into the strings held by others, which must stay unchanged until the key
    // is made.
    std::optional<std::string_view> lower, upper;
    if (!args.before_bookmark_id) {
      // A sole member has no neighbours, so both bounds stay none.
      if (!others.empty()) lower = others.back().key;
    } else {
      std::size_t k = 0;
      while (k < others.size() && others[k].bookmark_id != *args.before_bookmark_id) ++k;
      if (k == others.size())
        return Error::invalid_annotation(Problem::not_in_group(*args.before_bookmark_id, args.group_id));
      // Moving to the front leaves lower as none, and the key only has to sort before the first of
      // the others.
      if (k > 0) lower = others[k - 1].key;
      upper = others[k].key;
    }
    const std::string key = rank::between(lower, upper);
    db::Statement st = TRY(conn.prepare(
        "UPDATE bookmark_group_item SET rank = ?1, updated_at = ?2, device_id = ?3 "
        "WHERE group_id = ?4 AND bookmark_id = ?5 AND deleted_at IS NULL"));
    TRY(st.bind_text(1, key));
    TRY(st.bind_int(2, stamp));
    TRY(st.bind_text(3, device));
    TRY(st.bind_text(4, args.group_id));
    TRY(st.bind_text(5, args.bookmark_id));
    TRY(st.run());
    return args.group_id;
  });
}

}  // namespace ostrane::user
