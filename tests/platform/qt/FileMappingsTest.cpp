#include "platform/qt/FileMappings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

using namespace zelmor;

namespace {

constexpr std::size_t pageCount = 16;
const std::size_t pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// The resident kilobytes of the mapping at `address`, from /proc/self/smaps.
std::size_t residentKb(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash < line.find(' ') && line.find(':') > line.find(' ')) {
            const auto start = std::stoull(line.substr(0, dash), nullptr, 16);
            const auto end = std::stoull(line.substr(dash + 1), nullptr, 16);
            const auto at = reinterpret_cast<std::uintptr_t>(address);
            inside = start <= at && at < end;
        } else if (inside && line.starts_with("Rss:")) {
            return std::stoul(line.substr(4));
        }
    }
    return 0;
}

// A file of `pageCount` pages, each filled with its own number, mapped privately.
class MappedFile {
public:
    MappedFile(const QTemporaryDir& folder, const char* name, int protection)
        : path_(folder.filePath(name).toStdString())
    {
        std::string bytes;
        for (std::size_t page = 0; page < pageCount; ++page)
            bytes.append(pageSize, static_cast<char>('a' + page));
        std::ofstream(path_, std::ios::binary) << bytes;
        const int file = open(path_.c_str(), O_RDONLY);
        data_ = static_cast<char*>(mmap(nullptr, size(), protection, MAP_PRIVATE, file, 0));
        close(file);
    }
    ~MappedFile() { munmap(data_, size()); }

    std::size_t size() const { return pageCount * pageSize; }
    const std::string& path() const { return path_; }
    char* data() const { return data_; }
    // Reads every page, so each is resident.
    bool holdsTheFile() const
    {
        for (std::size_t page = 0; page < pageCount; ++page)
            if (data_[page * pageSize] != static_cast<char>('a' + page))
                return false;
        return true;
    }

private:
    std::string path_;
    char* data_ = nullptr;
};

// A test's own file stays mapped until the test ends, so nothing more is needed to hold it.
MappingHold nothingToHold()
{
    return std::make_shared<int>();
}

}  // namespace

TEST(FileMappings, UnchangedPagesOfTheChosenFilesLeaveAndComeBackFromTheFile)
{
    QTemporaryDir folder;
    const MappedFile chosen(folder, "chosen", PROT_READ);
    const MappedFile other(folder, "other", PROT_READ);
    ASSERT_TRUE(chosen.holdsTheFile() && other.holdsTheFile());
    EXPECT_TRUE(mappedFiles().contains(chosen.path()));
    ASSERT_EQ(residentKb(chosen.data()) * 1024, chosen.size());

    const std::size_t released = releaseUnchangedPages([&](const std::string& path, const void*) {
        return path == chosen.path() ? nothingToHold() : nullptr;
    });

    EXPECT_EQ(released, chosen.size());
    EXPECT_EQ(residentKb(chosen.data()), 0u);
    EXPECT_EQ(residentKb(other.data()) * 1024, other.size()) << "only what was chosen";
    EXPECT_TRUE(chosen.holdsTheFile()) << "read again from the file";
}

// Pages written since mapping exist nowhere else (a library's relocated data): they stay, also
// where the mapping was made read-only after the writes.
TEST(FileMappings, WrittenPagesAndWritableMappingsAreKept)
{
    QTemporaryDir folder;
    const MappedFile relocated(folder, "relocated", PROT_READ | PROT_WRITE);
    const MappedFile writable(folder, "writable", PROT_READ | PROT_WRITE);
    ASSERT_TRUE(relocated.holdsTheFile() && writable.holdsTheFile());
    std::memset(relocated.data(), 'X', pageSize);
    ASSERT_EQ(mprotect(relocated.data(), relocated.size(), PROT_READ), 0);

    releaseUnchangedPages([](const std::string&, const void*) { return nothingToHold(); });

    EXPECT_EQ(relocated.data()[0], 'X');
    EXPECT_EQ(relocated.data()[pageSize], 'b');
    EXPECT_EQ(residentKb(relocated.data()) * 1024, relocated.size());
    EXPECT_EQ(residentKb(writable.data()) * 1024, writable.size());
}

// Only a library that is loaded, and loaded at that place, is held: what is mapped at a place can
// change while the mappings are read, and a plain file mapping is not held by anything.
TEST(FileMappings, OnlyALoadedLibraryAtItsOwnPlaceIsHeld)
{
    // Qt's own function: the sanitizers' runtime, linked into the program, stands in for libc's.
    const void* inQtCore = reinterpret_cast<const void*>(&qVersion);
    const std::string qtCore = libraryHolding(inQtCore);
    ASSERT_FALSE(qtCore.empty());
    EXPECT_NE(holdLoadedLibrary(qtCore, inQtCore), nullptr);

    QTemporaryDir folder;
    const MappedFile plain(folder, "plain", PROT_READ);
    EXPECT_EQ(holdLoadedLibrary(plain.path(), plain.data()), nullptr) << "not a library";
    EXPECT_EQ(holdLoadedLibrary(qtCore, plain.data()), nullptr) << "another file at that place";
    EXPECT_EQ(holdLoadedLibrary("/nonexistent/libzelmor-none.so", inQtCore), nullptr) << "not loaded";
    EXPECT_TRUE(libraryHolding(plain.data()).empty());
}
