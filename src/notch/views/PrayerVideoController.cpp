#include "PrayerVideoController.h"

namespace zelmor {

std::shared_ptr<PrayerVideoController> PrayerVideoController::create(VideoBackend& backend, Executor& executor)
{
    return std::shared_ptr<PrayerVideoController>(new PrayerVideoController(backend, executor));
}

PrayerVideoController::PrayerVideoController(VideoBackend& backend, Executor& executor)
    : player(executor, nullptr), backend_(backend), executor_(executor)
{
}

void PrayerVideoController::load(const std::filesystem::path& url, bool fromStart)
{
    const std::uint64_t generation = ++loadGeneration_;
    if (loadedURL_ == url) {
        if (player_) {
            playerGeneration_ = generation;
            seekAndPlay(fromStart ? 0 : loadedDuration_ / 2);
        } else {
            // Played before and released: the file was read then and has not changed.
            startPlayer(url, loadedDuration_, fromStart);
        }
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
    self->startPlayer(std::move(url), asset->duration.value_or(0), fromStart);
}

// A new player for each video: what an earlier one still has in flight (a late frame, its end)
// dies with it instead of reaching the new video.
void PrayerVideoController::startPlayer(std::filesystem::path url, double duration, bool fromStart)
{
    releasePlayer();
    player_ = backend_.makePlayer();
    ++playerSerial_;
    playerGeneration_ = loadGeneration_;
    endObserver_ = player_->observeEvents([this](VideoPlayerEvent event) { handlePlayerEvent(event); });
    player_->replaceItem(url);
    if (loadedURL_ != url)
        endFrame_ = {};
    loadedURL_ = std::move(url);
    loadedDuration_ = duration;
    player.set(player_.get());
    seekAndPlay(fromStart ? 0 : duration / 2);
}

void PrayerVideoController::handlePlayerEvent(VideoPlayerEvent event)
{
    if (event == VideoPlayerEvent::frameChanged)
        return;
    // The end, or a playback error (without which `busy` would stay set and every later replay
    // be ignored). The frame shown last stays, as an image: a player kept paused at its end
    // costs a decoder and its threads, and may start over.
    if (event == VideoPlayerEvent::ended)
        endFrame_ = player_->currentFrame();
    // A later load still reading its file owns `busy`.
    if (playerGeneration_ == loadGeneration_)
        busy = false;
    releasePlayer();
}

void PrayerVideoController::releasePlayer()
{
    if (!player_)
        return;
    endObserver_.reset();
    // Destroyed on a later turn: this may run inside one of the player's own callbacks.
    std::shared_ptr<VideoPlayer> doomed = std::move(player_);
    executor_.post([doomed] {});
    player.set(nullptr);
}

void PrayerVideoController::seekAndPlay(double seconds)
{
    // Even an interrupted seek leads to play, of the player that was asked to seek.
    player_->seek(seconds, [weakSelf = weak_from_this(), serial = playerSerial_] {
        if (auto self = weakSelf.lock(); self && self->player_ && self->playerSerial_ == serial)
            self->player_->play();
    });
}

}  // namespace zelmor
