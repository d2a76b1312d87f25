#pragma once

#include "async/Executor.h"
#include "platform/VideoBackend.h"

#include <map>
#include <string>
#include <vector>

namespace zelmor::viewtest {

// A player that records what it is asked; a seek finishes on the next turn.
class FakeVideoPlayer final : public VideoPlayer {
public:
    explicit FakeVideoPlayer(Executor& executor) : executor_(executor) {}

    void replaceItem(const std::filesystem::path& file) override { calls.push_back("item " + file.filename().string()); }
    void seek(double seconds, std::function<void()> done) override
    {
        calls.push_back("seek " + std::to_string(seconds).substr(0, 4));
        executor_.post(std::move(done));
    }
    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    VideoFrame currentFrame() const override { return {}; }
    Subscription observeEvents(std::function<void(VideoPlayerEvent)> onEvent) override
    {
        const int id = nextId_++;
        observers_.emplace(id, std::move(onEvent));
        return Subscription([this, id] { observers_.erase(id); });
    }

    void report(VideoPlayerEvent event)
    {
        auto copy = observers_;
        for (auto& [id, observer] : copy)
            observer(event);
    }
    std::size_t observerCount() const { return observers_.size(); }

    std::vector<std::string> calls;

private:
    Executor& executor_;
    std::map<int, std::function<void(VideoPlayerEvent)>> observers_;
    int nextId_ = 0;
};

// Asset loads wait until the test answers them; players are kept for inspection.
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
        auto player = std::make_unique<FakeVideoPlayer>(executor_);
        players.push_back(player.get());
        return player;
    }

    // Answers the load at `index` of those asked for: with a duration (none: unreadable), or
    // as a file that does not play.
    void answer(std::size_t index, std::optional<double> duration) { pending.at(index).done(VideoAsset{duration}, nullptr); }
    void fail(std::size_t index)
    {
        pending.at(index).done(std::nullopt, std::make_exception_ptr(std::runtime_error("not a video")));
    }

    std::vector<PendingLoad> pending;
    std::vector<FakeVideoPlayer*> players;  // owned by whoever made them

private:
    Executor& executor_;
};

}  // namespace zelmor::viewtest
