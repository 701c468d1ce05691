// How deep a JSON text's objects and lists nest, counted before it is
// parsed, so that a hostile file's nesting never reaches the parser.
#pragma once

#include <string>

namespace kestrov {

int JsonNestingDepth(const std::string& text);

}  // namespace kestrov
