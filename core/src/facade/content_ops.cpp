// The facade's reading operations over the content library: a part check, then the library
// call under the content lock, its value or error returned unchanged.
#include "content/chapters.hpp"
#include "content/footnotes.hpp"
#include "content/meta.hpp"
#include "content/outlines.hpp"
#include "content/topics.hpp"
#include "ostrane/core.hpp"
#include "search/quick.hpp"
#include "search/verses.hpp"
#include "user/store.hpp"

namespace ostrane {

using facade::Part;

// The pattern for the simple reads below: TRY leaves with the part error before the content
// connection is touched, and the lambda receives the connection as its argument, so it is not
// stored or used outside with_content.
Result<std::vector<model::BookSummary>> OstraneCore::get_books() const {
  TRY(check_part("getBooks", Part::Content));
  return with_content([](db::Connection& c) { return content::chapters::get_books(c); });
}

Result<model::ChapterResult> OstraneCore::get_chapter(std::uint8_t book, std::uint16_t chapter) const {
  TRY(check_part("getChapter", Part::Content));
  // The arguments are captured by reference here and below, which holds only while with_content
  // runs the lambda before it returns; deferring the call would leave dangling references.
  return with_content([&](db::Connection& c) { return content::chapters::get_chapter(c, book, chapter); });
}

Result<std::vector<model::Footnote>> OstraneCore::get_footnotes(std::uint8_t book, std::uint16_t chapter) const {
  TRY(check_part("getFootnotes", Part::Content));
  // Footnotes are looked up by one combined key instead of a book and chapter pair, so the key is
  // made first and narrowed to the 32-bit signed type of the lookup.
  const auto chapter_id = static_cast<std::int32_t>(chapter_key(book, chapter));
  return with_content([&](db::Connection& c) { return content::footnotes::get_footnotes(c, chapter_id); });
}

Result<std::vector<model::HeadingRef>> OstraneCore::get_cross_refs(std::int64_t block_id) const {
  TRY(check_part("getCrossRefs", Part::Content));
  // Keyed by a block's id alone, so no book or chapter is needed.
  return with_content([&](db::Connection& c) { return content::footnotes::get_cross_refs(c, block_id); });
}

Result<std::vector<model::OutlineEntry>> OstraneCore::get_outline(std::uint8_t book) const {
  TRY(check_part("getOutline", Part::Content));
  return with_content([&](db::Connection& c) { return content::outlines::get_outline(c, book); });
}

Result<model::Passage> OstraneCore::get_passage(VerseId start, VerseId end) const {
  // Unlike the other reads, the arguments are checked before the part. A start and end that form
  // no range give the range error even when no content is attached.
  const VerseRange range = TRY(VerseRange::create(start, end));
  TRY(check_part("getPassage", Part::Content));
  return with_content([&](db::Connection& c) { return search::verses::get_passage(c, range); });
}

Result<model::ContentMeta> OstraneCore::get_content_meta() const {
  TRY(check_part("getContentMeta", Part::Content));
  // Metadata and credits come from the same connection as the text, so they describe the content
  // that is attached now.
  return with_content([](db::Connection& c) { return content::meta::read_content_meta(c); });
}

Result<model::Credits> OstraneCore::get_credits() const {
  TRY(check_part("getCredits", Part::Content));
  return with_content([](db::Connection& c) { return content::meta::read_credits(c); });
}

Result<model::SearchPage> OstraneCore::search_verses(std::string_view q, model::SearchOrder sort,
                                                     std::uint32_t offset, std::uint32_t limit,
                                                     std::optional<std::uint8_t> book, bool whole_words) const {
  TRY(check_part("searchVerses", Part::Content));
  // The public order and the library's order are separate enums, translated here. Whatever is not
  // Relevance becomes Canonical, so a new public order would silently sort canonically until it
  // gets its own case.
  const auto order = sort == model::SearchOrder::Relevance ? search::verses::SearchOrder::Relevance
                                                           : search::verses::SearchOrder::Canonical;
  return with_content([&](db::Connection& c) {
    // The library takes its arguments in another order than this method: book and order come
    // before whole_words, and the page comes last. offset and limit have the same type, so
    // swapping them would still compile and return the wrong page.
    return search::verses::search_page(c, q, book, order, whole_words, offset, limit);
  });
}

Result<std::vector<model::TopicHit>> OstraneCore::search_topics(std::string_view q, std::uint32_t limit) const {
  TRY(check_part("searchTopics", Part::Content));
  // The limit is handed on as given; no bound is applied at this level.
  return with_content([&](db::Connection& c) { return search::quick::topic_hits(c, q, limit); });
}

Result<model::Topic> OstraneCore::get_topic(std::int64_t topic_id) const {
  TRY(check_part("getTopic", Part::Content));
  return with_content([&](db::Connection& c) { return content::topics::get_topic(c, topic_id); });
}

Result<std::vector<model::TopicHit>> OstraneCore::get_topics_for_verse(VerseId verse_id) const {
  TRY(check_part("getTopicsForVerse", Part::Content));
  return with_content([&](db::Connection& c) { return content::topics::get_topics_for_verse(c, verse_id); });
}

Result<std::vector<model::TopicLetter>> OstraneCore::list_topic_letters() const {
  TRY(check_part("listTopicLetters", Part::Content));
  return with_content([](db::Connection& c) { return content::topics::list_topic_letters(c); });
}

Result<std::vector<model::TopicHit>> OstraneCore::list_topic_roots(std::string_view letter) const {
  TRY(check_part("listTopicRoots", Part::Content));
  // letter is a view, so the caller's text must stay alive until the call returns.
  return with_content([&](db::Connection& c) { return content::topics::list_topic_roots(c, letter); });
}

Result<std::vector<model::TopicSection>> OstraneCore::list_topic_sections(std::int64_t topic_id) const {
  TRY(check_part("listTopicSections", Part::Content));
  return with_content([&](db::Connection& c) { return content::topics::list_topic_sections(c, topic_id); });
}

Result<model::QuickSearchResult> OstraneCore::quick_search(std::string_view q) const {
  // Both parts are required, so without a store the whole search is refused instead of returning
  // content hits alone.
  TRY(check_part("quickSearch", Part::Both));
  // The store works without the content lock held (lock order: never both at once).
  const std::vector<model::NoteHit> notes = TRY(store_->search_notes(q, 8));
  // The notes found above are passed in by reference and stay alive in this frame for the whole
  // call. A store error has already returned by now, before any content was searched.
  return with_content([&](db::Connection& c) { return search::quick::quick_search(c, q, notes); });
}

}  // namespace ostrane
