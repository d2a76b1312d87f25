#pragma once

#include <filesystem>
#include <string>

namespace zelmor {

// Writes `text` to `path` so that the file holds either its old or its new content, even after a
// crash: a temporary file of a unique name beside it, fsync, rename, fsync of the folder. The new
// file is readable by the user alone. Concurrent writers each leave a whole file; the last rename
// wins. Throws std::runtime_error naming the step that failed; the temporary file is removed then.
void replaceFileAtomically(const std::filesystem::path& path, const std::string& text);

}  // namespace zelmor
