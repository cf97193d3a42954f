// Annotation files arrive from other machines: reading, fitting and merging any bytes must
// neither crash nor hang, and an accepted file must write and read back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sync/file.hpp"
#include "sync/merge.hpp"
#include "sync/validate.hpp"

using namespace ostrane::sync;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Whenever the one-pass reader takes a file, its answer is the document reader's.
  if (auto direct = reading::direct(text)) {
    auto by_document = reading::by_document(text, "fuzz.json");
    auto* expected = std::get_if<Parsed>(&by_document);
    if (expected == nullptr || !(expected->file == direct->file) || expected->dropped_notes != direct->dropped_notes)
      std::abort();
  }
  auto parsed = parse(text, "fuzz.json");
  auto* ok = std::get_if<Parsed>(&parsed);
  if (ok == nullptr) return 0;

  auto written = to_json(ok->file);
  if (written) {
    auto again = parse(*written, "again.json");
    auto* back = std::get_if<Parsed>(&again);
    if (back == nullptr || !back->dropped_notes.empty() || !(back->file == ok->file)) std::abort();
  }

  SyncFile file = ok->file;
  (void)normalise(file);
  Snapshot local;
  local.highlights = {SyncHighlight{"h", {1001001, "q", "s", std::nullopt}, "amber", Common{1, 2, std::nullopt, "d", "c"}}};
  local.notes = file.notes;  // same ids on both sides exercise every tie-break
  const Snapshot incoming = Snapshot::from_file(file);
  (void)merge::merge(local, {{file, incoming}, {file, incoming}}, file.exported_at);
  return 0;
}
