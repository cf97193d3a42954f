/*
 * Reads annotations files from JSON and writes them back. parse first tries a single pass over the
 * bytes with a cursor; when that declines, the text is parsed into a JSON tree and read through
 * tables of fields, which also word every rejection. Both ways share the lenient handling of notes
 * and the position, so that a bad note is dropped alone and a bad position is ignored. A record's
 * keys therefore appear three times, in the field tables, in the direct functions and in the
 * writer, and a change to one has to be carried to the others.
 */
#include "sync/file.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "json/cursor.hpp"
#include "json/read.hpp"
#include "refs/json_forms.hpp"
#include "text/utf8.hpp"

namespace ostrane::sync {
using json::literals::operator""_key;

namespace {

// ---- Reading ------------------------------------------------------------------------------------
//
// Messages follow the record reading rules, each followed by where the problem was met:
// "missing field `color` at line 12 column 5".

struct Ctx {
  // The whole input, used only to turn an offset into a line and column. Readers whose message is
  // thrown away are given an empty text.
  std::string_view text;
  Error at(const Error& e, std::size_t offset) const {
    return Error::json(e.detail() + " " + json::position_text(text, offset));
  }
  Error at(const std::string& message, std::size_t offset) const { return at(Error::json(message), offset); }
};

// Type-erased, so that plain values, records, lists and nullable values can be nested in one
// another.
template <class T>
using Reader = std::function<Result<T>(const Ctx&, const json::Value&)>;

// A terse field reader, positioned at the end of the value it refused.
template <class T>
Reader<T> positioned(Result<T> (*read)(const json::Value&)) {
  return [read](const Ctx& ctx, const json::Value& v) -> Result<T> {
    auto r = read(v);
    if (!r) return ctx.at(r.error(), v.end_offset());
    return r;
  };
}

const Reader<std::string> kString = positioned(json::read_string);
const Reader<std::int32_t> kI32 = positioned(json::read_i32);
const Reader<std::int64_t> kI64 = positioned(json::read_i64);
const Reader<std::uint32_t> kU32 = positioned(json::read_u32);
const Reader<std::optional<std::int64_t>> kOptI64 = positioned(json::read_optional_i64);

// One row of a record's table. The row's place in the table is also its index when the record is
// written as an array, so reordering rows changes which array files can be read.
template <class R>
struct Field {
  std::string key;
  bool required;
  std::function<Result<void>(const Ctx&, const json::Value&, R&)> read;
};

// The member pointer and the reader are captured by value, so the row does not depend on the
// caller's variables.
template <class R, class T>
Field<R> req(std::string key, T R::*member, Reader<T> reader) {
  return {std::move(key), true, [member, reader](const Ctx& c, const json::Value& v, R& r) -> Result<void> {
            r.*member = TRY(reader(c, v));
            return ok();
          }};
}

// A key that may be missing; the record's initial value is its default.
template <class R, class T>
Field<R> opt(std::string key, T R::*member, Reader<T> reader) {
  // Only absence is forgiven: a value that is present still goes through the reader and can fail
  // the record.
  Field<R> f = req(std::move(key), member, std::move(reader));
  f.required = false;
  return f;
}

// Fields of a nested part of the record (the five common keys).
template <class R, class P>
std::vector<Field<R>> nested(P R::*part, const std::vector<Field<P>>& inner) {
  // Each row keeps its key, order and required flag; only the target changes, from the record to
  // the chosen part of it.
  std::vector<Field<R>> out;
  for (const auto& f : inner) {
    out.push_back({f.key, f.required, [part, read = f.read](const Ctx& c, const json::Value& v, R& r) {
                     return read(c, v, r.*part);
                   }});
  }
  return out;
}

// Arrays are read positionally; an exact record (anchors and spans) takes exactly one element
// per key, the others may leave out trailing keys that have defaults.
template <class R>
Result<R> read_record(const Ctx& ctx, const json::Value& v, const std::string& name, const std::vector<Field<R>>& fields,
                      bool exact) {
  // Value-initialised, so fields whose keys are absent keep their defaults.
  R r{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.as_object()) {
      // A key that matches no row falls out of this loop unread, so unknown keys are ignored, even
      // repeated ones.
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        // Refused before the second value is read, with the position just after the repeated key.
        if (seen[i]) return ctx.at(json::duplicate_field(key), value.key_end_offset());
        seen[i] = true;
        TRY(fields[i].read(ctx, value, r));
        break;
      }
    }
    // Checked in table order, so with several keys missing the first row's key is the one named.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!seen[i] && fields[i].required) return ctx.at(json::missing_field(fields[i].key), v.end_offset());
    }
    return r;
  }
  if (v.is_array()) {
    const auto& elements = v.as_array();
    const std::string with_all = "struct " + name + " with " + std::to_string(fields.size()) + " elements";
    // An exact record is refused for its length before any element is read. For the others the
    // excess is checked last, so a bad element is reported first.
    if (exact && elements.size() > fields.size()) {
      return ctx.at(json::invalid_length(elements.size(), with_all), v.end_offset());
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < elements.size()) {
        TRY(fields[i].read(ctx, elements[i], r));
      } else if (fields[i].required || exact) {
        // An exact record needs every element here, even an optional one: an anchor array of three
        // is refused, though an anchor object may leave out span. A device array holding only the
        // id is accepted, and the name stays empty.
        return ctx.at(json::invalid_length(elements.size(), with_all), v.end_offset());
      }
    }
    if (elements.size() > fields.size()) {
      return ctx.at(json::invalid_length(elements.size(), "fewer elements in array"), v.end_offset());
    }
    return r;
  }
  return ctx.at(json::invalid_type(v, "struct " + name), v.end_offset());
}

template <class T>
Reader<std::vector<T>> list_of(Reader<T> element) {
  // The first element that fails fails the whole list.
  return [element](const Ctx& ctx, const json::Value& v) -> Result<std::vector<T>> {
    if (!v.is_array()) return ctx.at(json::invalid_type(v, "a sequence"), v.end_offset());
    std::vector<T> out;
    out.reserve(v.as_array().size());
    for (const auto& e : v.as_array()) out.push_back(TRY(element(ctx, e)));
    return out;
  };
}

template <class R>
Reader<R> record(std::string name, std::function<std::vector<Field<R>>()> make_fields, bool exact = false) {
  // The table is built once and shared, so copying a reader into other tables copies a pointer and
  // not the rows.
  auto fields = std::make_shared<std::vector<Field<R>>>(make_fields());
  return [name = std::move(name), fields, exact](const Ctx& ctx, const json::Value& v) {
    return read_record<R>(ctx, v, name, *fields, exact);
  };
}

// A record, or none for null.
template <class R>
Reader<std::optional<R>> nullable(Reader<R> inner) {
  return [inner](const Ctx& ctx, const json::Value& v) -> Result<std::optional<R>> {
    if (v.is_null()) return std::optional<R>{};
    return std::optional<R>(TRY(inner(ctx, v)));
  };
}

// These constants are initialised in the order they are written, and record() calls its lambda at
// once. A reader must therefore stand below every reader it uses, as kSpan stands above kAnchor
// and kAnchor above kHighlight.
const Reader<refs::Span> kSpan = record<refs::Span>("Span", [] {
  return std::vector<Field<refs::Span>>{req("startOffset", &refs::Span::start_offset, kU32),
                                        req("endOffset", &refs::Span::end_offset, kU32)};
}, true);

const Reader<refs::Anchor> kAnchor = record<refs::Anchor>("Anchor", [] {
  return std::vector<Field<refs::Anchor>>{req("verseId", &refs::Anchor::verse_id, kI32),
                                          req("quote", &refs::Anchor::quote, kString),
                                          req("contentSha256", &refs::Anchor::content_sha256, kString),
                                          opt("span", &refs::Anchor::span, nullable(kSpan))};
}, true);

// deletedAt is the only common key that may be missing; the record then counts as live.
std::vector<Field<Common>> common_fields() {
  return {req("createdAt", &Common::created_at, kI64), req("updatedAt", &Common::updated_at, kI64),
          opt("deletedAt", &Common::deleted_at, kOptI64), req("deviceId", &Common::device_id, kString),
          req("contentVersion", &Common::content_version, kString)};
}

template <class R>
std::vector<Field<R>> with_common(std::vector<Field<R>> own) {
  // Appended after the record's own rows, so in array form the common values follow them.
  for (auto& f : nested(&R::common, common_fields())) own.push_back(std::move(f));
  return own;
}

const Reader<SyncDevice> kDevice = record<SyncDevice>("SyncDevice", [] {
  return std::vector<Field<SyncDevice>>{req("id", &SyncDevice::id, kString), opt("name", &SyncDevice::name, kString)};
});

const Reader<SyncHighlight> kHighlight = record<SyncHighlight>("SyncHighlight", [] {
  return with_common<SyncHighlight>({req("id", &SyncHighlight::id, kString),
                                     req("anchor", &SyncHighlight::anchor, kAnchor),
                                     req("color", &SyncHighlight::color, kString)});
});

const Reader<SyncBookmarkGroup> kGroup = record<SyncBookmarkGroup>("SyncBookmarkGroup", [] {
  return with_common<SyncBookmarkGroup>(
      {req("id", &SyncBookmarkGroup::id, kString), opt("name", &SyncBookmarkGroup::name, kString)});
});

const Reader<SyncGroupItem> kItem = record<SyncGroupItem>("SyncGroupItem", [] {
  return with_common<SyncGroupItem>({req("id", &SyncGroupItem::id, kString),
                                     req("groupId", &SyncGroupItem::group_id, kString),
                                     req("bookmarkId", &SyncGroupItem::bookmark_id, kString),
                                     opt("rank", &SyncGroupItem::rank, kString)});
});

const Reader<SyncBookmark> kBookmark = record<SyncBookmark>("SyncBookmark", [] {
  return with_common<SyncBookmark>({req("id", &SyncBookmark::id, kString),
                                    req("verseId", &SyncBookmark::verse_id, kI32),
                                    opt("label", &SyncBookmark::label, kString)});
});

const Reader<model::NoteBody> kBody = [](const Ctx& ctx, const json::Value& v) -> Result<model::NoteBody> {
  auto r = model::read_note_body(v);
  if (!r) return ctx.at(r.error(), v.end_offset());
  return r;
};

const Reader<SyncNote> kNote = record<SyncNote>("SyncNote", [] {
  auto fields = with_common<SyncNote>({req("id", &SyncNote::id, kString), req("anchor", &SyncNote::anchor, kAnchor),
                                       req("body", &SyncNote::body, kBody)});
  // Added after the common rows, which makes it the ninth element in array form; an array of eight
  // still reads.
  fields.push_back(opt("scope", &SyncNote::scope, kString));
  return fields;
});

const Reader<SyncPosition> kPosition = record<SyncPosition>("SyncPosition", [] {
  return std::vector<Field<SyncPosition>>{req("verseId", &SyncPosition::verse_id, kI32),
                                          req("updatedAt", &SyncPosition::updated_at, kI64)};
});

// Notes and the position are taken as generic values first: a repeated key there is not an
// error, the later occurrence wins.
// They point into the parsed document, which outlives the reading.
const Reader<const json::Value*> kGeneric = [](const Ctx&, const json::Value& v) -> Result<const json::Value*> {
  return &v;
};

// The header alone, with every key optional, so that format and version can be judged before the
// records are read. A file in a newer format then gets the message about its version and not one
// about some field.
struct Envelope {
  std::string format;
  std::uint32_t version = 0;
  std::optional<SyncDevice> device;
};

const Reader<Envelope> kEnvelope = record<Envelope>("Envelope", [] {
  return std::vector<Field<Envelope>>{opt("format", &Envelope::format, kString),
                                      opt("version", &Envelope::version, kU32),
                                      opt("device", &Envelope::device, nullable(kDevice))};
});

// Notes and position are held back as pointers into the JSON tree and are converted later, one by
// one, so that a fault in them does not fail the file.
struct RawFile {
  SyncFile file;
  std::vector<const json::Value*> notes;
  std::optional<const json::Value*> position;
};

const Reader<RawFile> kRawFile = record<RawFile>("SyncFile", [] {
  using F = SyncFile;
  auto f = nested(&RawFile::file, std::vector<Field<F>>{
                                      req("format", &F::format, kString),
                                      req("version", &F::version, kU32),
                                      req("exportedAt", &F::exported_at, kI64),
                                      req("device", &F::device, kDevice),
                                      opt("contentVersion", &F::content_version, kString),
                                      opt("highlights", &F::highlights, list_of(kHighlight)),
                                      opt("bookmarkGroups", &F::bookmark_groups, list_of(kGroup)),
                                      opt("groupItems", &F::group_items, list_of(kItem)),
                                  });
  f.push_back(opt("notes", &RawFile::notes, list_of(kGeneric)));
  // Added separately to keep its place after notes: the order of this table is the order of
  // elements when the whole file is an array, and also the order in which to_json writes the keys.
  f.push_back(nested(&RawFile::file, std::vector<Field<F>>{opt("bookmarks", &F::bookmarks, list_of(kBookmark))})[0]);
  f.push_back(opt("position", &RawFile::position, nullable(kGeneric)));
  return f;
});

constexpr const char* kDroppedNote = "unrecognised note body kind \u2014 this note needs a newer version of Ostrane";

// ---- Writing ------------------------------------------------------------------------------------

void write_common(json::Writer& w, const Common& c) {
  w.key("createdAt"_key).integer(c.created_at);
  w.key("updatedAt"_key).integer(c.updated_at);
  w.key("deletedAt"_key);
  if (c.deleted_at) w.integer(*c.deleted_at); else w.null();
  w.key("deviceId"_key).string(c.device_id);
  w.key("contentVersion"_key).string(c.content_version);
}

// A note with its members in key byte order at every level, written straight out.
void write_note(json::Writer& w, const SyncNote& n) {
  w.begin_object().key("anchor"_key).begin_object();
  w.key("contentSha256"_key).string(n.anchor.content_sha256).key("quote"_key).string(n.anchor.quote).key("span"_key);
  if (n.anchor.span) {
    w.begin_object().key("endOffset"_key).uinteger(n.anchor.span->end_offset);
    w.key("startOffset"_key).uinteger(n.anchor.span->start_offset).end_object();
  } else {
    w.null();
  }
  w.key("verseId"_key).integer(n.anchor.verse_id).end_object();
  w.key("body"_key).begin_object();
  // Byte order puts kind in a different place for each body: before text in a text note, but
  // between data and mime in an ink note.
  if (const auto* t = std::get_if<model::NoteBody::Text>(&n.body.variant)) {
    w.key("kind"_key).string("text").key("text"_key).string(t->text);
  } else {
    const auto& ink = std::get<model::NoteBody::Ink>(n.body.variant);
    w.key("data"_key).begin_array();
    // Each byte becomes a number, so the bytes 1 and 255 are written as [1, 255].
    for (const std::uint8_t b : ink.data) w.uinteger(b);
    w.end_array().key("kind"_key).string("ink").key("mime"_key).string(ink.mime);
  }
  w.end_object();
  w.key("contentVersion"_key).string(n.common.content_version);
  w.key("createdAt"_key).integer(n.common.created_at);
  w.key("deletedAt"_key);
  if (n.common.deleted_at) w.integer(*n.common.deleted_at); else w.null();
  w.key("deviceId"_key).string(n.common.device_id);
  w.key("id"_key).string(n.id);
  w.key("scope"_key).string(n.scope);
  w.key("updatedAt"_key).integer(n.common.updated_at);
  w.end_object();
}

bool valid(std::initializer_list<std::string_view> texts) {
  return std::all_of(texts.begin(), texts.end(), [](std::string_view t) { return text::is_valid_utf8(t); });
}

bool valid_common(const Common& c) { return valid({c.device_id, c.content_version}); }

}  // namespace

model::RejectedFile reject(std::string_view file_name, std::optional<std::string> device_id, std::string reason) {
  return model::RejectedFile{std::move(device_id), std::string(file_name), std::move(reason)};
}

// Null and anything that does not read as a position both give none, so a bad position does not
// cost the file its records. Both ways of reading end here and so agree.
std::optional<SyncPosition> lenient_position(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  // Reduces repeated keys to one first; read_record would otherwise refuse the object as having a
  // duplicate field.
  const json::Value generic = json::canonical_object_order(v);
  Ctx ctx{""};
  auto r = kPosition(ctx, generic);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

namespace {

// A note element as the document reader takes it: each key once (the later wins), and a note
// that does not read is dropped alone.
void take_note(const json::Value& element, Parsed& out) {
  const json::Value generic = json::canonical_object_order(element);
  std::string id;
  // Taken on its own before the note is read, so that a dropped note can still be reported by id.
  // The id stays empty when it is missing or not a string.
  if (const json::Value* v = generic.find("id"); v != nullptr && v->is_string()) id = v->as_string();
  auto note = kNote(Ctx{""}, generic);
  if (!note) {
    out.dropped_notes.push_back(model::DroppedRecord{std::move(id), std::nullopt, kDroppedNote});
    return;
  }
  out.file.notes.push_back(std::move(note).value());
}

// ---- Reading straight from the bytes ------------------------------------------------------------
//
// The usual file (objects with each key once, plain keys, every field of the right kind) is read
// in one pass into its records. Whatever this pass does not take exactly as the document reader
// would, it declines, and the document reader reads the file; so both give one answer, and the
// messages are always the document reader's. A note it declines is read alone as a document.

// The keys a record has met, one bit each.
struct Keys {
  // Bit numbers are local to one record and must stay below 32.
  std::uint32_t seen = 0;
  // False on a repeat. Callers test it before reading the value, so a repeated key makes the pass
  // decline without overwriting the first value.
  bool first(unsigned bit) {
    const std::uint32_t b = std::uint32_t{1} << bit;
    if (seen & b) return false;
    seen |= b;
    return true;
  }
  // Extra bits do no harm: with bits 0 to 2 required, having seen 0, 1 and 3 fails because 2 is
  // missing.
  bool all(std::uint32_t required) const { return (seen & required) == required; }
};

// For example, bits({0, 1, 3}) is 1 + 2 + 8 = 11.
constexpr std::uint32_t bits(std::initializer_list<unsigned> list) {
  std::uint32_t out = 0;
  for (const unsigned b : list) out |= std::uint32_t{1} << b;
  return out;
}

// The five common keys take bits kCommon..kCommon+4 of every record.
constexpr unsigned kCommon = 8;
// Bit kCommon + 2 is left out because deletedAt may be missing. A record's own keys have to stay
// within bits 0 to 7, or they would collide with these.
constexpr std::uint32_t kCommonRequired = bits({kCommon, kCommon + 1, kCommon + 3, kCommon + 4});

// One record's object: own(key) reads a key of the record's own, or answers -1 for the common
// keys and the ones it does not know.
template <class R, class Own>
bool direct_record(json::Cursor& c, R& r, std::uint32_t required, Own own) {
  Keys keys;
  const bool read = c.object([&](std::string_view k) {
    const int mine = own(k, keys);
    // own answers 1 for a key read, 0 for one it knows but refuses, and -1 for one that is not its
    // own. Only -1 goes on to the common keys.
    if (mine >= 0) return mine == 1;
    if (k == "createdAt") return keys.first(kCommon) && c.i64(r.common.created_at);
    if (k == "updatedAt") return keys.first(kCommon + 1) && c.i64(r.common.updated_at);
    if (k == "deletedAt") return keys.first(kCommon + 2) && c.optional_i64(r.common.deleted_at);
    if (k == "deviceId") return keys.first(kCommon + 3) && c.string(r.common.device_id);
    if (k == "contentVersion") return keys.first(kCommon + 4) && c.string(r.common.content_version);
    // Unknown keys are stepped over, as the document reader ignores them.
    return c.skip();
  });
  // The required keys can be checked only after the object has ended, since they may come in any
  // order.
  return read && keys.all(required | kCommonRequired);
}

// A key's reading as own() answers it.
int answer(bool read) { return read ? 1 : 0; }

// Null means no span, as in the document reader; an object must have both offsets. The result is
// assigned only once both are read.
bool direct_span(json::Cursor& c, std::optional<refs::Span>& out) {
  if (c.null()) {
    out.reset();
    return true;
  }
  refs::Span s{};
  Keys keys;
  const bool read = c.object([&](std::string_view k) {
    if (k == "startOffset") return keys.first(0) && c.u32(s.start_offset);
    if (k == "endOffset") return keys.first(1) && c.u32(s.end_offset);
    return c.skip();
  });
  if (!read || !keys.all(bits({0, 1}))) return false;
  out = s;
  return true;
}

// Bit 3, span, is not required. An anchor written as an array is not taken here and is left to the
// document reader.
bool direct_anchor(json::Cursor& c, refs::Anchor& a) {
  Keys keys;
  const bool read = c.object([&](std::string_view k) {
    if (k == "verseId") return keys.first(0) && c.i32(a.verse_id);
    if (k == "quote") return keys.first(1) && c.string(a.quote);
    if (k == "contentSha256") return keys.first(2) && c.string(a.content_sha256);
    if (k == "span") return keys.first(3) && direct_span(c, a.span);
    return c.skip();
  });
  return read && keys.all(bits({0, 1, 2}));
}

// The required bits must agree with the req rows of kHighlight: id, anchor and color.
bool direct(json::Cursor& c, SyncHighlight& h) {
  return direct_record(c, h, bits({0, 1, 2}), [&](std::string_view k, Keys& keys) {
    if (k == "id") return answer(keys.first(0) && c.string(h.id));
    if (k == "anchor") return answer(keys.first(1) && direct_anchor(c, h.anchor));
    if (k == "color") return answer(keys.first(2) && c.string(h.color));
    return -1;
  });
}

// name has a bit, so that a repeat is noticed, but it is not required, matching its opt row in
// kGroup.
bool direct(json::Cursor& c, SyncBookmarkGroup& g) {
  return direct_record(c, g, bits({0}), [&](std::string_view k, Keys& keys) {
    if (k == "id") return answer(keys.first(0) && c.string(g.id));
    if (k == "name") return answer(keys.first(1) && c.string(g.name));
    return -1;
  });
}

// rank may be missing; it then keeps its initial value, as in the table.
bool direct(json::Cursor& c, SyncGroupItem& i) {
  return direct_record(c, i, bits({0, 1, 2}), [&](std::string_view k, Keys& keys) {
    if (k == "id") return answer(keys.first(0) && c.string(i.id));
    if (k == "groupId") return answer(keys.first(1) && c.string(i.group_id));
    if (k == "bookmarkId") return answer(keys.first(2) && c.string(i.bookmark_id));
    if (k == "rank") return answer(keys.first(3) && c.string(i.rank));
    return -1;
  });
}

// label is the optional key here.
bool direct(json::Cursor& c, SyncBookmark& b) {
  return direct_record(c, b, bits({0, 1}), [&](std::string_view k, Keys& keys) {
    if (k == "id") return answer(keys.first(0) && c.string(b.id));
    if (k == "verseId") return answer(keys.first(1) && c.i32(b.verse_id));
    if (k == "label") return answer(keys.first(2) && c.string(b.label));
    return -1;
  });
}

// A text body written as its two keys; any other body is left to the document reader.
bool direct_body(json::Cursor& c, model::NoteBody& body) {
  Keys keys;
  std::string kind, text;
  const bool read = c.object([&](std::string_view k) {
    if (k == "kind") return keys.first(0) && c.string(kind);
    if (k == "text") return keys.first(1) && c.string(text);
    // Unlike in the other records, an unknown key makes this decline, so that
    // model::read_note_body decides about any body that is not exactly the two keys.
    return false;
  });
  // kind may come after text, so it can be judged only when the object is complete. An ink body
  // ends here and is read by the document reader.
  if (!read || !keys.all(bits({0, 1})) || kind != "text") return false;
  body = model::NoteBody{model::NoteBody::Text{std::move(text)}};
  return true;
}

// When this declines, direct_note reads only this note again, not the whole file.
bool direct(json::Cursor& c, SyncNote& n) {
  return direct_record(c, n, bits({0, 1, 2}), [&](std::string_view k, Keys& keys) {
    if (k == "id") return answer(keys.first(0) && c.string(n.id));
    if (k == "anchor") return answer(keys.first(1) && direct_anchor(c, n.anchor));
    if (k == "body") return answer(keys.first(2) && direct_body(c, n.body));
    if (k == "scope") return answer(keys.first(3) && c.string(n.scope));
    return -1;
  });
}

template <class R>
bool direct_list(json::Cursor& c, std::vector<R>& out) {
  return c.array([&] {
    // The element is filled in place. If reading it fails, the half-filled record is discarded
    // together with the whole result of the pass.
    out.emplace_back();
    return direct(c, out.back());
  });
}

bool direct_note(json::Cursor& c, Parsed& out) {
  // The attempt below moves the cursor, so its start is kept for a second reading of the same
  // note.
  const json::Cursor::Mark start = c.mark();
  if (c.next_is('{')) {
    // Read into a local record, so a declined attempt leaves nothing in the list.
    SyncNote n;
    if (direct(c, n)) {
      out.file.notes.push_back(std::move(n));
      return true;
    }
  }
  // Without this the generic reading would begin in the middle of the note.
  c.rewind(start);
  json::Value element;
  // Fails only when no JSON value can be read here, and the whole file then goes to the document
  // reader. A note that is valid JSON but not a valid note is dropped by take_note and reading
  // goes on.
  if (!c.value(element)) return false;
  take_note(element, out);
  return true;
}

}  // namespace

namespace reading {

// None means only that this pass declines; it says nothing about whether the file is good. The
// bits number the top-level keys, and the first four are the required ones.
std::optional<Parsed> direct(std::string_view bytes) {
  json::Cursor c(bytes);
  Parsed out;
  SyncFile& f = out.file;
  Keys keys;
  const bool read = c.object([&](std::string_view k) {
    if (k == "format") return keys.first(0) && c.string(f.format);
    if (k == "version") return keys.first(1) && c.u32(f.version);
    if (k == "exportedAt") return keys.first(2) && c.i64(f.exported_at);
    if (k == "device") {
      // Checked before the nested object is read, which has its own set of keys numbered from 0
      // again.
      if (!keys.first(3)) return false;
      Keys device;
      const bool ok = c.object([&](std::string_view dk) {
        if (dk == "id") return device.first(0) && c.string(f.device.id);
        if (dk == "name") return device.first(1) && c.string(f.device.name);
        return c.skip();
      });
      // The name may be missing, as in kDevice.
      return ok && device.all(bits({0}));
    }
    if (k == "contentVersion") return keys.first(4) && c.string(f.content_version);
    if (k == "highlights") return keys.first(5) && direct_list(c, f.highlights);
    if (k == "bookmarkGroups") return keys.first(6) && direct_list(c, f.bookmark_groups);
    if (k == "groupItems") return keys.first(7) && direct_list(c, f.group_items);
    if (k == "notes") return keys.first(8) && c.array([&] { return direct_note(c, out); });
    if (k == "bookmarks") return keys.first(9) && direct_list(c, f.bookmarks);
    if (k == "position") {
      json::Value v;
      // Any JSON value will do at this point; one that is not a position just leaves the position
      // empty.
      if (!keys.first(10) || !c.value(v)) return false;
      f.position = lenient_position(v);
      return true;
    }
    return c.skip();
  });
  // The header as the document reader would accept it, and nothing after the document.
  if (!read || !c.end() || !keys.all(bits({0, 1, 2, 3}))) return std::nullopt;
  // A wrong format, version or device id is not rejected here but passed on, so that by_document
  // can say what is wrong.
  if (f.format != kFormatTag || f.version != kFormatVersion || f.device.id.empty()) return std::nullopt;
  return out;
}

// The checks run from general to particular: JSON syntax, header, format, version, device id, then
// records. A file with several faults is reported for the first one, and the device id is given
// with the reason once it is known.
std::variant<Parsed, model::RejectedFile> by_document(std::string_view bytes, std::string_view file_name) {
  auto value = json::parse(bytes);
  if (!value) return reject(file_name, std::nullopt, "unreadable JSON: " + value.error().detail());
  const Ctx ctx{bytes};
  auto envelope = kEnvelope(ctx, *value);
  if (!envelope) return reject(file_name, std::nullopt, "unreadable JSON: " + envelope.error().detail());

  std::optional<std::string> device_id;
  // An empty id is treated like a missing one.
  if (envelope->device && !envelope->device->id.empty()) device_id = envelope->device->id;

  if (envelope->format != kFormatTag) {
    return reject(file_name, device_id, "not an annotations file written by Ostrane (format `" + envelope->format + "`)");
  }
  // Together with the check for 0 below, this lets only version 1 through.
  if (envelope->version >= 2) {
    return reject(file_name, device_id,
                  "written by a newer version of Ostrane (format version " + std::to_string(envelope->version) +
                      "; this build reads up to " + std::to_string(kFormatVersion) +
                      ") \u2014 update this device to sync with it");
  }
  if (envelope->version == 0) return reject(file_name, device_id, "unreadable format version");
  if (!device_id) return reject(file_name, std::nullopt, "no device id \u2014 every merge tie-break needs one");

  // Reads the same tree a second time, now with the full table. raw->notes and raw->position point
  // into value, which therefore has to live until the end of the function.
  auto raw = kRawFile(ctx, *value);
  if (!raw) return reject(file_name, device_id, "unreadable records: " + raw.error().detail());

  Parsed out;
  out.file = std::move(raw->file);
  if (raw->position) out.file.position = lenient_position(**raw->position);
  // Elements are taken in file order; those that do not read go to dropped_notes.
  for (const json::Value* element : raw->notes) take_note(*element, out);
  return out;
}

}  // namespace reading

std::variant<Parsed, model::RejectedFile> parse(std::string_view bytes, std::string_view file_name) {
  // Every rejection comes from the second call, since the direct pass has no message to give. A
  // declined file is read again from its first byte.
  if (auto read = reading::direct(bytes)) return std::move(*read);
  return reading::by_document(bytes, file_name);
}

// Every text is checked before its record is written, and the first invalid one ends the export
// with an error, so no partial document is returned. contentVersion and the lists are written even
// when empty.
Result<std::string> to_json(const SyncFile& file) {
  const auto bad = [] { return Error::json("the annotations hold text that is not valid UTF-8"); };
  if (!valid({file.format, file.device.id, file.device.name, file.content_version})) return bad();

  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("format"_key).string(file.format);
  w.key("version"_key).uinteger(file.version);
  w.key("exportedAt"_key).integer(file.exported_at);
  w.key("device"_key).begin_object().key("id"_key).string(file.device.id).key("name"_key).string(file.device.name).end_object();
  w.key("contentVersion"_key).string(file.content_version);

  w.key("highlights"_key).begin_array();
  for (const auto& h : file.highlights) {
    if (!valid({h.id, h.anchor.quote, h.anchor.content_sha256, h.color}) || !valid_common(h.common)) return bad();
    w.begin_object().key("id"_key).string(h.id).key("anchor"_key);
    refs::write_json(w, h.anchor);
    w.key("color"_key).string(h.color);
    write_common(w, h.common);
    w.end_object();
  }
  w.end_array();

  w.key("bookmarkGroups"_key).begin_array();
  for (const auto& g : file.bookmark_groups) {
    if (!valid({g.id, g.name}) || !valid_common(g.common)) return bad();
    w.begin_object().key("id"_key).string(g.id).key("name"_key).string(g.name);
    write_common(w, g.common);
    w.end_object();
  }
  w.end_array();

  w.key("groupItems"_key).begin_array();
  for (const auto& i : file.group_items) {
    if (!valid({i.id, i.group_id, i.bookmark_id, i.rank}) || !valid_common(i.common)) return bad();
    w.begin_object().key("id"_key).string(i.id).key("groupId"_key).string(i.group_id);
    w.key("bookmarkId"_key).string(i.bookmark_id).key("rank"_key).string(i.rank);
    write_common(w, i.common);
    w.end_object();
  }
  w.end_array();

  w.key("notes"_key).begin_array();
  for (const auto& n : file.notes) {
    const auto* t = std::get_if<model::NoteBody::Text>(&n.body.variant);
    // A text note's content or an ink note's mime type is what needs checking; the ink data is
    // written as numbers.
    const std::string_view body_text = t ? std::string_view(t->text) : std::get<model::NoteBody::Ink>(n.body.variant).mime;
    if (!valid({n.id, n.anchor.quote, n.anchor.content_sha256, body_text, n.common.device_id,
                n.common.content_version, n.scope}))
      return Error::json("a note holds text that is not valid UTF-8");
    write_note(w, n);
  }
  w.end_array();

  w.key("bookmarks"_key).begin_array();
  for (const auto& b : file.bookmarks) {
    if (!valid({b.id, b.label}) || !valid_common(b.common)) return bad();
    w.begin_object().key("id"_key).string(b.id).key("verseId"_key).integer(b.verse_id).key("label"_key).string(b.label);
    write_common(w, b.common);
    w.end_object();
  }
  w.end_array();

  // Without a position the key is left out altogether, which both readers accept.
  if (file.position) {
    w.key("position"_key).begin_object();
    w.key("verseId"_key).integer(file.position->verse_id).key("updatedAt"_key).integer(file.position->updated_at);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

}  // namespace ostrane::sync
