// Names that a FAT or NTFS stick takes, and the byte limit every file system
// puts on one component of a path.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrov {

// The longest component (a folder's or a file's name) file systems take, in bytes.
inline constexpr std::size_t kMostComponentBytes = 255;

// text cut to at most most bytes, never inside a UTF-8 character.
std::string CutAtCharacter(std::string_view text, std::size_t most);

// A component as FAT and NTFS take it: each of : * ? " < > | \ becomes "_",
// control characters are left out, the name is cut to most bytes, trailing
// dots and spaces go, and a reserved device name (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, in any case, with or without an extension) gets a "_"
// after it ("CON_", "nul_.txt"). May be empty.
std::string SafeComponent(std::string_view component, std::size_t most = kMostComponentBytes);

}  // namespace kestrov
