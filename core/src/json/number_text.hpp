#pragma once
// Number texts shared by the JSON reader, writer and value descriptions.
#include <optional>
#include <string>
#include <string_view>

namespace ostrane::json {

// Reads a number already checked against the JSON grammar, rounding correctly. None when its
// magnitude is too large for a double; one too small reads as zero of its sign.
std::optional<double> parse_decimal_text(std::string_view text);

// A finite double as JSON: the shortest decimal that reads back as the same number, with ".0" on
// integral values, switching to exponent form ("1e16", "1.5e-7") outside 1e-5 .. 1e16.
void append_float_json(std::string& out, double v);

// A finite double in plain positional notation, shortest round-trip digits, never an exponent;
// integral values end in ".0" ("5.0", "0.001", "100000000000000000000.0").
void append_float_plain(std::string& out, double v);

}  // namespace ostrane::json
