#pragma once

#include "platform/InMemoryUserDefaults.h"
#include "platform/LogSink.h"
#include "platform/UserDefaultsFileCodec.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace zelmor {

// User defaults kept in one JSON file that records each value's kind. Every write replaces the
// file atomically (temporary file, fsync, rename) before it returns, so a process killed between
// two writes keeps the first. Each write reloads the file, changes it and writes it under an
// advisory lock ("user-defaults.json.lock"), so that two processes never lose each other's
// writes; reads come from memory, as of this store's latest write.
//
// A file that is not JSON, or holds no "values" object, is set aside under a new name
// ("user-defaults.json.corrupt-1", "-2", ...), logged, and the store starts empty. Entries that
// cannot be read are dropped and named in the log; a copy of the file as it was is set aside,
// and every readable entry is kept. When the file cannot be set aside, the store stays in memory
// and never overwrites it.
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
    std::filesystem::path lockPath() const { return filePath().string() + ".lock"; }

    void load();
    void reload();
    std::optional<std::filesystem::path> freeAsidePath() const;
    bool moveAside();
    bool keepCopyBeforeDropping(const std::string& text, const std::vector<DroppedUserDefaultsEntry>& dropped);
    void update(const std::function<bool(InMemoryUserDefaults&)>& change);
    void save();
    void createFolder() const;
    void logError(std::string message);

    std::filesystem::path folder_;
    LogSink& log_;
    InMemoryUserDefaults memory_;
    bool writable_ = true;
};

}  // namespace zelmor
