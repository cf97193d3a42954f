#pragma once
// JSON forms of ranges, spans, anchors and reference outcomes.
//
// Each record has one form, written three ways: appended compactly to a text buffer, into a
// streaming json::Writer (compact or pretty, for nesting inside larger records), or as a
// json::Value tree. Keys come in declared order; an absent value is null.
#include <optional>
#include <string>

#include "json/json.hpp"
#include "ostrane/result.hpp"
#include "refs/format.hpp"
#include "refs/jump.hpp"
#include "refs/verse_range.hpp"

namespace ostrane::refs {

void write_json(std::string& out, const VerseRange& v);
void write_json(std::string& out, const Span& v);
void write_json(std::string& out, const Anchor& v);
void write_json(std::string& out, const InvalidReason& v);
void write_json(std::string& out, const BookCandidate& v);
void write_json(std::string& out, const JumpResult& v);
void write_json(std::string& out, const ReferenceSuggestion& v);

void write_json(json::Writer& w, const VerseRange& v);
void write_json(json::Writer& w, const Span& v);
void write_json(json::Writer& w, const Anchor& v);
void write_json(json::Writer& w, const InvalidReason& v);
void write_json(json::Writer& w, const BookCandidate& v);
void write_json(json::Writer& w, const JumpResult& v);
void write_json(json::Writer& w, const ReferenceSuggestion& v);

json::Value to_json_value(const VerseRange& v);
json::Value to_json_value(const Span& v);
json::Value to_json_value(const Anchor& v);

// Object form (other keys ignored, duplicates refused) or array form ([start, end];
// [verseId, quote, contentSha256, span]). A null or absent "span" is none. Failures are
// Error::json with the record reader's message.
Result<Span> read_span(const json::Value& v);
Result<Anchor> read_anchor(const json::Value& v);

// "full", "short" or "compact" (or {"full": null}).
Result<RefStyle> read_ref_style(const json::Value& v);

}  // namespace ostrane::refs
