#pragma once
// Shared by the model's compact JSON writers: lists, optional records and whole texts. Each
// record type declares `void write_json(std::string& out, const T&)` beside itself.
#include <optional>
#include <string>
#include <vector>

namespace ostrane::model {

// A type with a text-appending writer (found beside the type).
template <class T>
concept TextWritable = requires(std::string& out, const T& v) { write_json(out, v); };

// A list is an array of its elements' forms, [] when empty. Constrained, so it stands beside
// (and is preferred to) any unconstrained list writer another record header declares.
template <class T>
  requires TextWritable<T>
void write_json(std::string& out, const std::vector<T>& list) {
  out.push_back('[');
  bool first = true;
  for (const T& item : list) {
    if (!first) out.push_back(',');
    first = false;
    write_json(out, item);
  }
  out.push_back(']');
}

// An optional record is its form or null.
template <class T>
  requires TextWritable<T>
void write_json(std::string& out, const std::optional<T>& v) {
  if (v) write_json(out, *v);
  else out += "null";
}

template <class T>
std::string to_json(const T& v) {
  std::string out;
  write_json(out, v);
  return out;
}

}  // namespace ostrane::model
