#pragma once
// OstraneCore: the engine's one front door. The shell builds it on the data folder, attaches
// the verified content (and with it the annotation store) before sharing it, and then shares
// it as std::shared_ptr<OstraneCore> between threads; every operation below may be called from
// any thread. Which parts are present never changes once the facade is shared, so the part
// checks read the part pointers without a lock.
//
// Locks: the content lock (below), the store's own connection lock and the bus lock. The
// facade never holds the store's lock and the content lock together, and emits events only
// after both are released.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "db/sqlite.hpp"
#include "events/bus.hpp"
#include "model/annotation_records.hpp"
#include "model/args.hpp"
#include "model/content_records.hpp"
#include "model/quick_search_result.hpp"
#include "model/sync_records.hpp"
#include "model/sync_scope.hpp"
#include "sync/own_files.hpp"
#include "ostrane/canon.hpp"
#include "ostrane/result.hpp"
#include "refs/format.hpp"
#include "refs/jump.hpp"

namespace ostrane {

namespace user {
class Store;
}
namespace verify {
class VerifiedContent;
}

namespace facade {

// What an operation needs; named in its part-missing error.
enum class Part : std::uint8_t { Content, Store, Both };

// "content database reader", "annotations store" or
// "content database reader and the annotations store".
const char* part_name(Part part);

// The one read-only content connection behind its lock.
struct ContentReader {
  std::mutex lock;
  db::Connection conn;
  std::filesystem::path path;  // the database file, which no export may replace
};

// The login name from USER, else USERNAME (each counts when set and valid UTF-8, the empty
// text included), else "unknown", followed by " (linux)".
std::string device_name();
// The same rule over given values (null: the variable is not set).
std::string device_name_from(const char* user, const char* username);

struct PartsForTest;

}  // namespace facade

class OstraneCore {
 public:
  // Opens nothing and cannot fail; the caller makes sure the folder exists.
  explicit OstraneCore(std::filesystem::path data_dir);
  ~OstraneCore();
  OstraneCore(const OstraneCore&) = delete;
  OstraneCore& operator=(const OstraneCore&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  bool has_content() const { return content_ != nullptr; }
  bool has_store() const { return store_ != nullptr; }

  // The part check every part-needing operation makes first. `operation` is the command name
  // ("getChapter"), also for operations no command exposes ("syncDue"). With Part::Both the
  // content is tested first; either missing names the combined part.
  Result<void> check_part(std::string_view operation, facade::Part need) const;

  // Opens the verified content and, with it, the annotations store in the data folder, re-anchors
  // the annotations if the content changed, and only then puts both parts in place (replacing
  // any earlier ones). On failure the facade keeps the parts it had. Emits nothing. Needs
  // exclusive access: call it before the facade is shared.
  Result<void> attach_content(verify::VerifiedContent content);

  // ---- events (no part needed) ----
  // A receiver of every later event. The shell subscribes once, before attaching.
  events::EventReceiver subscribe();
  // Emits goToVerse with the id unchanged; validates nothing.
  void request_go_to_verse(VerseId verse_id);

  // ---- reference operations (no part, no lock; parse_reference may run on any worker) ----
  // None when the input is not a reference.
  std::optional<refs::JumpResult> parse_reference(std::string_view input) const;
  // The range's error when start..end is no range of one book; none when it cannot be worded.
  Result<std::optional<std::string>> format_reference(VerseId start, VerseId end, RefStyle style) const;
  // None for a book or chapter outside the canon; never fails.
  std::optional<std::string> format_chapter(std::uint8_t book, std::uint16_t chapter, RefStyle style) const;

  // ---- content library operations ----
  // Each: check_part(name, Part::Content), then with_content(...) around the content call.
  Result<std::vector<model::BookSummary>> get_books() const;
  Result<model::ChapterResult> get_chapter(std::uint8_t book, std::uint16_t chapter) const;
  Result<std::vector<model::Footnote>> get_footnotes(std::uint8_t book, std::uint16_t chapter) const;
  Result<std::vector<model::HeadingRef>> get_cross_refs(std::int64_t block_id) const;
  Result<std::vector<model::OutlineEntry>> get_outline(std::uint8_t book) const;
  // The range is built (and refused) before the part check.
  Result<model::Passage> get_passage(VerseId start, VerseId end) const;
  Result<model::ContentMeta> get_content_meta() const;
  Result<model::Credits> get_credits() const;
  Result<model::SearchPage> search_verses(std::string_view q, model::SearchOrder sort, std::uint32_t offset,
                                          std::uint32_t limit, std::optional<std::uint8_t> book,
                                          bool whole_words) const;
  Result<std::vector<model::TopicHit>> search_topics(std::string_view q, std::uint32_t limit) const;
  Result<model::Topic> get_topic(std::int64_t topic_id) const;
  Result<std::vector<model::TopicHit>> get_topics_for_verse(VerseId verse_id) const;
  Result<std::vector<model::TopicLetter>> list_topic_letters() const;
  Result<std::vector<model::TopicHit>> list_topic_roots(std::string_view letter) const;
  Result<std::vector<model::TopicSection>> list_topic_sections(std::int64_t topic_id) const;
  // Note hits come from the store first (at most 8), before the content lock is taken.
  Result<model::QuickSearchResult> quick_search(std::string_view q) const;

  // ---- annotation store operations ----
  // Each: check_part(name, Part::Store or Part::Both); the store locks itself. Events go out
  // through emit() after the store has returned.
  Result<void> record_visit(VerseId verse_id);
  // Bookmarks come with their reference and preview, read after the store has returned.
  Result<std::vector<model::Bookmark>> list_bookmarks() const;
  Result<std::optional<model::Bookmark>> set_bookmark(const model::SetBookmarkArgs& args);
  Result<std::vector<model::BookmarkGroup>> list_bookmark_groups() const;
  Result<std::optional<model::BookmarkGroup>> set_bookmark_group(const model::SetBookmarkGroupArgs& args);
  Result<model::BookmarkGroup> set_bookmark_group_member(const model::SetGroupMemberArgs& args);
  Result<model::BookmarkGroup> move_bookmark_in_group(const model::MoveBookmarkArgs& args);
  Result<std::optional<model::Position>> get_position(const std::string& scope) const;
  Result<model::Position> set_position(const model::SetPositionArgs& args);
  Result<std::optional<model::ContinueOffer>> take_continue_offer();
  // Ids the formatter cannot word are left out.
  Result<std::vector<model::RecentPassage>> list_recent_passages() const;
  Result<std::optional<std::string>> get_pref(const std::string& key) const;
  Result<void> set_pref(const model::SetPrefArgs& args);
  Result<std::vector<model::Highlight>> list_highlights(VerseId start, VerseId end) const;
  Result<std::vector<model::HighlightEntry>> list_all_highlights() const;
  // Emits annotationsChanged with the verse of each highlight written, in order.
  Result<std::vector<model::Highlight>> set_highlight(const model::SetHighlightArgs& args);
  // Emits annotationsChanged with every verse of the range (none when it forms no range).
  Result<std::uint32_t> clear_highlight(VerseId start, VerseId end);
  Result<std::vector<model::Note>> list_notes(VerseId start, VerseId end) const;
  Result<std::vector<model::NoteEntry>> list_all_notes() const;
  // Emits annotationsChanged with the target's id (verse, chapter or book id).
  Result<model::Note> upsert_note(const model::UpsertNoteArgs& args);
  // Emits annotationsChanged with an empty list, also when nothing was deleted.
  Result<bool> delete_note(const std::string& id);

  // ---- sync and export operations (the sync loop calls the last five) ----
  // An export onto one of the program's own files (sync::own_files) is refused before anything
  // is written; a sync folder may not be the data folder, the content's folder or inside either.
  Result<model::ExportResult> export_annotations(const std::filesystem::path& path);
  // Emits annotationsChanged with an empty list after success.
  Result<model::MergeReport> import_annotations(const std::filesystem::path& path);
  Result<model::ExportResult> export_markdown(const std::filesystem::path& path, bool current_book_only);
  // No folder: stop syncing. A refused folder is an answer, not an error.
  Result<model::SetSyncFolderResult> set_sync_folder(const std::optional<std::filesystem::path>& folder,
                                                     sync::SyncScope& scope);
  Result<model::SyncStatus> get_sync_status() const;
  // None when no sync folder is set; a report emits annotationsChanged with an empty list.
  Result<std::optional<model::MergeReport>> sync_now();
  Result<bool> import_due() const;
  // True when a local change waits and is at least 2000 ms old at `now_ms`.
  Result<bool> sync_due(std::int64_t now_ms) const;
  Result<std::optional<std::string>> sync_bookmark() const;
  Result<void> set_sync_error(const std::optional<std::string>& text);

 private:
  friend struct facade::PartsForTest;

  // Runs f(connection) under the content lock; the caller has made its part check.
  template <class F>
  auto with_content(F&& f) const {
    std::lock_guard<std::mutex> lock(content_->lock);
    return std::forward<F>(f)(content_->conn);
  }
  void emit(OstraneEvent event) { bus_.emit(std::move(event)); }
  sync::own_files::Places own_places() const;

  std::unique_ptr<facade::ContentReader> content_;
  std::filesystem::path data_dir_;
  std::shared_ptr<user::Store> store_;
  events::Bus bus_;
};

}  // namespace ostrane
