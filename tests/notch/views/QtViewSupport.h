#pragma once

#include "notch/views/QtTextMeasurer.h"
#include "platform/qt/FontRegistry.h"

#include <QImage>
#include <QWidget>

#include <filesystem>

namespace zelmor::viewtest {

// The committed prayer artwork.
inline const std::filesystem::path artworkFolder = ZELMOR_ARTWORK_FOLDER;

// The fonts and measurer the views draw with (the program's QApplication is made before any test).
struct QtFonts {
    StderrLogSink log;
    FontRegistry registry{log};
    QtTextMeasurer measurer{registry};
};

// Renders a widget and its children into an ARGB image of its size over transparency.
QImage render(QWidget& widget);

// The mean absolute difference of two images of equal size, per channel, 0...255.
double meanDifference(const QImage& a, const QImage& b);

}  // namespace zelmor::viewtest
