#pragma once
// Book outlines made from the section headings.
#include "model.hpp"

namespace ostrane::content_build {

// Major-section labels at level 1 with the first-level headings beneath them where a book has
// them, else first-level headings at level 1 and second-level headings at level 2.
void build_outlines(Content& content);

}  // namespace ostrane::content_build
