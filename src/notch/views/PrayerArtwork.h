#pragma once

#include "async/Executor.h"
#include "async/ScopedTimer.h"
#include "core/PrayerInfo.h"
#include "platform/desktop/VideoBackend.h"

#include <QImage>
#include <QRectF>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace zelmor {

// The prayer artwork in the resources folder: the stills ("prayer-<kind>.png") and the
// transition videos, and what plays the videos. Main thread only; everything outlives it.
//
// A still read from its file is 640 kB, and at rest only its framed copies are drawn: the stills
// read and their scaled copies go once nothing has been made of them for `stillsKeptFor`, and are
// read again, once, for the next size or frame.
class PrayerArtwork {
public:
    PrayerArtwork(std::filesystem::path folder, VideoBackend& videos, Executor& executor);
    PrayerArtwork(const PrayerArtwork&) = delete;
    PrayerArtwork& operator=(const PrayerArtwork&) = delete;

    static constexpr double stillsKeptFor = 5;  // seconds: longer than any animation of a frame

    // The kind's still, read once; a null image when the file is missing (nothing is drawn).
    const QImage& still(PrayerInfo::Kind kind) const;
    // The still cropped to `size`'s aspect ratio and scaled smoothly to it, kept for the next
    // frame of the same size (scaling the full still on every frame costs far more than drawing).
    const QImage& scaledStill(PrayerInfo::Kind kind, QSize size) const;
    // The scaled still as a rounded frame shows it on a device of `devicePixelRatio`, in its
    // pixels: drawn at `drawn`, cut to `frame` with corners of `cornerRadius`, clear elsewhere.
    // The image reaches from (0, 0) to the frame's far corner, so what starts inside a pixel keeps
    // its place. Kept for the next frame of the same geometry: cutting the still on every frame
    // costs far more than copying it.
    const QImage& framedStill(PrayerInfo::Kind kind, const QRectF& frame, const QRectF& drawn, double cornerRadius,
                              double devicePixelRatio) const;
    std::optional<std::filesystem::path> transitionVideoURL(PrayerInfo::Kind kind) const;
    // Forgets the images read and made so far (a still is 640 kB): what is drawn next is made
    // again, once.
    void forgetImages() const;

    VideoBackend& videos() const { return videos_; }
    Executor& executor() const { return executor_; }

private:
    void keepStillsForAWhile() const;
    void releaseStillsWhenUnused(double delay) const;

    std::filesystem::path folder_;
    VideoBackend& videos_;
    Executor& executor_;
    mutable std::array<std::optional<QImage>, allPrayerKinds.size()> stills_;
    struct FramedKey {
        int kind;
        double frameX, frameY, frameWidth, frameHeight, drawnX, drawnY, drawnWidth, drawnHeight, cornerRadius,
            devicePixelRatio;
        auto operator<=>(const FramedKey&) const = default;
    };
    mutable std::map<std::pair<int, std::pair<int, int>>, QImage> scaled_;
    mutable std::map<FramedKey, QImage> framed_;
    mutable double stillsLastUsed_ = 0;
    mutable ScopedTimer stillsRelease_;
};

}  // namespace zelmor
