#pragma once

#include "platform/logging/LogSink.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "platform/settings/UserDefaultsFileCodec.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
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
// and never overwrites it. A file larger than `largestFileBytes`, or one that is not a regular
// file, counts as unusable too. An entry that the given check refuses is dropped as an unreadable one.
//
// A write waits at most `lockWait` for the lock; when another process holds it longer, the change
// is logged and kept in memory, and goes into the file with the next write that gets the lock.
// Temporary files of a writer that was killed part way are removed at start, under the lock. A
// file that is a symbolic link (managed dotfiles) is written through: the link's target is
// replaced atomically in its own folder and the link stays.
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr const char* fileName = "user-defaults.json";
    // A real file holds a few KB.
    static constexpr std::uintmax_t largestFileBytes = 4 << 20;
    static constexpr std::chrono::milliseconds defaultLockWait{2000};

    // `folder` is created, readable by the user alone, on the first write. `log` must outlive the store.
    FileUserDefaults(std::filesystem::path folder, LogSink& log, std::chrono::milliseconds lockWait = defaultLockWait,
                     UserDefaultsEntryCheck check = {});

    // $XDG_CONFIG_HOME/zelmor-prayer, or ~/.config/zelmor-prayer when the variable is unset or relative.
    static std::filesystem::path defaultFolder();

    std::optional<UserDefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, UserDefaultsValue value) override;
    void removeValue(std::string_view key) override;

    std::filesystem::path filePath() const { return folder_ / fileName; }

private:
    std::filesystem::path lockPath() const { return filePath().string() + ".lock"; }

    std::filesystem::path writtenPath() const;

    void load();
    std::vector<std::filesystem::path> leftTemporaryFiles() const;
    void reload();
    std::optional<std::filesystem::path> freeAsidePath() const;
    bool moveAside();
    bool keepCopyBeforeDropping(const std::string& text, const std::vector<DroppedUserDefaultsEntry>& dropped);
    void update(std::string key, std::optional<UserDefaultsValue> value);
    bool applyUnsaved();
    bool save();
    void createFolder() const;
    void log(LogLevel level, std::string message);
    void logError(std::string message) { log(LogLevel::error, std::move(message)); }

    std::filesystem::path folder_;
    LogSink& log_;
    std::chrono::milliseconds lockWait_;
    UserDefaultsEntryCheck check_;
    InMemoryUserDefaults memory_;
    // Changes not in the file yet, by key (none: removed); applied again after each reload.
    std::map<std::string, std::optional<UserDefaultsValue>, std::less<>> unsaved_;
    bool writable_ = true;
};

}  // namespace zelmor
