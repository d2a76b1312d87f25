#pragma once

#include "platform/InMemoryUserDefaults.h"
#include "platform/LogSink.h"

#include <filesystem>

namespace zelmor {

// User defaults kept in one JSON file that records each value's kind. Every write replaces the
// file atomically (temporary file, fsync, rename) before it returns, so a process killed between
// two writes keeps the first. A file that cannot be read or parsed is set aside under a new name
// ("user-defaults.json.corrupt-1", "-2", ...), logged, and the store starts empty; when it cannot
// be set aside, the store stays in memory and never overwrites it.
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr const char* fileName = "user-defaults.json";

    // `folder` is created, readable by the user alone, on the first write. `log` must outlive the store.
    FileUserDefaults(std::filesystem::path folder, LogSink& log);

    // $XDG_CONFIG_HOME/zelmor-prayer, or ~/.config/zelmor-prayer when the variable is unset or relative.
    static std::filesystem::path defaultFolder();

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, UserDefaultsValue value) override;
    void removeValue(std::string_view key) override;

    std::filesystem::path filePath() const { return folder_ / fileName; }

private:
    void load();
    bool setAside();
    void save();
    void logError(std::string message);

    std::filesystem::path folder_;
    LogSink& log_;
    InMemoryUserDefaults memory_;
    bool writable_ = true;
};

}  // namespace zelmor
