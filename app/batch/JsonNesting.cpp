/*
 * Counts the open brackets in one pass and keeps the highest count, so [{"a":[]}] gives 3;
 * brackets inside strings do not count.
 */
#include "app/batch/JsonNesting.h"

#include <algorithm>

namespace kestrov {

int JsonNestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // The escaped character is skipped, so that \" does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

}  // namespace kestrov
