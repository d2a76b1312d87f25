#include "PrayerImage.h"

#include "RoundedPath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zelmor {

namespace {

// The part of an image of `imageSize` that fills `target` keeping its aspect ratio.
QRectF aspectFillSource(QSizeF imageSize, const Rect& target)
{
    const double scale = std::max(target.width / imageSize.width(), target.height / imageSize.height());
    const double width = target.width / scale, height = target.height / scale;
    return {(imageSize.width() - width) / 2, (imageSize.height() - height) / 2, width, height};
}

QRectF qrect(const Rect& rect)
{
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

void paintPrayerImage(QPainter& painter, const Rect& frame, const PrayerImageConfiguration& configuration,
                      const PrayerArtwork& artwork, const VideoFrame& videoFrame)
{
    if (!configuration.kind)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedPath(frame, CornerRadii::all(configuration.cornerRadius * frame.width / configuration.size)),
                        Qt::IntersectClip);
    // The frame may be the configuration's size scaled (a hovered artwork grows by 2 %).
    const double scale = frame.width / configuration.frameSize().width;
    const Rect unscaled = prayerImageDrawnRect(configuration);
    const Rect drawn{frame.x + unscaled.x * scale, frame.y + unscaled.y * scale, unscaled.width * scale,
                     unscaled.height * scale};
    // The still comes scaled to the device pixels it covers.
    const double devicePixels = painter.device()->devicePixelRatioF() * painter.worldTransform().m11();
    const QSize pixelSize(static_cast<int>(std::lround(drawn.width * devicePixels)),
                          static_cast<int>(std::lround(drawn.height * devicePixels)));
    const QImage& still = artwork.scaledStill(*configuration.kind, pixelSize);
    if (!still.isNull())
        painter.drawImage(qrect(drawn), still);
    if (!videoFrame.isEmpty()) {
        const QImage image(videoFrame.pixels.get(), videoFrame.width, videoFrame.height, videoFrame.bytesPerLine,
                           QImage::Format_ARGB32_Premultiplied);
        painter.drawImage(qrect(drawn), image, aspectFillSource(image.size(), drawn));
    }
    painter.restore();
}

PrayerImage::PrayerImage(const PrayerArtwork& artwork, QWidget* parent)
    : QWidget(parent),
      artwork_(artwork),
      controller_(PrayerVideoController::create(artwork.videos(), artwork.executor()))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    playerWatch_ = controller_->player.observe([this](VideoPlayer* player) { playerChanged(player); });
}

void PrayerImage::setConfiguration(const PrayerImageConfiguration& configuration)
{
    if (configuration == configuration_)
        return;
    configuration_ = configuration;
    update();
}

void PrayerImage::setPlayTrigger(std::int64_t value)
{
    if (value == playTrigger_)
        return;
    playTrigger_ = value;
    handlePlayTrigger(value);
}

void PrayerImage::setBounceTrigger(std::int64_t value)
{
    if (value == bounceTrigger_)
        return;
    bounceTrigger_ = value;
    handleBounceTrigger(value);
}

std::optional<std::filesystem::path> PrayerImage::videoURL() const
{
    const auto kind = configuration_.transitionKind ? configuration_.transitionKind : configuration_.kind;
    return kind ? artwork_.transitionVideoURL(*kind) : std::nullopt;
}

// Plays from the middle, also over a playback that is still running.
void PrayerImage::handlePlayTrigger(std::int64_t value)
{
    const auto url = value >= 1 ? videoURL() : std::nullopt;
    if (!url)
        return;
    controller_->busy = true;
    controller_->load(*url, false);
}

// Replays from the start, unless a playback is still running.
void PrayerImage::handleBounceTrigger(std::int64_t value)
{
    const auto url = value >= 1 ? videoURL() : std::nullopt;
    if (!url || controller_->busy)
        return;
    controller_->busy = true;
    controller_->load(*url, true);
}

void PrayerImage::playerChanged(VideoPlayer* player)
{
    frameWatch_.reset();
    if (player) {
        frameWatch_ = player->observeEvents([this](VideoPlayerEvent event) {
            if (event == VideoPlayerEvent::frameChanged)
                update();
        });
    }
    update();
}

void PrayerImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VideoPlayer* player = controller_->player.get();
    paintPrayerImage(painter, {0, 0, double(width()), double(height())}, configuration_, artwork_,
                     player ? player->currentFrame() : VideoFrame{});
}

}  // namespace zelmor
