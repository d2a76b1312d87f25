/*
 * Tests reading a file whole through readRegularFile and the RegularFile it builds on. Links are
 * followed, but anything other than a regular file is refused before it is read. The byte limit
 * bounds what is read, even when the file grew after it was opened.
 */
#include "platform/files/RegularFile.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

using namespace zelmor;

namespace {

// Reduces an outcome to one string, the error text or the word read, so each case is a single
// comparison.
std::string failureReading(const std::filesystem::path& path, std::uintmax_t largest)
{
    try {
        readRegularFile(path, largest);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "read";
}

TEST(RegularFile, ReadsARegularFileWholeAlsoThroughALink)
{
    TemporaryFolder folder;
    std::ofstream(folder.path() / "data") << "three\nlines\nhere";
    std::ofstream(folder.path() / "empty").close();
    std::filesystem::create_symlink(folder.path() / "data", folder.path() / "link");

    EXPECT_EQ(readRegularFile(folder.path() / "data", 16), "three\nlines\nhere");
    EXPECT_EQ(readRegularFile(folder.path() / "data", 16), readRegularFile(folder.path() / "link", 16));
    EXPECT_EQ(readRegularFile(folder.path() / "empty", 0), "");
    const RegularFile opened(folder.path() / "data");
    // The size is the 16 bytes of three, lines and here plus two newlines.
    EXPECT_EQ(opened.size(), 16u);
    EXPECT_GE(opened.descriptor(), 0);
}

// What was written after the open is read too, up to the limit.
TEST(RegularFile, AFileThatGrewSinceItWasOpenedIsReadWithinItsLimit)
{
    TemporaryFolder folder;
    const auto path = folder.path() / "data";
    std::ofstream(path) << "abc";
    const RegularFile opened(path);
    std::ofstream(path, std::ios::app) << std::string(100, 'x');
    // readAll reads the file as it is now, 3 + 100 = 103 bytes, so the limit bounds the read
    // rather than the size at open.
    EXPECT_EQ(opened.readAll(103), "abc" + std::string(100, 'x'));

    const RegularFile again(path);
    std::ofstream(path, std::ios::app) << "y";
    // The extra byte makes 104 bytes against a limit of 103, which fails.
    EXPECT_THROW(again.readAll(103), std::runtime_error);
}

TEST(RegularFile, AnythingElseIsRefusedAtOnce)
{
    TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
    std::ofstream(folder.path() / "data") << "seventeen bytes!!";

    // A FIFO with no writer would hold a blocking open, or its first read, for good.
    EXPECT_EQ(failureReading(folder.path() / "fifo", 100), "not a regular file");
    // A directory and a character device fail the same check as the FIFO.
    EXPECT_EQ(failureReading(folder.path(), 100), "not a regular file");
    EXPECT_EQ(failureReading("/dev/null", 100), "not a regular file");
    EXPECT_EQ(failureReading(folder.path() / "missing", 100), "open: No such file or directory");
    // The 17-byte file fails a limit of 16 and is read at 17, so a file exactly at the limit
    // passes.
    EXPECT_EQ(failureReading(folder.path() / "data", 16), "larger than 16 bytes");
    EXPECT_EQ(failureReading(folder.path() / "data", 17), "read");
}

}  // namespace
