/*
 * Tests a settings store that keeps typed values in one JSON file inside a given folder. Each test
 * builds FileUserDefaults over a temporary folder and a capturing log sink and writes through its
 * set and remove methods. It then builds a second store over the same folder to see what reached
 * disk. Around that path, the tests cover typed round trips, unusable files moved aside as
 * numbered '.corrupt-N' copies, a lock file that makes writers across stores and processes take
 * turns with a bounded wait, removal of leftover temporary files, linked settings files, and the
 * folder chosen from XDG_CONFIG_HOME.
 */
#include "platform/files/FileLock.h"
#include "platform/settings/FileUserDefaults.h"
#include "support/CapturingLogSink.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelmor {
namespace {

namespace fs = std::filesystem;

// Returns the whole file as bytes. A missing file yields an empty string, because the failed
// stream gives an empty iterator range.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text)
{
    // The stream is closed at the end of the statement, so the file is complete when writeFile
    // returns.
    std::ofstream(path, std::ios::binary) << text;
}

class FileUserDefaultsTest : public testing::Test {
protected:
    fs::path file() const { return folder.path() / FileUserDefaults::fileName; }

    TemporaryFolder folder;
    CapturingLogSink log;
};

TEST_F(FileUserDefaultsTest, ValuesAtTheEdgesOfTheirKindSurviveAReload)
{
    UserDefaultsData everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.push_back(static_cast<std::uint8_t>(byte));
    const std::vector<std::pair<std::string, UserDefaultsValue>> values = {
        {"unicode", std::string("Île-de-France \"ٱلْقَاهِرَة\"\n\t\\")},
        {"largest", INT64_MAX},
        {"smallest", INT64_MIN},
        {"tiny", 5e-324},
        {"precise", 0.1 + 0.2},
        {"infinite", -HUGE_VAL},
        {"beforeEpoch", UserDefaultsDate{-86400.25}},
        {"noBytes", UserDefaultsData{}},
        {"oneByte", UserDefaultsData{0xFF}},
        {"twoBytes", UserDefaultsData{0x00, 0xFE}},
        {"everyByte", everyByte},
        {"", std::string("empty key")},
        {"dotted.key", true},
    };
    {
        // The inner block destroys this store before the reload, so the reload sees only what
        // reached disk.
        FileUserDefaults defaults(folder.path(), log);
        for (const auto& [key, value] : values)
            defaults.setValue(key, value);
        // NaN is kept out of values because NaN never compares equal. It is checked with isnan
        // instead, and value_or(0) makes a missing value fail that check.
        defaults.setDouble("notANumber", std::nan(""));
    }
    FileUserDefaults reloaded(folder.path(), log);
    for (const auto& [key, value] : values)
        EXPECT_EQ(reloaded.value(key), value) << key;
    EXPECT_TRUE(std::isnan(reloaded.doubleValue("notANumber").value_or(0)));
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileUserDefaultsTest, EveryWriteIsOnDiskBeforeItReturns)
{
    FileUserDefaults writer(folder.path(), log);
    writer.setString("desktopLink.pendingDownloadEmail", "a@example.com");
    // A second store reads the file as a process started after a kill would.
    EXPECT_EQ(FileUserDefaults(folder.path(), log).stringValue("desktopLink.pendingDownloadEmail"), "a@example.com");
    writer.setDate("last_update_probe_at", 1700000000);
    writer.removeValue("desktopLink.pendingDownloadEmail");
    FileUserDefaults afterKill(folder.path(), log);
    EXPECT_FALSE(afterKill.hasValue("desktopLink.pendingDownloadEmail"));
    EXPECT_EQ(afterKill.dateValue("last_update_probe_at"), 1700000000);
}

TEST_F(FileUserDefaultsTest, AnUnfinishedTemporaryFileFromACrashIsIgnored)
{
    FileUserDefaults(folder.path(), log).setInteger("madhab", 2);
    // Half-written JSON under the name fileName + '.tmp' must be neither read nor logged, and
    // later writes must still succeed.
    writeFile(folder.path() / (std::string(FileUserDefaults::fileName) + ".tmp"), "{\"values\": {\"mad");
    FileUserDefaults defaults(folder.path(), log);
    EXPECT_EQ(defaults.integerValue("madhab"), 2);
    defaults.setInteger("madhab", 1);
    EXPECT_EQ(FileUserDefaults(folder.path(), log).integerValue("madhab"), 1);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(FileUserDefaultsTest, AFileThatIsNotUserDefaultsIsSetAsideWholeLoggedAndNeverOverwritten)
{
    // Each case fails as a whole: empty, not JSON, cut off, a top-level array, no 'values' member,
    // or 'values' not an object.
    const std::vector<std::pair<std::string, std::string>> unusable = {
        {"empty", ""},
        {"notJson", "calculation_method=karachi"},
        {"truncated", "{\"format\": 1, \"values\": {\"madhab\": {\"integer\": 2}"},
        {"array", "[1, 2]"},
        {"noValues", "{\"format\": 1}"},
        {"valuesNotAnObject", "{\"values\": [{\"madhab\": {\"integer\": 2}}]}"},
    };
    for (const auto& [name, content] : unusable) {
        SCOPED_TRACE(name);
        // Each case gets its own folder and sink, so the '.corrupt-1' name and the log checks
        // apply per case.
        TemporaryFolder place;
        CapturingLogSink errors;
        writeFile(place.path() / FileUserDefaults::fileName, content);

        FileUserDefaults defaults(place.path(), errors);
        EXPECT_FALSE(defaults.hasValue("madhab"));
        // A write after loading must leave the set-aside copy byte for byte as it was, while the
        // new value reaches the real file.
        defaults.setBool("use_24_hour_clock", true);

        const auto aside = place.path() / (std::string(FileUserDefaults::fileName) + ".corrupt-1");
        EXPECT_EQ(readFile(aside), content);
        EXPECT_EQ(FileUserDefaults(place.path(), errors).boolValue("use_24_hour_clock"), true);
        ASSERT_FALSE(errors.entries().empty());
        EXPECT_EQ(errors.entries().front().level, LogLevel::error);
        EXPECT_EQ(errors.entries().front().subsystem, "com.zelmor.prayer");
        EXPECT_NE(errors.entries().front().message.find("user-defaults.json"), std::string::npos);
    }
}

// {"integer": 2.5} is not an integer and 'colour' is not a known kind, so those two entries are
// dropped and named in the log, while the other three load.
TEST_F(FileUserDefaultsTest, UnreadableEntriesAreDroppedByNameACopySetAsideAndEveryOtherEntryKept)
{
    const std::string content = R"({"format": 1, "values": {
        "adj_dhuhr": {"integer": 2.5},
        "calculation_method": {"string": "karachi"},
        "madhab": {"integer": 2},
        "has_completed_onboarding": {"bool": true},
        "notification_sound": {"colour": "red"}}})";
    writeFile(file(), content);

    FileUserDefaults defaults(folder.path(), log);
    EXPECT_EQ(defaults.stringValue("calculation_method"), "karachi");
    EXPECT_EQ(defaults.integerValue("madhab"), 2);
    EXPECT_EQ(defaults.boolValue("has_completed_onboarding"), true);
    EXPECT_FALSE(defaults.hasValue("adj_dhuhr"));
    EXPECT_FALSE(defaults.hasValue("notification_sound"));

    const auto copy = folder.path() / "user-defaults.json.corrupt-1";
    EXPECT_EQ(readFile(copy), content);
    ASSERT_FALSE(log.entries().empty());
    const std::string& named = log.entries().front().message;
    EXPECT_NE(named.find("\"adj_dhuhr\""), std::string::npos) << named;
    EXPECT_NE(named.find("\"notification_sound\""), std::string::npos) << named;
    // The log names only the dropped keys, not the ones that loaded.
    EXPECT_EQ(named.find("madhab"), std::string::npos) << named;

    // The file now holds the readable entries alone: the next start finds nothing to drop.
    log.clear();
    FileUserDefaults nextStart(folder.path(), log);
    EXPECT_EQ(nextStart.integerValue("madhab"), 2);
    EXPECT_TRUE(log.entries().empty());
    // No second copy is made, and the first one is left unchanged.
    EXPECT_FALSE(fs::exists(folder.path() / "user-defaults.json.corrupt-2"));
    EXPECT_EQ(readFile(copy), content);
}

// Each write rereads the file before applying its change, so two stores in one process merge their
// edits. first's removal sees the key second added, and first then reads second's string.
TEST_F(FileUserDefaultsTest, EachWriteStartsFromWhatAnotherStoreWroteMeanwhile)
{
    FileUserDefaults first(folder.path(), log);
    FileUserDefaults second(folder.path(), log);
    first.setInteger("madhab", 2);
    second.setString("calculation_method", "karachi");
    second.setBool("use_24_hour_clock", true);
    first.removeValue("use_24_hour_clock");
    EXPECT_EQ(first.stringValue("calculation_method"), "karachi");

    FileUserDefaults reloaded(folder.path(), log);
    EXPECT_EQ(reloaded.integerValue("madhab"), 2);
    EXPECT_EQ(reloaded.stringValue("calculation_method"), "karachi");
    EXPECT_FALSE(reloaded.hasValue("use_24_hour_clock"));
    EXPECT_TRUE(log.entries().empty());
}

// Two forked children each write 40 distinct keys. Any write that ignored the other child's
// changes would drop keys, which the reload then misses.
TEST_F(FileUserDefaultsTest, TwoProcessesWritingTogetherLoseNoWrite)
{
    constexpr int writesPerProcess = 40;
    const auto key = [](int process, int write) { return "p" + std::to_string(process) + "." + std::to_string(write); };
    std::vector<pid_t> children;
    for (int process = 0; process < 2; ++process) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CapturingLogSink childLog;
            FileUserDefaults defaults(folder.path(), childLog);
            for (int write = 0; write < writesPerProcess; ++write)
                defaults.setInteger(key(process, write), write);
            ::_exit(childLog.entries().empty() ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer logged an error";
    }
    FileUserDefaults reloaded(folder.path(), log);
    for (int process = 0; process < 2; ++process)
        for (int write = 0; write < writesPerProcess; ++write)
            EXPECT_EQ(reloaded.integerValue(key(process, write)), write) << key(process, write);
}

// The second broken file takes the next free number, so '.corrupt-1' keeps the first content.
TEST_F(FileUserDefaultsTest, AnEarlierSetAsideFileIsKept)
{
    writeFile(file(), "first broken");
    // The unnamed temporary is built and destroyed at once; construction alone moves the broken
    // file aside.
    FileUserDefaults{folder.path(), log};
    writeFile(file(), "second broken");
    FileUserDefaults{folder.path(), log};
    EXPECT_EQ(readFile(folder.path() / "user-defaults.json.corrupt-1"), "first broken");
    EXPECT_EQ(readFile(folder.path() / "user-defaults.json.corrupt-2"), "second broken");
}

// Construction creates nothing. The first write creates both folder levels as 0700 and the file as
// 0600.
TEST_F(FileUserDefaultsTest, CreatesAPrivateFolderAndFileOnTheFirstWrite)
{
    const auto nested = folder.path() / "config" / "zelmor-prayer";
    FileUserDefaults defaults(nested, log);
    EXPECT_FALSE(fs::exists(nested));
    defaults.setString("analytics.capturedEmail", "someone@example.com");
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((nested / FileUserDefaults::fileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileUserDefaultsTest, AFailedSaveIsLoggedAndTheValueKeptForThisRun)
{
    const auto blocked = folder.path() / "not-a-folder";
    writeFile(blocked, "a plain file where the folder should be");
    // The folder path is a plain file, so saving fails. One error is logged, and the value stays
    // readable from this store.
    FileUserDefaults defaults(blocked, log);
    defaults.setString("pending_update_version", "1.2.0");
    EXPECT_EQ(defaults.stringValue("pending_update_version"), "1.2.0");
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::error);
    EXPECT_NE(log.entries()[0].message.find("Could not save user defaults"), std::string::npos);
}

// A writer killed between creating its temporary file and renaming it leaves the settings behind
// in "user-defaults.json.tmp-XXXXXX"; the next start removes such files, and only under the lock.
TEST_F(FileUserDefaultsTest, TemporaryFilesOfAKilledWriterAreRemovedAtStartUnderTheLock)
{
    FileUserDefaults(folder.path(), log).setInteger("madhab", 2);
    // A leftover is fileName + '.tmp-' plus six characters. '.tmp-short' has five, and
    // 'notes.tmp-…' has another prefix, so both must survive.
    const auto left = folder.path() / (std::string(FileUserDefaults::fileName) + ".tmp-q3ZxW1");
    const auto others = {folder.path() / (std::string(FileUserDefaults::fileName) + ".tmp-short"),
                         folder.path() / "notes.tmp-q3ZxW1"};
    for (const auto& file : others)
        writeFile(file, "not ours");
    writeFile(left, readFile(file()));

    {
        // The lock is the file fileName + '.lock', held while this FileLock exists.
        const FileLock held(folder.path() / (std::string(FileUserDefaults::fileName) + ".lock"));
        // A zero wait makes this store give up on the lock at once. It still loads the settings
        // but must not touch the leftover.
        FileUserDefaults whileHeld(folder.path(), log, std::chrono::milliseconds(0));
        EXPECT_EQ(whileHeld.integerValue("madhab"), 2);
        EXPECT_TRUE(fs::exists(left)) << "a live writer may own it";
    }
    FileUserDefaults defaults(folder.path(), log);
    EXPECT_EQ(defaults.integerValue("madhab"), 2);
    EXPECT_FALSE(fs::exists(left));
    for (const auto& file : others)
        EXPECT_TRUE(fs::exists(file)) << file;
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::info);
    // Once the lock is free, a new store removes the leftover and logs exactly one info line
    // naming it.
    EXPECT_EQ(log.entries()[0].message, "Removed " + left.string() + ", left by a write that never finished");
}

// Another process holds the lock and does not let go: the write gives up after the bounded wait,
// keeps the value for reading and puts it into the file with the next write that gets the lock.
TEST_F(FileUserDefaultsTest, AWriteWaitsForAHeldLockOnlySoLongAndTheValueGoesInWithTheNextWrite)
{
    FileUserDefaults(folder.path(), log).setInteger("madhab", 2);
    // Waits at most 20 ms for the lock. Both writes below give up, one error each, yet this
    // store's reads reflect them.
    FileUserDefaults defaults(folder.path(), log, std::chrono::milliseconds(20));
    auto held = std::make_unique<FileLock>(folder.path() / (std::string(FileUserDefaults::fileName) + ".lock"));
    defaults.setBool("use_24_hour_clock", true);
    defaults.removeValue("madhab");
    EXPECT_EQ(defaults.boolValue("use_24_hour_clock"), true);
    EXPECT_FALSE(defaults.hasValue("madhab"));
    EXPECT_EQ(FileUserDefaults(folder.path(), log, std::chrono::milliseconds(0)).integerValue("madhab"), 2)
        << "the file is untouched";
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].level, LogLevel::error);
    EXPECT_NE(log.entries()[0].message.find("another process held"), std::string::npos);

    held.reset();
    // After release, this write carries both earlier changes, including the removal, into the
    // file.
    defaults.setString("pending_update_version", "1.2.0");
    FileUserDefaults reread(folder.path(), log);
    EXPECT_EQ(reread.boolValue("use_24_hour_clock"), true);
    EXPECT_FALSE(reread.hasValue("madhab"));
    EXPECT_EQ(reread.stringValue("pending_update_version"), "1.2.0");
}

// A file over the size limit, or one that is no regular file, is set aside unread.
TEST_F(FileUserDefaultsTest, AHugeFileOrAFifoIsSetAsideUnread)
{
    const std::string entry = R"({"format": 1, "values": {"madhab": {"integer": 2}}})";
    // Valid JSON padded with spaces to exactly largestFileBytes + 1 bytes, so only the size makes
    // it unusable. The message check expects the limit written as 4194304.
    writeFile(file(), entry + std::string(FileUserDefaults::largestFileBytes + 1 - entry.size(), ' '));
    FileUserDefaults huge(folder.path(), log);
    EXPECT_FALSE(huge.hasValue("madhab"));
    const auto aside = folder.path() / (std::string(FileUserDefaults::fileName) + ".corrupt-1");
    EXPECT_EQ(fs::file_size(aside), FileUserDefaults::largestFileBytes + 1);
    ASSERT_FALSE(log.entries().empty());
    EXPECT_NE(log.entries()[0].message.find("larger than 4194304 bytes"), std::string::npos);

    fs::remove(file());
    // The FIFO is moved aside as '.corrupt-2' and is still a FIFO there, so it was renamed rather
    // than copied.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    FileUserDefaults fifo(folder.path(), log);
    EXPECT_FALSE(fifo.hasValue("madhab"));
    EXPECT_EQ(fs::symlink_status(folder.path() / (std::string(FileUserDefaults::fileName) + ".corrupt-2")).type(),
              fs::file_type::fifo);
}

// Managed dotfiles: the settings file is a link into another folder. Writes go to the link's
// target, replaced in its own folder, and the link stays a link.
TEST_F(FileUserDefaultsTest, ALinkedFileIsWrittenThroughTheLink)
{
    // After a write, the link still points at target, and target holds the new key. The dotfiles
    // folder holds only target, so the temporary file was made and renamed there.
    const auto dotfiles = folder.path() / "dotfiles";
    fs::create_directories(dotfiles);
    const auto target = dotfiles / "zelmor-prayer.json";
    writeFile(target, R"({"format": 1, "values": {"madhab": {"integer": 2}}})");
    const auto config = folder.path() / "config";
    fs::create_directories(config);
    fs::create_symlink(target, config / FileUserDefaults::fileName);

    FileUserDefaults defaults(config, log);
    EXPECT_EQ(defaults.integerValue("madhab"), 2);
    defaults.setBool("use_24_hour_clock", true);

    EXPECT_TRUE(fs::is_symlink(config / FileUserDefaults::fileName));
    EXPECT_EQ(fs::read_symlink(config / FileUserDefaults::fileName), target);
    EXPECT_NE(readFile(target).find("use_24_hour_clock"), std::string::npos);
    EXPECT_EQ(FileUserDefaults(config, log).boolValue("use_24_hour_clock"), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1) << "no temporary file left";
    EXPECT_TRUE(log.entries().empty());
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment {
public:
    // A null value unsets the variable. The old value is copied, since setenv may invalidate
    // getenv's pointer. name_ keeps the caller's pointer, so the name must outlive the object.
    ScopedEnvironment(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Only an absolute XDG_CONFIG_HOME is used. Unset, relative or empty values fall back to HOME +
// '/.config'. Each case restores the variable when its iteration ends.
TEST(FileUserDefaultsFolderTest, FollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    const ScopedEnvironment home("HOME", "/home/amina");
    const std::vector<std::pair<const char*, fs::path>> cases = {
        {"/srv/config", "/srv/config/zelmor-prayer"},
        {nullptr, "/home/amina/.config/zelmor-prayer"},
        {"relative/config", "/home/amina/.config/zelmor-prayer"},
        {"", "/home/amina/.config/zelmor-prayer"},
    };
    for (const auto& [configHome, expected] : cases) {
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(FileUserDefaults::defaultFolder(), expected) << (configHome ? configHome : "(unset)");
    }
}

}  // namespace
}  // namespace zelmor
