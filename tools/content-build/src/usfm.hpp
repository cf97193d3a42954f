#pragma once
// Reading one book of USFM into chapters of blocks, segments and footnotes.
#include <string_view>

#include "model.hpp"

namespace ostrane::content_build {

// `code` is the book's three-letter code, used in messages. Adds the book's chapters (in order)
// and verse texts to `out`; every fault of the source is added to `problems` with its place.
// Printed references (heading refs, footnote refs) are kept as labels; resolve.hpp fills them in.
void read_usfm_book(int book, std::string_view code, std::string_view file_name, std::string_view text, Content& out,
                    Problems& problems);

}  // namespace ostrane::content_build
