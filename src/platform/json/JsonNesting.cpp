/*
 * Counts opening brackets in one pass over the text. It tracks whether it is inside a string and
 * whether the last string byte was a backslash, and stops at the first container past the limit.
 */
#include "platform/json/JsonNesting.h"

namespace zelmor {

bool isShallowEnoughJson(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maximumJsonNesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace zelmor
