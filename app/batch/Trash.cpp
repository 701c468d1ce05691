/*
 * Moves a file to the Trash through a function looked up by name in the Qt module, and turns its
 * int result into a TrashResult.
 */
#include "app/batch/Trash.h"

#include "app/batch/QtModule.h"

namespace kestrov {

TrashResult MoveToTrash(const std::string& path) {
    using Entry = int (*)(const char* path);
    const auto move = reinterpret_cast<Entry>(QtModuleEntry("KestrovMoveToTrash"));
    if (move == nullptr) return TrashResult::kUnavailable;
    switch (move(path.c_str())) {
    case 0: return TrashResult::kMoved;
    case 2: return TrashResult::kNameNotUtf8;
    default: return TrashResult::kFailed;
    }
}

}  // namespace kestrov
