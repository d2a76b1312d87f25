/*
 * Tests the login item service that keeps a desktop entry in an autostart folder. status() reads
 * whatever file is there, registerService() writes the entry for the given program, and
 * unregisterService() removes it and reports through a callback. Each test works in a temporary
 * folder with a small executable shell script as the program. Further tests check how program
 * paths are quoted in Exec, that entry text survives encoding and decoding, and how the XDG config
 * and state folders are chosen from the environment.
 */
#include "platform/files/XdgFolders.h"
#include "platform/login/AutostartEntry.h"
#include "platform/login/AutostartLoginItemService.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {
namespace {

using Status = LoginItemService::Status;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text, std::filesystem::perms perms)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    // Permissions are set after writing so the mode is exactly perms whatever the process umask
    // is; makeProgram relies on this for its execute bits.
    std::filesystem::permissions(path, perms);
}

// The line of `text` that starts with `key=`, without the key; empty when there is none.
std::string valueOf(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    // Only the first line that begins exactly with key= counts, whichever group it sits in.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(key + "="))
            return line.substr(key.size() + 1);
    return {};
}

class LoginItemServiceTest : public ::testing::Test {
protected:
    std::filesystem::path makeProgram(const std::string& relativePath)
    {
        const auto path = folder.path() / relativePath;
        // An executable script, so status checks that look for a runnable program at this path
        // find one.
        writeFile(path, "#!/bin/sh\n", std::filesystem::perms(0755));
        return path;
    }
    AutostartLoginItemService service(std::filesystem::path program)
    {
        // The first value of the pair names the entry file and becomes its Icon, and the second
        // becomes its Name, as the decode check in the state table test shows.
        return AutostartLoginItemService(autostart, {"com.zelmor.prayer", "Zelmor Prayer"}, std::move(program));
    }

    TemporaryFolder folder;
    std::filesystem::path autostart = folder.path() / "config" / "autostart";
    std::filesystem::path entry = autostart / "com.zelmor.prayer.desktop";
};

// ---- status and the two operations, for each state the file can be in -------------------------

struct FileState {
    std::string name;
    std::string contents;  // "{program}" stands for the running program's path; empty: no file
    Status status;
};

class LoginItemFileStateTest : public LoginItemServiceTest, public ::testing::WithParamInterface<FileState> {};

TEST_P(LoginItemFileStateTest, ReadsTheStatusAndRegistersOrRemovesWhateverIsThere)
{
    const auto program = makeProgram("bin/zelmor-prayer");
    auto contents = GetParam().contents;
    // 9 is the length of {program}, so the placeholder gives way to the script's real path;
    // contents without it are written as they are.
    if (const auto at = contents.find("{program}"); at != std::string::npos)
        contents.replace(at, 9, program.string());
    // Empty contents mean no file at all, which is the NoFile case.
    if (!contents.empty())
        writeFile(entry, contents, std::filesystem::perms(0644));
    auto login = service(program);

    EXPECT_EQ(login.status(), GetParam().status);

    // Whatever was there before, registering leaves our own entry, which decodes to the expected
    // name, icon and program.
    login.registerService();
    EXPECT_EQ(login.status(), Status::enabled);
    EXPECT_EQ(decodeAutostartEntry(readFile(entry)), (AutostartEntry{"Zelmor Prayer", "com.zelmor.prayer", program}));

    // failure starts out holding a value, so the check below passes only if the callback ran and
    // reported no error.
    std::optional<LoginItemError> failure{LoginItemError("not called")};
    login.unregisterService([&](std::optional<LoginItemError> error) { failure = error; });
    EXPECT_FALSE(failure.has_value());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(login.status(), Status::notRegistered);
}

// Has no Icon or GNOME switch line, yet it still counts as enabled.
const std::string ours = "[Desktop Entry]\nType=Application\nName=Zelmor Prayer\nExec={program}\n";

// Hidden, or a false GNOME switch, gives requiresApproval even when the Exec program is gone. An
// Exec whose first word names a runnable program, by absolute path or through PATH, gives enabled
// even when it is not this program. A missing program, an unclosed quote, no Exec in the Desktop
// Entry group, or unreadable bytes give notFound.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginItemFileStateTest,
    ::testing::Values(
        FileState{"NoFile", "", Status::notRegistered},
        FileState{"Ours", ours, Status::enabled},
        FileState{"Hidden", ours + "Hidden=true\n", Status::requiresApproval},
        FileState{"GnomeDisabled", ours + "X-GNOME-Autostart-enabled=false\n", Status::requiresApproval},
        FileState{"SwitchedOffWithItsProgramGone", "[Desktop Entry]\nExec=/nowhere/zelmor\nHidden=true\n",
                  Status::requiresApproval},
        FileState{"ForeignProgram", "[Desktop Entry]\nExec=/bin/sh -c \"sleep 5 && zelmor-prayer\"\n", Status::enabled},
        FileState{"ProgramFromPath", "[Desktop Entry]\nExec=sh\n", Status::enabled},
        FileState{"MissingProgram", "[Desktop Entry]\nExec=/nowhere/zelmor-prayer --quiet\n", Status::notFound},
        FileState{"MissingProgramName", "[Desktop Entry]\nExec=zelmor-prayer-nowhere-on-path\n", Status::notFound},
        FileState{"UnclosedQuote", "[Desktop Entry]\nExec=\"/bin/sh\n", Status::notFound},
        FileState{"NoExec", "[Desktop Entry]\nName=Zelmor Prayer\n", Status::notFound},
        FileState{"ExecInAnotherGroup", "[Desktop Action x]\nExec=/bin/sh\n", Status::notFound},
        FileState{"Garbage", "\x01\x02\xff", Status::notFound}),
    [](const auto& info) { return info.param.name; });

// ---- how Exec holds the program's path ----------------------------------------------------------

struct ExecCase {
    std::string name;
    std::string relativePath;  // below the test's folder, whose own path needs no quoting
    std::string exec;          // "{}" stands for the test's folder
};

class ExecEscapingTest : public LoginItemServiceTest, public ::testing::WithParamInterface<ExecCase> {};

TEST_P(ExecEscapingTest, WritesTheDesktopEntryQuotingAndReadsItBack)
{
    const auto program = makeProgram(GetParam().relativePath);
    auto login = service(program);
    login.registerService();

    auto expected = GetParam().exec;
    expected.replace(expected.find("{}"), 2, folder.path().string());
    EXPECT_EQ(valueOf(readFile(entry), "Exec"), expected);
    EXPECT_EQ(login.status(), Status::enabled);
}

// A path is quoted when it holds a space, tab, quote, $, backtick or backslash, and % is doubled
// whether quoted or not. Inside quotes, double quote, $, backtick and backslash each take a
// backslash, and that backslash is doubled again in the file: a double quote is stored as two
// backslashes and the quote, and a backslash as four. A tab is stored as the escape \t, and
// non-ASCII text is stored as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, ExecEscapingTest,
    ::testing::Values(ExecCase{"Plain", "bin/zelmor-prayer", "{}/bin/zelmor-prayer"},
                      ExecCase{"Space", "Zelmor Prayer/zelmor", "\"{}/Zelmor Prayer/zelmor\""},
                      ExecCase{"DoubleQuote", "a\"b/zelmor", "\"{}/a\\\\\"b/zelmor\""},
                      ExecCase{"SingleQuote", "it's/zelmor", "\"{}/it's/zelmor\""},
                      ExecCase{"Dollar", "a$HOME/zelmor", "\"{}/a\\\\$HOME/zelmor\""},
                      ExecCase{"Backtick", "a`b/zelmor", "\"{}/a\\\\`b/zelmor\""},
                      ExecCase{"Backslash", "a\\b/zelmor", "\"{}/a\\\\\\\\b/zelmor\""},
                      ExecCase{"Percent", "100%/zelmor", "{}/100%%/zelmor"},
                      ExecCase{"PercentQuoted", "100% sure/zelmor", "\"{}/100%% sure/zelmor\""},
                      ExecCase{"Tab", "a\tb/zelmor", "\"{}/a\\tb/zelmor\""},
                      ExecCase{"NonAscii", "صلاة/زلمور", "{}/صلاة/زلمور"}),
    [](const auto& info) { return info.param.name; });

TEST_F(LoginItemServiceTest, APathWithALineBreakIsRefusedAndNothingIsWritten)
{
    // Both line-break characters are refused with the system's invalid-argument text, and nothing
    // is left at the entry path.
    for (const std::string name : {"a\nb", "a\rb"}) {
        auto login = service(folder.path() / name / "zelmor");
        try {
            login.registerService();
            ADD_FAILURE() << "registered";
        } catch (const LoginItemError& error) {
            EXPECT_TRUE(std::string(error.what()).ends_with(std::strerror(EINVAL))) << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(entry));
    }
}

TEST_F(LoginItemServiceTest, AFifoAtTheEntrysNameIsNotWaitedOn)
{
    std::filesystem::create_directories(autostart);
    // Opening a FIFO to read would block until a writer appears, so status() must not wait on it;
    // it reads the FIFO as notFound, and registering replaces it.
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    auto login = service(makeProgram("bin/zelmor-prayer"));
    EXPECT_EQ(login.status(), Status::notFound);
    login.registerService();
    EXPECT_EQ(login.status(), Status::enabled);
}

TEST_F(LoginItemServiceTest, UnregisteringWithoutAnEntrySucceeds)
{
    auto login = service(makeProgram("zelmor"));
    int calls = 0;
    // With no entry to remove, the callback still runs exactly once and reports no error.
    login.unregisterService([&](std::optional<LoginItemError> error) {
        ++calls;
        EXPECT_FALSE(error.has_value());
    });
    EXPECT_EQ(calls, 1);
}

// Root writes into read-only folders, so the child gives up root before it tries.
TEST_F(LoginItemServiceTest, AReadOnlyFolderGivesTheSystemsErrorText)
{
    auto login = service(makeProgram("zelmor"));
    login.registerService();
    // The temporary folder and config are opened to others so the child, once it has given up
    // root, can still reach autostart, which is made read-only while the entry stays in it.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(folder.path() / "config", std::filesystem::perms(0755));
    std::filesystem::permissions(autostart, std::filesystem::perms(0555));

    // Runs in EXPECT_EXIT's child process, so dropping root and exiting leave the test process
    // untouched; _Exit skips destructors in the child, and code 2 marks a failed switch.
    const auto tryBoth = [&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            std::_Exit(2);
        try {
            login.registerService();
        } catch (const LoginItemError& error) {
            std::fprintf(stderr, "register: %s\n", error.what());
        }
        login.unregisterService([](std::optional<LoginItemError> error) {
            std::fprintf(stderr, "unregister: %s\n", error ? error->what() : "done");
        });
        std::_Exit(0);
    };
    const std::string denied = std::strerror(EACCES);
    // Both errors end in the system's permission-denied text. The register message shows the entry
    // is first written to a temporary file beside it, and the unregister message names the entry
    // it could not remove.
    EXPECT_EXIT(tryBoth(), ::testing::ExitedWithCode(0),
                "register: create a temporary file beside .*: " + denied +
                    "\nunregister: remove .*com.zelmor.prayer.desktop: " + denied);
    // Both failures left in place the entry written before the folder became read-only.
    EXPECT_TRUE(std::filesystem::exists(entry));
}

// ---- the entry's text ---------------------------------------------------------------------------

TEST(AutostartEntryTest, WritesTheFieldsTheDesktopReads)
{
    // Fields come in this fixed order, with the GNOME switch written as true.
    EXPECT_EQ(encodeAutostartEntry({"Zelmor Prayer", "com.zelmor.prayer", "/usr/bin/zelmor-prayer"}),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Zelmor Prayer\n"
              "Icon=com.zelmor.prayer\n"
              "Exec=/usr/bin/zelmor-prayer\n"
              "X-GNOME-Autostart-enabled=true\n");
}

TEST(AutostartEntryTest, ReadsTheDesktopsOwnSpellings)
{
    // A comment line, CRLF line ends, spaces around = and a localized Name[de] are all accepted.
    const auto entry = decodeAutostartEntry(
        "# written by hand\r\n"
        "[Desktop Entry]\r\n"
        "Name[de]=Zelmor Gebet\r\n"
        "Name = Zelmor\\sPrayer\r\n"
        "Exec = \"/opt/my apps/zelmor\" %U\r\n"
        "X-GNOME-Autostart-enabled = false\r\n"
        "[Desktop Action quit]\r\n"
        "Hidden=true\r\n");
    // Name reads \s as a space, there is no Icon, and the program is the quoted path without %U.
    // Both flags are false: one from the GNOME switch, and one because Hidden=true sits under
    // another group.
    EXPECT_EQ(entry, (AutostartEntry{"Zelmor Prayer", "", "/opt/my apps/zelmor", false, false}));
}

// Any program path that Exec can hold reads back as written; any text reads without failing.
TEST(AutostartEntryFuzzTest, ProgramPathsSurviveTheRoundTripAndAnyTextDecodes)
{
    // Characters that need quoting or escaping in Exec, plus four non-ASCII bytes.
    const std::string alphabet = "/ab \t\"'\\><~|&;$*?#()`%=[]\xd8\xb5\xc3\xa9";
    // The fixed seed makes every run try the same 5000 paths.
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::string program = "/";
        // Each path is / followed by 0 to 11 characters; the backslash in the name also puts
        // Name's escaping through the round trip.
        for (int i = 0, n = int(random() % 12); i < n; ++i)
            program += alphabet[random() % alphabet.size()];
        const AutostartEntry entry{"Zelmor \\ Prayer", "icon", program};
        const std::string text = encodeAutostartEntry(entry);
        ASSERT_EQ(decodeAutostartEntry(text), entry) << text;

        std::string mutated = text;
        // Three random bytes are overwritten, possibly with NUL or bytes above 127; decoding must
        // return without throwing, and its result is ignored.
        for (int i = 0; i < 3; ++i)
            mutated[random() % mutated.size()] = char(random() % 256);
        decodeAutostartEntry(mutated);
    }
}

// ---- the XDG folders ----------------------------------------------------------------------------

class XdgFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any of the three variables that are set get saved, and HOME is fixed so results don't
        // depend on the machine.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            if (const char* value = std::getenv(name))
                saved.emplace_back(name, value);
        ::setenv("HOME", "/home/amina", 1);
    }
    void TearDown() override
    {
        // All three are unset and only the saved ones restored, so a variable that was unset
        // before stays unset.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(XdgFoldersTest, UseTheVariablesOnlyWhenTheyHoldAnAbsolutePath)
{
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    // A relative XDG_STATE_HOME is ignored like an unset one and falls back to HOME/.local/state;
    // the autostart folder sits under the config home.
    EXPECT_EQ(xdgConfigHome(), "/home/amina/.config");
    EXPECT_EQ(xdgStateHome(), "/home/amina/.local/state");
    EXPECT_EQ(AutostartLoginItemService::defaultAutostartFolder(), "/home/amina/.config/autostart");

    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ::setenv("XDG_STATE_HOME", "/state", 1);
    // Absolute values are used as given.
    EXPECT_EQ(xdgConfigHome(), "/cfg");
    EXPECT_EQ(xdgStateHome(), "/state");
    EXPECT_EQ(AutostartLoginItemService::defaultAutostartFolder(), "/cfg/autostart");
}

}  // namespace
}  // namespace zelmor
