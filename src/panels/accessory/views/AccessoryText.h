#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// How a wrapped text sits in its width.
enum class TextAlignment { leading, centre };

// `text` broken into lines no wider than `width`: at spaces where it can, inside a word that is
// wider than a line alone, and at every line break. At most `maxLines` lines (0: any number);
// the last line then holds the rest, which the painter cuts with an ellipsis.
std::vector<std::string> wrapText(const TextMeasurer& measurer, std::string_view text, const TextStyle& style,
                                  double width, int maxLines);

// The wrapped lines stacked one font height apart. The drawing is as wide as its widest line
// (leading) or as `width` (centre), and as high as its lines.
AccessoryDrawing layoutText(const TextMeasurer& measurer, std::string_view text, const TextStyle& style, Color color,
                            double width, int maxLines, TextAlignment alignment = TextAlignment::leading);

}  // namespace zelmor
