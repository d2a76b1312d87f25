/*
 * Tests how data files are located. dataFolders builds an ordered search list from the running
 * program's path and an XDG data-folders string. findDataFile walks such a list in order and
 * answers with the first folder's entry that exists.
 */
#include "platform/files/DataFiles.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace zelmor {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(DataFiles, FoldersBesideTheProgramThenTheXdgDataFoldersTable)
{
    struct Case {
        const char* program;
        const char* xdgDataDirs;
        Paths folders;
    };
    // The folder beside the program is its parent's parent plus share/zelmor-prayer, so /usr/bin
    // gives /usr/share. It stays even when a default folder repeats it, as the two /usr/share
    // entries of the first case show. A trailing slash in an entry adds no empty component.
    const Case cases[] = {
        {"/usr/bin/zelmor-prayer", "", {"/usr/share/zelmor-prayer", "/usr/local/share/zelmor-prayer",
                                        "/usr/share/zelmor-prayer"}},
        {"/opt/zp/bin/zelmor-prayer", "/a:/b/",
         {"/opt/zp/share/zelmor-prayer", "/a/zelmor-prayer", "/b/zelmor-prayer"}},
        // The build tree: build/release/app/zelmor-prayer reads build/release/share.
        {"/src/build/release/app/zelmor-prayer", "/a", {"/src/build/release/share/zelmor-prayer", "/a/zelmor-prayer"}},
        // Relative and empty entries do not count; none left means the default folders.
        {"/usr/bin/zelmor-prayer", "relative::/a", {"/usr/share/zelmor-prayer", "/a/zelmor-prayer"}},
        {"/usr/bin/zelmor-prayer", "relative:", {"/usr/share/zelmor-prayer", "/usr/local/share/zelmor-prayer",
                                                 "/usr/share/zelmor-prayer"}},
        // Without /proc the program is unknown.
        {"", "/a", {"/a/zelmor-prayer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.program << " " << c.xdgDataDirs);
        EXPECT_EQ(dataFolders(c.program, c.xdgDataDirs), c.folders);
    }
}

TEST(DataFiles, TheFirstFolderHoldingTheFileAnswers)
{
    TemporaryFolder root;
    const Paths folders{root.path() / "prefix", root.path() / "local", root.path() / "shared"};
    for (const auto& folder : folders)
        std::filesystem::create_directories(folder / "prayer-artwork");
    std::ofstream(folders[1] / "zones.bin") << "local";
    std::ofstream(folders[2] / "zones.bin") << "shared";
    EXPECT_EQ(findDataFile(folders, "zones.bin"), folders[1] / "zones.bin");
    // Every folder holds prayer-artwork, and a directory answers like a file, so the first folder
    // wins.
    EXPECT_EQ(findDataFile(folders, "prayer-artwork"), folders[0] / "prayer-artwork") << "folders count too";
    // With no match the answer still names a path, under the first folder, rather than failing.
    EXPECT_EQ(findDataFile(folders, "missing.bin"), folders[0] / "missing.bin")
        << "where the program's own prefix would hold it";
    // Only an empty list has no folder to fall back on, so it throws.
    EXPECT_THROW(findDataFile(Paths{}, "zones.bin"), std::invalid_argument);
}

TEST(DataFiles, TestProgramsFindTheBuildTreesCopies)
{
    // The one-argument form searches the running test program's own folders, which the build
    // tree's share copies satisfy. The file therefore sits two levels under a zelmor-prayer
    // folder.
    const auto file = findDataFile("timezone-boundaries/timezone-boundaries.bin");
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_EQ(file.parent_path().parent_path().filename(), "zelmor-prayer");
    EXPECT_TRUE(std::filesystem::is_regular_file(findDataFile("prayer-artwork/prayer-fajr.png")));
}

}  // namespace
}  // namespace zelmor
