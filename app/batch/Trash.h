// Moving a file to the desktop Trash (the freedesktop Trash, through Qt).
#pragma once

#include <string>

namespace kestrov {

enum class TrashResult { kMoved, kFailed, kNameNotUtf8, kUnavailable };

// Moves the file at path to the Trash of its file system (the home Trash
// where that file system has none).
TrashResult MoveToTrash(const std::string& path);

}  // namespace kestrov
