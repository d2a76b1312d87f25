#pragma once

#include "platform/desktop/ScreenDescription.h"

#include <string>
#include <string_view>

namespace zelmor {

// The named fonts of the design (drawn in free substitutes, see FontRegistry).
namespace FontName {
inline constexpr std::string_view favoritLight = "ABCFavorit-Light";
inline constexpr std::string_view favoritBook = "ABCFavorit-Book";
inline constexpr std::string_view favoritRegular = "ABCFavorit-Regular";
inline constexpr std::string_view favoritMonoBook = "ABCFavoritMono-Book";
}  // namespace FontName

// A colour with straight (not premultiplied) alpha, each channel 0...1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static constexpr Color white(double opacity = 1) { return {1, 1, 1, opacity}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    // The system blue of a dark appearance.
    static constexpr Color systemBlue() { return {10 / 255.0, 132 / 255.0, 1, 1}; }
    friend bool operator==(const Color&, const Color&) = default;
};

// How a text is set: a named font at a pixel size, letter spacing in pixels, and whether every
// digit takes a cell as wide as the widest (digits of equal width).
struct TextStyle {
    std::string_view fontName = FontName::favoritBook;
    int size = 14;
    double kerning = 0;
    bool tabularDigits = false;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One line of text where a layout put it. `frame` is the line's box (top to bottom of the font,
// left edge of the text) in the view's coordinates; `scale` shrinks the text about the frame's
// origin when it did not fit; a text wider than `frame.width / scale` is cut with an ellipsis.
struct PlacedText {
    std::string text;
    TextStyle style;
    Color color = Color::white();
    Rect frame;
    double scale = 1;
    friend bool operator==(const PlacedText&, const PlacedText&) = default;
};

}  // namespace zelmor
