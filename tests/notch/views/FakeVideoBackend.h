#pragma once

#include "async/Executor.h"
#include "platform/desktop/VideoBackend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zelmor::viewtest {

// What one fake player was asked and what it tells; kept by the backend after the player is
// released, so a test can still inspect it or report a late event (which reaches nobody then).
class FakeVideoPlayer {
public:
    void report(VideoPlayerEvent event)
    {
        auto copy = observers;
        for (auto& [id, observer] : copy)
            observer(event);
    }
    // Shows `next` and tells that a frame changed.
    void show(VideoFrame next)
    {
        frame = std::move(next);
        report(VideoPlayerEvent::frameChanged);
    }
    std::size_t observerCount() const { return observers.size(); }

    std::vector<std::string> calls;
    VideoFrame frame;
    bool released = false;
    std::map<int, std::function<void(VideoPlayerEvent)>> observers;
    int nextId = 0;
};

// A player that records what it is asked; a seek finishes on the next turn.
class FakeVideoPlayerHandle final : public VideoPlayer {
public:
    FakeVideoPlayerHandle(std::shared_ptr<FakeVideoPlayer> record, Executor& executor)
        : record_(std::move(record)), executor_(executor)
    {
    }
    ~FakeVideoPlayerHandle() override { record_->released = true; }

    void replaceItem(const std::filesystem::path& file) override
    {
        record_->calls.push_back("item " + file.filename().string());
    }
    void seek(double seconds, std::function<void()> done) override
    {
        record_->calls.push_back("seek " + std::to_string(seconds).substr(0, 4));
        executor_.post(std::move(done));
    }
    void play() override { record_->calls.push_back("play"); }
    void pause() override { record_->calls.push_back("pause"); }
    VideoFrame currentFrame() const override { return record_->frame; }
    Subscription observeEvents(std::function<void(VideoPlayerEvent)> onEvent) override
    {
        const int id = record_->nextId++;
        record_->observers.emplace(id, std::move(onEvent));
        return Subscription([record = record_, id] { record->observers.erase(id); });
    }

private:
    std::shared_ptr<FakeVideoPlayer> record_;
    Executor& executor_;
};

// Asset loads wait until the test answers them; what each player was asked is kept for inspection.
class FakeVideoBackend final : public VideoBackend {
public:
    explicit FakeVideoBackend(Executor& executor) : executor_(executor) {}

    struct PendingLoad {
        std::filesystem::path file;
        AssetResult done;
    };

    void loadAsset(const std::filesystem::path& file, AssetResult done) override
    {
        pending.push_back({file, std::move(done)});
    }
    std::unique_ptr<VideoPlayer> makePlayer() override
    {
        players.push_back(std::make_shared<FakeVideoPlayer>());
        return std::make_unique<FakeVideoPlayerHandle>(players.back(), executor_);
    }

    // Answers the load at `index` of those asked for: with a duration (none: unreadable), or
    // as a file that does not play.
    void answer(std::size_t index, std::optional<double> duration) { pending.at(index).done(VideoAsset{duration}, nullptr); }
    void fail(std::size_t index)
    {
        pending.at(index).done(std::nullopt, std::make_exception_ptr(std::runtime_error("not a video")));
    }

    std::vector<PendingLoad> pending;
    std::vector<std::shared_ptr<FakeVideoPlayer>> players;  // in the order they were made

private:
    Executor& executor_;
};

}  // namespace zelmor::viewtest
