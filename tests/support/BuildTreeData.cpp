// Linked into every test and benchmark program: they read the application's data from the build
// tree's copies. A program under tests/ or bench/ has no share/ beside its prefix, so the build
// tree's share/ goes first in $XDG_DATA_DIRS before anything runs; the folders already named
// there (or the default ones) stay after it for Qt's own lookups.
#include <cstdlib>
#include <string>

namespace {

const bool buildTreeDataFirst = [] {
    const char* current = std::getenv("XDG_DATA_DIRS");
    const std::string rest = current && *current ? current : "/usr/local/share:/usr/share";
    return ::setenv("XDG_DATA_DIRS", (std::string(ZELMOR_BUILD_SHARE_DIR) + ":" + rest).c_str(), 1) == 0;
}();

}  // namespace
