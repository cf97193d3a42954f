#include "sync/file.hpp"

#include <algorithm>
#include <functional>
#include <memory>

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
  std::string_view text;
  Error at(const Error& e, std::size_t offset) const {
    return Error::json(e.detail() + " " + json::position_text(text, offset));
  }
  Error at(const std::string& message, std::size_t offset) const { return at(Error::json(message), offset); }
};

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

template <class R>
struct Field {
  std::string key;
  bool required;
  std::function<Result<void>(const Ctx&, const json::Value&, R&)> read;
};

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
  Field<R> f = req(std::move(key), member, std::move(reader));
  f.required = false;
  return f;
}

// Fields of a nested part of the record (the five common keys).
template <class R, class P>
std::vector<Field<R>> nested(P R::*part, const std::vector<Field<P>>& inner) {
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
  R r{};
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.as_object()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key != key) continue;
        if (seen[i]) return ctx.at(json::duplicate_field(key), value.key_end_offset());
        seen[i] = true;
        TRY(fields[i].read(ctx, value, r));
        break;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!seen[i] && fields[i].required) return ctx.at(json::missing_field(fields[i].key), v.end_offset());
    }
    return r;
  }
  if (v.is_array()) {
    const auto& elements = v.as_array();
    const std::string with_all = "struct " + name + " with " + std::to_string(fields.size()) + " elements";
    if (exact && elements.size() > fields.size()) {
      return ctx.at(json::invalid_length(elements.size(), with_all), v.end_offset());
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i < elements.size()) {
        TRY(fields[i].read(ctx, elements[i], r));
      } else if (fields[i].required || exact) {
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

std::vector<Field<Common>> common_fields() {
  return {req("createdAt", &Common::created_at, kI64), req("updatedAt", &Common::updated_at, kI64),
          opt("deletedAt", &Common::deleted_at, kOptI64), req("deviceId", &Common::device_id, kString),
          req("contentVersion", &Common::content_version, kString)};
}

template <class R>
std::vector<Field<R>> with_common(std::vector<Field<R>> own) {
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
  if (const auto* t = std::get_if<model::NoteBody::Text>(&n.body.variant)) {
    w.key("kind"_key).string("text").key("text"_key).string(t->text);
  } else {
    const auto& ink = std::get<model::NoteBody::Ink>(n.body.variant);
    w.key("data"_key).begin_array();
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

std::optional<SyncPosition> lenient_position(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  const json::Value generic = json::canonical_object_order(v);
  Ctx ctx{""};
  auto r = kPosition(ctx, generic);
  if (!r) return std::nullopt;
  return std::move(r).value();
}

std::variant<Parsed, model::RejectedFile> parse(std::string_view bytes, std::string_view file_name) {
  auto value = json::parse(bytes);
  if (!value) return reject(file_name, std::nullopt, "unreadable JSON: " + value.error().detail());
  const Ctx ctx{bytes};
  auto envelope = kEnvelope(ctx, *value);
  if (!envelope) return reject(file_name, std::nullopt, "unreadable JSON: " + envelope.error().detail());

  std::optional<std::string> device_id;
  if (envelope->device && !envelope->device->id.empty()) device_id = envelope->device->id;

  if (envelope->format != kFormatTag) {
    return reject(file_name, device_id, "not a Ostrane annotations file (format `" + envelope->format + "`)");
  }
  if (envelope->version >= 2) {
    return reject(file_name, device_id,
                  "written by a newer version of Ostrane (format version " + std::to_string(envelope->version) +
                      "; this build reads up to " + std::to_string(kFormatVersion) +
                      ") \u2014 update this device to sync with it");
  }
  if (envelope->version == 0) return reject(file_name, device_id, "unreadable format version");
  if (!device_id) return reject(file_name, std::nullopt, "no device id \u2014 every merge tie-break needs one");

  auto raw = kRawFile(ctx, *value);
  if (!raw) return reject(file_name, device_id, "unreadable records: " + raw.error().detail());

  Parsed out;
  out.file = std::move(raw->file);
  if (raw->position) out.file.position = lenient_position(**raw->position);
  for (const json::Value* element : raw->notes) {
    const json::Value generic = json::canonical_object_order(*element);
    std::string id;
    if (const json::Value* v = generic.find("id"); v != nullptr && v->is_string()) id = v->as_string();
    auto note = kNote(Ctx{""}, generic);
    if (!note) {
      out.dropped_notes.push_back(model::DroppedRecord{std::move(id), std::nullopt, kDroppedNote});
      continue;
    }
    out.file.notes.push_back(std::move(note).value());
  }
  return out;
}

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

  if (file.position) {
    w.key("position"_key).begin_object();
    w.key("verseId"_key).integer(file.position->verse_id).key("updatedAt"_key).integer(file.position->updated_at);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

}  // namespace ostrane::sync
