/*
 * Turns the Bible source texts into one checked SQLite database and a summary of what went in. All
 * source bytes are read and hashed first, in a fixed order that later steps index into; the USFM
 * books then fill a Content, and references, outlines, words of Christ and topics are worked out
 * on top of it. Faults in the data gather in one Problems list, tested before writing, after the
 * database checks and after the reader checks. The database is written to a temporary file and
 * takes the output's name only when that list is still empty.
 */
#include "build.hpp"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "checks.hpp"
#include "db/sqlite.hpp"
#include "json/json.hpp"
#include "naves.hpp"
#include "outline.hpp"
#include "resolve.hpp"
#include "text/digest.hpp"
#include "text_util.hpp"
#include "usfm.hpp"
#include "wj.hpp"
#include "write.hpp"

namespace ostrane::content_build {
namespace fs = std::filesystem;
namespace {

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error::io("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The USFM file of each canon book, found by its code ("01GENBSB.usfm" holds GEN).
Result<std::vector<fs::path>> usfm_files(const fs::path& dir) {
  // One slot per book, indexed by number - 1, so the result is in canon order however the
  // directory lists its files. A slot left empty marks a missing book.
  std::vector<fs::path> out(66);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    // Thirteen is the length of "01GENBSB.usfm": two digits, a three-letter code and the
    // eight-character suffix. Testing the size first keeps size() - 8 from wrapping round on a
    // short name.
    if (name.size() < 13 || name.substr(name.size() - 8) != "BSB.usfm") continue;
    std::string code = name.substr(2, 3);
    for (const CanonBook& b : canon::BOOKS) {
      std::string slug(b.slug);
      for (char& c : slug) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (slug == code) out[b.number - 1] = entry.path();
    }
  }
  // Tested before the empty slots, so an unreadable directory is reported as such and not as a
  // missing first book.
  if (ec) return Error::io("cannot list " + dir.string() + ": " + ec.message());
  for (const CanonBook& b : canon::BOOKS)
    if (out[b.number - 1].empty()) return Error::io("no USFM file for " + std::string(b.name) + " in " + dir.string());
  return out;
}

// Hashes one line per canon verse: id, tab, text, newline. An omitted or absent verse still adds
// its id with an empty text. check_database compares this digest with the one
// verify::verses_sha256 takes from the finished file, so a change of layout here must be matched
// there.
std::string digest_of_texts(const std::map<VerseId, std::string>& texts) {
  text::Sha256 sha;
  for (const CanonBook& b : canon::BOOKS)
    for (int c = 1; c <= b.chapter_count(); ++c)
      for (int v = 1; v <= b.verses[static_cast<std::size_t>(c - 1)]; ++v) {
        VerseId id = make_verse_id(b.number, c, v);
        auto it = texts.find(id);
        sha.update(std::to_string(id));
        sha.update("\t");
        if (it != texts.end() && !canon::is_omitted(id)) sha.update(it->second);
        sha.update("\n");
      }
  return sha.hex_digest();
}

Result<std::string> scripture_statement(const std::string& metadata) {
  auto doc = TRY(json::parse(metadata));
  const json::Value* copyright = doc.find("copyright");
  const json::Value* statements = copyright ? copyright->find("shortStatements") : nullptr;
  std::string out;
  if (statements != nullptr && statements->is_array())
    for (const json::Value& s : statements->as_array())
      if (const json::Value* text = s.find("statement"); text != nullptr && text->is_string()) {
        if (!out.empty()) out += "\n\n";
        out += text->as_string();
      }
  if (out.empty()) return Error::invalid("metadata.json carries no copyright statement");
  return out;
}

// Gives a line such as "books: 66 rows". A failed query yields "?" instead of an error, because
// these lines only inform and do not decide whether the build passes. The table name goes straight
// into the SQL, so pass fixed names only.
std::string count_line(db::Connection& conn, const char* table) {
  auto st = conn.prepare(std::string("SELECT COUNT(*) FROM ") + table);
  if (!st || !st->step() ) return std::string(table) + ": ?";
  auto n = st->column_int(0);
  return std::string(table) + ": " + (n ? std::to_string(*n) : "?") + " rows";
}

std::string join_problems(const Problems& problems) {
  std::string out;
  for (const std::string& p : problems.list) out += p + "\n";
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

std::string iso8601_utc(long long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // gmtime_r fills the caller's own struct, where gmtime would return a shared static one. Zero
  // seconds gives "1970-01-01T00:00:00Z".
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Fails in two ways: a source that cannot be read ends the build at once through TRY, while faults
// inside the sources are collected so that one run can report many of them.
Result<BuildSummary> build(const BuildOptions& options) {
  fs::path src(options.source_dir);
  Content content;
  Problems problems;
  BuildSummary summary;

  // The sources, in the fixed order their digest is taken in.
  auto books = TRY(usfm_files(src / "bsb-usfm"));
  // The position matters as well as the order: the 66 books take indexes 0 to 65, the metadata 66,
  // and the topical index and the red-letter file are the last two. Code below relies on all of
  // these, so adding a source means adjusting those lookups.
  std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
  for (const fs::path& p : books) files.push_back({"bsb-usfm/" + p.filename().string(), TRY(read_file(p))});
  files.push_back({"bsb-usfm/metadata.json", TRY(read_file(src / "bsb-usfm" / "metadata.json"))});
  files.push_back({"naves/nave.imp", TRY(read_file(src / "naves" / "nave.imp"))});
  files.push_back({"web-red-letter/web-words-of-jesus.imp", TRY(read_file(src / "web-red-letter" / "web-words-of-jesus.imp"))});
  text::Sha256 source_sha;
  for (const auto& [name, bytes] : files) {
    // Name and length go in before the bytes, each closed by a zero byte, so that content cannot
    // slide from one file to the next and leave the hash unchanged. The explicit length of 1 is
    // needed because a string_view made from "\0" alone would be empty.
    source_sha.update(name);
    source_sha.update(std::string_view("\0", 1));
    source_sha.update(std::to_string(bytes.size()));
    source_sha.update(std::string_view("\0", 1));
    source_sha.update(bytes);
  }
  std::string source_commit = source_sha.hex_digest();

  for (const CanonBook& b : canon::BOOKS) {
    const auto& [name, bytes] = files[b.number - 1];
    auto nfc = to_nfc(bytes);
    if (!nfc) {
      problems.add(name + ": " + nfc.error().message());
      // Goes on to the next book so that its problems are reported too. The verses of the skipped
      // book will also be listed as missing below.
      continue;
    }
    std::string code(b.slug);
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    read_usfm_book(b.number, code, fs::path(name).filename().string(), *nfc, content, problems);
  }
  // Together with the loop after it this compares the source with the canon both ways: no omitted
  // verse may have text, and each other canon verse must have an entry.
  for (VerseId id : canon::OMITTED)
    if (content.verse_text.count(id)) problems.add("verse " + std::to_string(id) + " is omitted by this edition but the source has it");
  for (const CanonBook& b : canon::BOOKS)
    for (int c = 1; c <= b.chapter_count(); ++c)
      for (int v = 1; v <= b.verses[static_cast<std::size_t>(c - 1)]; ++v) {
        VerseId id = make_verse_id(b.number, c, v);
        if (!canon::is_omitted(id) && !content.verse_text.count(id))
          problems.add(std::string(b.ref_name) + " " + std::to_string(c) + ":" + std::to_string(v) + " is missing from the source");
      }

  ResolveReport refs = resolve_references(content, problems);
  build_outlines(content);
  auto web = to_nfc(files[files.size() - 1].second);
  if (!web) return Error::invalid("web-words-of-jesus.imp: " + web.error().message());
  WjReport wj = apply_words_of_christ(*web, content, problems);
  auto nave = to_nfc(files[files.size() - 2].second);
  if (!nave) return Error::invalid("nave.imp: " + nave.error().message());
  NaveReport naves = read_naves(*nave, content.topics, problems);

  auto statement = scripture_statement(files[66].second);
  if (!statement) problems.add("bsb-usfm/metadata.json: " + statement.error().message());
  // Taken from the texts in memory. The same value is stored in the metadata, checked against the
  // written database and handed to the reader checks.
  std::string digest = digest_of_texts(content.verse_text);
  content.meta.values = {
      {"edition", "reference"},
      {"schema_version", "1"},
      {"source_tag", "BSB 2024-08 USFM"},
      {"source_commit", source_commit},
      {"built_at", options.built_at},
      {"verses_sha256", digest},
      {"verse_count", "31102"},
      {"attribution_scripture_text", statement ? *statement : std::string()},
      {"attribution_this_edition",
       "This edition presents the Berean Standard Bible with its section headings, footnotes and cross references as "
       "published. The book outlines are made from those headings, and the words of Christ are aligned from the "
       "markup of the World English Bible. No word of the text has been changed."},
      {"attribution_compilation",
       "The topical index is Nave's Topical Bible, compiled by Orville J. Nave (public domain)."},
      {"attribution_typography",
       "Scripture is set in Charis SIL by SIL International, used under the SIL Open Font License 1.1."},
  };
  // Stops here if the sources had any fault, before anything is written to disk.
  if (!problems.empty()) return Error::invalid(join_problems(problems));

  // The temporary file sits beside the output, so the final rename stays within one directory and
  // need not copy across file systems.
  std::string temp = options.output + ".tmp";
  std::error_code ec;
  if (fs::path(options.output).has_parent_path()) fs::create_directories(fs::path(options.output).parent_path(), ec);
  auto written = write_database(content, temp);
  if (!written) {
    fs::remove(temp, ec);
    return std::move(written).error();
  }
  {
    // Opened for writing because the full-text integrity check in check_database is an INSERT. The
    // enclosing block ends this connection before the readers open the file by path and before it
    // is renamed.
    auto conn = TRY(db::Connection::open(temp, SQLITE_OPEN_READWRITE));
    auto checked = check_database(conn, problems);
    // An error returned here means that a query could not run; faults in the data are already in
    // the list. Both kinds make the build fail.
    if (!checked) problems.add("self-check failed to run: " + checked.error().message());
    auto named = check_divine_name(conn, content.divine_name_words, problems);
    if (!named) problems.add("the divine-name check failed to run: " + named.error().message());
    for (const char* table : {"books", "chapters", "verses", "blocks", "segments", "segment_wj", "footnotes", "heading_refs",
                              "outline_entries", "content_meta", "topics", "topic_entries", "topic_targets"})
      summary.lines.push_back(count_line(conn, table));
  }
  // The readers walk through every chapter, so they run only on a database that has passed the
  // direct checks.
  if (problems.empty()) check_with_engine_readers(temp, digest, problems);
  if (!problems.empty()) {
    fs::remove(temp, ec);
    return Error::invalid(join_problems(problems));
  }
  fs::rename(temp, options.output, ec);
  if (ec) return Error::io("cannot move " + temp + " to " + options.output + ": " + ec.message());

  char pct[32];
  // With no listed verses the share is printed as 0.0, which avoids dividing by zero; 3 marked of
  // 4 listed prints 75.0.
  std::snprintf(pct, sizeof pct, "%.1f", wj.listed ? 100.0 * static_cast<double>(wj.marked) / static_cast<double>(wj.listed) : 0.0);
  summary.lines.push_back("words of Christ: " + std::to_string(wj.marked) + " of " + std::to_string(wj.listed) +
                          " listed verses marked (" + pct + " %)");
  summary.lines.push_back("references resolved: " + std::to_string(refs.heading_refs) + " heading, " +
                          std::to_string(refs.footnote_refs) + " footnote; " + std::to_string(refs.unresolved.size()) +
                          " footnote references name no canon place");
  summary.lines.push_back("topic citations without a canon verse: " + std::to_string(naves.dropped_targets));
  int divine_runs = 0;
  std::string divine_books;
  // Each book gets its own line in the report, while the summary gets a single line with the total
  // and the per-book counts in brackets.
  for (const auto& [book, runs] : content.divine_name_runs) {
    divine_runs += runs;
    divine_books += (divine_books.empty() ? "" : ", ") + std::string(canon::book(book)->ref_name) + " " + std::to_string(runs);
    summary.report.push_back("divine name set in capitals: " + std::string(canon::book(book)->ref_name) + ", " +
                             std::to_string(runs) + (runs == 1 ? " run" : " runs"));
  }
  summary.lines.push_back("divine name set in capitals: " + std::to_string(divine_runs) + " runs" +
                          (divine_books.empty() ? "" : " (" + divine_books + ")"));
  summary.lines.push_back("verses digest: " + digest);
  summary.verses_sha256 = digest;
  for (const std::string& u : wj.unmarked) summary.report.push_back("words of Christ not marked: " + u);
  for (const std::string& n : content.notes) summary.report.push_back("source repaired: " + n);
  for (const std::string& u : refs.unresolved) summary.report.push_back("footnote reference left unlinked: " + u);
  for (const std::string& c : refs.clamped) summary.report.push_back("reference clamped to its chapter: " + c);
  for (const std::string& d : naves.dropped_examples) summary.report.push_back("topic citation without a canon verse: " + d);
  return summary;
}

}  // namespace ostrane::content_build
