/*
 * Checks the reading of shell-style KEY=value files, the joining of a distribution name and kernel
 * release into one version string, and readSystemNames. readSystemNames reads names from the given
 * files, falls back to a second os-release path when the first is missing, and takes the host and
 * user names from the running system. Quoting rules are checked case by case against how a shell
 * would read each value.
 */
#include "platform/desktop/SystemNames.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <sys/stat.h>

using namespace zelmor;

namespace {

TEST(SystemNames, ShellStyleValuesLoseTheirQuotesAndEscapes)
{
    TemporaryFolder folder;
    const auto file = folder.path() / "os-release";
    std::ofstream(file) << "NAME=\"Debian GNU/Linux\"\n"
                           "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm) \\\"beta\\\"\"\n"
                           "ID=debian\n"
                           "VARIANT='Desk top'\n"
                           "PRETTY_HOSTNAME_EXTRA=no\n";
    EXPECT_EQ(shellStyleValue(file, "PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm) \"beta\"");
    EXPECT_EQ(shellStyleValue(file, "ID"), "debian");
    EXPECT_EQ(shellStyleValue(file, "VARIANT"), "Desk top");
    // A key must match the whole name before the equals sign, so a prefix of PRETTY_NAME finds
    // nothing.
    EXPECT_EQ(shellStyleValue(file, "PRETTY"), "") << "a key is matched whole";
    EXPECT_EQ(shellStyleValue(folder.path() / "missing", "ID"), "");
    // Opening a FIFO with no writer for reading would block. An empty result shows the reader does
    // not wait on such a file.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(shellStyleValue(folder.path() / "fifo", "ID"), "") << "not waited on";
}

TEST(SystemNames, ShellStyleValuesAreReadAsAShellReadsThem)
{
    struct Case {
        const char* line;
        std::string value;
    };
    // Trailing carriage returns and unquoted " #" comments are dropped, and a backslash escapes a
    // space outside quotes. Single quotes keep everything literal. Inside double quotes a
    // backslash escapes only characters such as $ and the backtick, so "C:\dos" keeps its
    // backslash. Adjacent quoted parts join together, and an unclosed quote keeps the rest of the
    // line.
    const std::vector<Case> cases{
        {"PRETTY_NAME=\"Debian GNU/Linux 12\"\r", "Debian GNU/Linux 12"},
        {"PRETTY_NAME=\"Debian GNU/Linux 12\"  # the stable one", "Debian GNU/Linux 12"},
        {"PRETTY_NAME=Arch\\ Linux # rolling", "Arch Linux"},
        {"PRETTY_NAME='Zelmor \\ OS \"1\"'", "Zelmor \\ OS \"1\""},
        {"PRETTY_NAME=\"C:\\dos \\$HOME \\`x\\`\"", "C:\\dos $HOME `x`"},
        {"PRETTY_NAME=\"Amal's\"' Desk'", "Amal's Desk"},
        {"  PRETTY_NAME=Indented", "Indented"},
        {"PRETTY_NAME=\"Left open", "Left open"},
        {"PRETTY_NAME=", ""},
    };
    TemporaryFolder folder;
    const auto file = folder.path() / "os-release";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each file begins with a commented-out line for the same key, which must never match.
        std::ofstream(file) << "# PRETTY_NAME=\"A comment\"\n" << c.line << "\n";
        EXPECT_EQ(shellStyleValue(file, "PRETTY_NAME"), c.value);
    }
}

TEST(SystemNames, TheSystemVersionNamesTheDistributionAndTheKernel)
{
    // The two parts are joined as "name, Linux release", and an empty part drops the separator
    // along with itself.
    EXPECT_EQ(osVersionText("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
    EXPECT_EQ(osVersionText("", "6.1.0"), "Linux 6.1.0");
    EXPECT_EQ(osVersionText("Fedora Linux 40", ""), "Fedora Linux 40");
}

TEST(SystemNames, AreReadFromTheGivenFilesAndTheSystem)
{
    TemporaryFolder folder;
    std::ofstream(folder.path() / "machine-info") << "PRETTY_HOSTNAME=\"Amal’s Desk\"\nCHASSIS=desktop\n";
    std::ofstream(folder.path() / "fallback-os-release") << "PRETTY_NAME=\"Zelmor OS 1\"\n";
    // The first os-release path does not exist, so the fallback file names the system. The
    // computer name comes from the machine-info file with its typographic apostrophe kept.
    const SystemNames names = readSystemNames({.machineInfo = folder.path() / "machine-info",
                                               .osRelease = folder.path() / "no-os-release",
                                               .osReleaseFallback = folder.path() / "fallback-os-release"});
    EXPECT_EQ(names.computerName, "Amal’s Desk");
    // Host and user names come from the running system, so only that they are present is checked.
    EXPECT_FALSE(names.localHostName.empty());
    EXPECT_FALSE(names.userName.empty());
    EXPECT_TRUE(names.osVersion.starts_with("Zelmor OS 1, Linux ")) << names.osVersion;
    EXPECT_EQ(names.systemName, "Zelmor OS 1");
}

}  // namespace
