/*
 * Builds a DecodingError whose message joins the debug description with the dotted coding path, so
 * the what() text alone says where in the answer the failure lies.
 */
#include "DecodingError.h"

#include <utility>

namespace zelmor {

namespace {

// "result.data.status", or "(top level)".
std::string describe(const CodingPath& path)
{
    // An empty path means the failure concerns the whole answer, such as text that is not JSON.
    if (path.empty())
        return "(top level)";
    std::string text;
    for (const auto& key : path) {
        if (!text.empty())
            text += '.';
        text += key;
    }
    return text;
}

}  // namespace

DecodingError::DecodingError(Kind kind, CodingPath codingPath, std::string debugDescription,
                             std::vector<std::exception_ptr> underlyingErrors)
    : std::runtime_error(debugDescription + " (at " + describe(codingPath) + ")"),
      kind(kind),
      codingPath(std::move(codingPath)),
      debugDescription(std::move(debugDescription)),
      underlyingErrors(std::move(underlyingErrors))
{
}

}  // namespace zelmor
