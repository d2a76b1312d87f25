#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <string>

namespace zelmor::e2e {

// Where `word` stands in `image` (dark text on a light ground, as in a menu), in the image's
// pixels: tesseract reads the words of a 4x copy and tells their boxes. None when it read no such word.
std::optional<QRect> findWord(const QImage& image, const std::string& word);

}  // namespace zelmor::e2e
