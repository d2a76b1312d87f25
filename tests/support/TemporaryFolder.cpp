/*
 * mkdtemp fills in the XXXXXX in place and creates the folder, so path_ holds its real name;
 * removal errors at destruction are ignored.
 */
#include "support/TemporaryFolder.h"

#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace zelmor {

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zelmor-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zelmor
