#include "panels/views/PanelContents.h"

#include "notch/NotchModelFixture.h"
#include "notch/views/FakeVideoBackend.h"
#include "notch/views/NotchRootView.h"
#include "panels/ScriptedPanelAccount.h"
#include "platform/qt/FontRegistry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QBackingStore>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace zelmor {
namespace {

using namespace notchtest;

// How much a part of the "Now" page shows in a frame, and where: the sum of its brightness and
// the centre of that brightness, over the pixels well inside the shape.
struct Ink {
    double sum = 0;
    double x = 0;
    double y = 0;
};

// The tab bar's "Now" (not part of the page: it never moved), then the page's headline with its
// subtitle and its artwork, in the panel's coordinates.
constexpr std::array<QRect, 3> parts{QRect(20, 57, 40, 20), QRect(20, 95, 150, 60), QRect(195, 95, 160, 160)};

class PanelOpeningTest : public NotchModelTest {
protected:
    PanelOpeningTest() : NotchModelTest(march7(13, 0))
    {
        makeRefreshedModel();
        panels = std::make_unique<PanelContents>(PanelContents::Services{
            {*model, settings, &panelAccount, build, executor, measurer, artwork, haptics}, analytics});
        root = std::make_unique<NotchRootView>(*model, NotchGeometry({87.5, 0, 200, 32}, false),
                                               NotchRootView::Services{executor, executor, measurer, artwork, *panels});
        root->show();
    }

    void tapThePill()
    {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(187, 16), QPointF(187, 16), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(root.get(), &release);
    }

    // What the window shows now (as the screen has it, drawn as the window draws, not by
    // QWidget::render), measured part by part.
    std::array<Ink, 3> shown()
    {
        root->repaint();
        QApplication::processEvents();
        // The offscreen platform's window is an image in device pixels (its screen grabs only the
        // first logical size of it).
        const auto* stored = dynamic_cast<const QImage*>(root->backingStore()->paintDevice());
        if (!stored)
            return {};
        const QImage image = *stored;
        const double scale = image.width() / double(root->width());
        const QPainterPath shape = root->outline();
        std::array<Ink, 3> result;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            Ink& ink = result[i];
            for (int y = int(parts[i].top() * scale); y < int((parts[i].bottom() + 1) * scale); ++y) {
                for (int x = int(parts[i].left() * scale); x < int((parts[i].right() + 1) * scale); ++x) {
                    const QPointF at((x + 0.5) / scale, (y + 0.5) / scale);
                    if (!shape.contains(QRectF(at - QPointF(2, 2), QSizeF(4, 4))))
                        continue;  // outside the shape or on its antialiased edge
                    const double value = qGray(image.pixel(x, y));
                    ink.sum += value;
                    ink.x += value * at.x();
                    ink.y += value * at.y();
                }
            }
            if (ink.sum > 0) {
                ink.x /= ink.sum;
                ink.y /= ink.sum;
            }
        }
        return result;
    }

    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    viewtest::FakeVideoBackend videos{executor};
    PrayerArtwork artwork{ZELMOR_ARTWORK_FOLDER, videos, executor};
    ScriptedPanelAccount panelAccount{executor};
    AppBuildIdentity build;
    std::unique_ptr<PanelContents> panels;
    std::unique_ptr<NotchRootView> root;
};

// The shape grows first; the content fades in where it stays, every part of it at one opacity:
// nothing slides, nothing is cut by the shape's edge, nothing jumps when the fade ends.
TEST_F(PanelOpeningTest, TheNowPageFadesInInItsPlaceAsTheShapeGrows)
{
    tapThePill();
    executor.runUntilIdle();
    std::vector<std::array<Ink, 3>> frames;
    double elapsed = 0;
    for (double at : {0.1, 0.15, 0.2, 0.25, 0.3}) {
        executor.advance(at - elapsed);
        elapsed = at;
        frames.push_back(shown());
    }
    executor.advance(2);
    const std::array<Ink, 3> rest = shown();
    for (const Ink& part : rest)
        ASSERT_GT(part.sum, 1000);

    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        // The artwork's brightness follows the opacity (a text's does not quite, through Qt's fade).
        const double fade = frames[frame][2].sum / rest[2].sum;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", part " << i);
            const Ink& part = frames[frame][i];
            if (fade < 0.02) {
                EXPECT_LT(part.sum / rest[i].sum, 0.02) << "nothing shows before the content";
                continue;
            }
            EXPECT_GT(part.sum / rest[i].sum, fade / 2) << "every part shows with the others";
            EXPECT_NEAR(part.x, rest[i].x, 0.5);
            EXPECT_NEAR(part.y, rest[i].y, 0.5);
        }
    }
    EXPECT_GT(frames[1][2].sum / rest[2].sum, 0.1) << "fading in 0.15 s after the tap";
    EXPECT_GT(frames.back()[2].sum / rest[2].sum, 0.95) << "faded in by 0.3 s";
}

}  // namespace
}  // namespace zelmor
