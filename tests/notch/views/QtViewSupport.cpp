/*
 * Registers a GoogleTest global environment that creates one offscreen QApplication before any
 * test runs and destroys it after the last. Alongside it are two image helpers for view tests. One
 * paints a widget and its children into an image, and the other gives a single number for how far
 * two such images differ.
 */
#include "QtViewSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zelmor::viewtest {

namespace {

// Widgets need one QApplication for the whole program.
class QtApplicationEnvironment final : public testing::Environment {
public:
    void SetUp() override
    {
        // Set before the QApplication is constructed, because Qt picks its platform plugin at
        // construction; offscreen lets widgets render with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc_ is a member because QApplication keeps a reference to argc, which must stay valid
        // as long as the application lives.
        app_ = std::make_unique<QApplication>(argc_, nullptr);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment; registering at static initialisation puts it in
// place before RUN_ALL_TESTS.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

QImage render(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // Areas the widget does not paint stay fully transparent rather than holding uninitialised
    // memory.
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

double meanDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_RGB32), second = b.convertToFormat(QImage::Format_RGB32);
    if (first.size() != second.size())
        return 255;
    double total = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y), q = second.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // For example, 2×1 images differing by 30 in one pixel's red only give 30 / (3 × 2) = 5.
    return total / (3.0 * first.width() * first.height());
}

}  // namespace zelmor::viewtest
