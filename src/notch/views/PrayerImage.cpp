#include "PrayerImage.h"

#include "QtPainting.h"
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


}  // namespace

void paintPrayerImage(QPainter& painter, const Rect& frame, const PrayerImageConfiguration& configuration,
                      const PrayerArtwork& artwork, const VideoFrame& videoFrame)
{
    if (!configuration.kind)
        return;
    // The frame may be the configuration's size scaled (a hovered artwork grows by 2 %).
    const double scale = frame.width / configuration.frameSize().width;
    const double cornerRadius = configuration.cornerRadius * frame.width / configuration.size;
    const Rect unscaled = prayerImageDrawnRect(configuration);
    const Rect drawn{frame.x + unscaled.x * scale, frame.y + unscaled.y * scale, unscaled.width * scale,
                     unscaled.height * scale};

    // The still comes cut and scaled to the device pixels it covers, and is copied one to one
    // onto them: no clipping and no filtering on every frame. Its image starts at the whole pixel
    // where the frame or the still starts, whichever is further up and left, so that both keep
    // their places within their pixels.
    const double devicePixelRatio = painter.device()->devicePixelRatioF();
    const double devicePixels = devicePixelRatio * painter.worldTransform().m11();
    const QTransform toDevice = painter.deviceTransform();
    const QPointF frameOrigin = toDevice.map(QPointF(frame.x, frame.y));
    const QPointF drawnOrigin = toDevice.map(QPointF(drawn.x, drawn.y));
    const QPointF pixel(std::floor(std::min(frameOrigin.x(), drawnOrigin.x())),
                        std::floor(std::min(frameOrigin.y(), drawnOrigin.y())));
    const QImage& still = artwork.framedStill(
        *configuration.kind, QRectF(frameOrigin - pixel, QSizeF(frame.width, frame.height) * devicePixels),
        QRectF(drawnOrigin - pixel, QSizeF(drawn.width, drawn.height) * devicePixels), cornerRadius * devicePixels,
        devicePixels);
    if (!still.isNull()) {
        // Where the view sits in its window (in device pixels) stays applied after the reset.
        const QPointF viewOrigin = toDevice.map(QPointF()) - painter.combinedTransform().map(QPointF());
        painter.save();
        painter.resetTransform();
        painter.drawImage(QRectF((pixel - viewOrigin) / devicePixelRatio, QSizeF(still.size()) / devicePixelRatio),
                          still);
        painter.restore();
    }

    if (videoFrame.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedPath(frame, CornerRadii::all(cornerRadius)), Qt::IntersectClip);
    const QImage image(videoFrame.pixels.get(), videoFrame.width, videoFrame.height, videoFrame.bytesPerLine,
                       QImage::Format_ARGB32_Premultiplied);
    painter.drawImage(toQt(drawn), image, aspectFillSource(image.size(), drawn));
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

// The playing video's frame; before its first one and at rest, the frame the same video ended on.
// An end frame of another video (the artwork's kind has changed since) is not this artwork's.
VideoFrame PrayerImage::shownFrame() const
{
    if (VideoPlayer* player = controller_->player.get()) {
        if (VideoFrame frame = player->currentFrame(); !frame.isEmpty())
            return frame;
    }
    const auto url = videoURL();
    return url && controller_->loadedURL() == url ? controller_->endFrame() : VideoFrame{};
}

void PrayerImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPrayerImage(painter, {0, 0, double(width()), double(height())}, configuration_, artwork_, shownFrame());
}

}  // namespace zelmor
