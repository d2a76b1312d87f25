/*
 * Loads the prayer stills and keeps three caches built on one another: the still of each kind, its
 * scaled crops keyed by kind and pixel size, and rounded framed copies keyed by their full
 * geometry. A framed copy is made from a scaled crop, which is made from the still. Each use of
 * the still or a scaled crop pushes back a timer that drops those two caches after `stillsKeptFor`
 * seconds without use; framed copies are kept until `forgetImages` or their own size cap clears
 * them. The caches are mutable so the const accessors can fill them.
 */
#include "PrayerArtwork.h"

#include "QtPainting.h"
#include "RoundedPath.h"

#include <QPainter>

#include <cmath>

namespace zelmor {

PrayerArtwork::PrayerArtwork(std::filesystem::path folder, VideoBackend& videos, Executor& executor)
    : folder_(std::move(folder)), videos_(videos), executor_(executor)
{
}

const QImage& PrayerArtwork::still(PrayerInfo::Kind kind) const
{
    keepStillsForAWhile();
    auto& still = stills_[static_cast<std::size_t>(kind)];
    if (!still) {
        const auto file = folder_ / ("prayer-" + std::string(rawValue(kind)) + ".png");
        // A missing file leaves a null image in the slot, so it is not read again until the stills
        // are released.
        still = readPng(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return *still;
}

const QImage& PrayerArtwork::scaledStill(PrayerInfo::Kind kind, QSize size) const
{
    keepStillsForAWhile();
    // A returned reference points into this map and lives only until the map is next cleared.
    const auto key = std::make_pair(static_cast<int>(kind), std::make_pair(size.width(), size.height()));
    auto found = scaled_.find(key);
    if (found != scaled_.end())
        return found->second;
    // Animated sizes (the pill growing) would otherwise pile up.
    if (scaled_.size() >= 64)
        scaled_.clear();
    const QImage& source = still(kind);
    QImage scaled;
    if (!source.isNull() && !size.isEmpty()) {
        // Scaled to cover both sides, then cut to the centre: an 800 x 600 still for 100 x 100
        // becomes 133 x 100 and is cropped from x = 16.
        scaled = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        scaled = scaled.copy(QRect(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size));
    }
    // A null source or an empty size caches a null image, which callers skip.
    return scaled_.emplace(key, std::move(scaled)).first->second;
}

const QImage& PrayerArtwork::framedStill(PrayerInfo::Kind kind, const QRectF& frame, const QRectF& drawn,
                                         double cornerRadius, double devicePixelRatio) const
{
    // Every coordinate is compared exactly, so geometry differing by a fraction of a pixel makes a
    // new entry.
    const FramedKey key{static_cast<int>(kind), frame.x(), frame.y(), frame.width(), frame.height(), drawn.x(),
                        drawn.y(), drawn.width(), drawn.height(), cornerRadius, devicePixelRatio};
    auto found = framed_.find(key);
    if (found != framed_.end())
        return found->second;
    // Animated geometry (the pill growing, a page sliding) would otherwise pile up; a frame of
    // its own is rarely seen twice.
    if (framed_.size() >= 16)
        framed_.clear();
    // The scaled crop is looked up at the drawn size rounded to whole pixels.
    const QImage& scaled = scaledStill(kind, QSize(static_cast<int>(std::lround(drawn.width())),
                                                   static_cast<int>(std::lround(drawn.height()))));
    // A frame at (0.4, 0.3) of 50.2 x 40 gives an image of 51 x 41 pixels.
    const QSize size(static_cast<int>(std::ceil(frame.right())), static_cast<int>(std::ceil(frame.bottom())));
    QImage framed;
    if (!scaled.isNull() && !size.isEmpty()) {
        framed = QImage(size, QImage::Format_ARGB32_Premultiplied);
        framed.fill(Qt::transparent);
        // Drawn as on the device itself (Qt places an image inside a pixel differently at other ratios).
        framed.setDevicePixelRatio(devicePixelRatio);
        // A painter on an image with a pixel ratio works in logical units, so the device-pixel
        // rects and the radius are divided by the ratio.
        const auto logical = [devicePixelRatio](const QRectF& rect) {
            return QRectF(rect.topLeft() / devicePixelRatio, rect.size() / devicePixelRatio);
        };
        const QRectF frameRect = logical(frame);
        QPainter painter(&framed);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(roundedPath({frameRect.x(), frameRect.y(), frameRect.width(), frameRect.height()},
                                        CornerRadii::all(cornerRadius / devicePixelRatio)));
        painter.drawImage(logical(drawn), scaled);
    }
    return framed_.emplace(key, std::move(framed)).first->second;
}

void PrayerArtwork::forgetImages() const
{
    stills_ = {};
    scaled_.clear();
    framed_.clear();
}

// One timer for a run of uses (an animation makes a new size every frame): when it fires early,
// it waits for the rest.
void PrayerArtwork::keepStillsForAWhile() const
{
    stillsLastUsed_ = executor_.monotonicNow();
    // Only one timer runs at a time; later uses just move the last-use time forward.
    if (!stillsRelease_.isArmed())
        releaseStillsWhenUnused(stillsKeptFor);
}

void PrayerArtwork::releaseStillsWhenUnused(double delay) const
{
    stillsRelease_ = executor_.postAfter(delay, [this] {
        // Kept 5 s and last used 2 s after arming, the timer fires with 3 s unused and waits 2 s
        // more.
        const double unused = executor_.monotonicNow() - stillsLastUsed_;
        if (unused < stillsKeptFor) {
            releaseStillsWhenUnused(stillsKeptFor - unused);
            return;
        }
        // Framed copies stay: they are what is drawn at rest.
        stills_ = {};
        scaled_.clear();
    });
}

std::optional<std::filesystem::path> PrayerArtwork::transitionVideoURL(PrayerInfo::Kind kind) const
{
    // The path comes from the free function for the same folder; this only supplies it.
    return zelmor::transitionVideoURL(kind, folder_);
}

}  // namespace zelmor
