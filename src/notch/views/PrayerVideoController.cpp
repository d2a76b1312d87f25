#include "PrayerVideoController.h"

namespace zelmor {

std::shared_ptr<PrayerVideoController> PrayerVideoController::create(VideoBackend& backend, Executor& executor)
{
    return std::shared_ptr<PrayerVideoController>(new PrayerVideoController(backend, executor));
}

PrayerVideoController::PrayerVideoController(VideoBackend& backend, Executor& executor)
    : player(executor, nullptr), backend_(backend)
{
}

void PrayerVideoController::load(const std::filesystem::path& url, bool fromStart)
{
    const std::uint64_t generation = ++loadGeneration_;
    if (player_ && loadedURL_ == url) {
        seekAndPlay(fromStart ? 0 : loadedDuration_ / 2);
        return;
    }
    backend_.loadAsset(url, [weakSelf = weak_from_this(), generation, url, fromStart](std::optional<VideoAsset> asset,
                                                                                     std::exception_ptr) {
        loadFinished(weakSelf, generation, url, fromStart, std::move(asset));
    });
}

void PrayerVideoController::loadFinished(std::weak_ptr<PrayerVideoController> weakSelf, std::uint64_t generation,
                                         std::filesystem::path url, bool fromStart, std::optional<VideoAsset> asset)
{
    auto self = weakSelf.lock();
    if (!self || generation != self->loadGeneration_)
        return;  // gone, or overtaken by a later load, which owns `busy` and the player now
    if (!asset) {
        self->busy = false;
        return;
    }
    const double duration = asset->duration.value_or(0);
    if (!self->player_)
        self->player_ = self->backend_.makePlayer();
    self->installEndObserver();
    self->player_->replaceItem(url);
    self->loadedURL_ = std::move(url);
    self->loadedDuration_ = duration;
    self->player.set(self->player_.get());
    self->seekAndPlay(fromStart ? 0 : duration / 2);
}

void PrayerVideoController::installEndObserver()
{
    endObserver_.reset();
    endObserver_ = player_->observeEvents([this](VideoPlayerEvent event) { handlePlayerEvent(event); });
}

void PrayerVideoController::handlePlayerEvent(VideoPlayerEvent event)
{
    switch (event) {
    case VideoPlayerEvent::frameChanged:
        return;
    case VideoPlayerEvent::ended:
        player_->pause();  // stays on the last frame
        busy = false;
        return;
    case VideoPlayerEvent::failed:
        // Without this a playback error would leave `busy` set and every later replay ignored.
        busy = false;
        return;
    }
}

void PrayerVideoController::seekAndPlay(double seconds)
{
    // Even an interrupted seek leads to play.
    player_->seek(seconds, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock(); self && self->player_)
            self->player_->play();
    });
}

}  // namespace zelmor
