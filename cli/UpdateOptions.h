// The options of kestrov-convert that keep a converted copy of a library in
// step with it: convert again what changed, and drop outputs whose source is gone.
#pragma once

#include <string>

namespace kestrov {

enum class PruneMode { kOff, kTrash, kDelete };

struct UpdateOptions {
    bool update = false;  // an existing destination older than its source, or made of another state, converts again
    PruneMode prune = PruneMode::kOff;
};

enum class UpdateOptionMatch { kNotMine, kTaken, kBad };

// One option of the block; inlineValue: what followed '=' in the argument, null when nothing did.
UpdateOptionMatch ParseUpdateOption(const std::string& arg, const std::string* inlineValue, UpdateOptions& update,
                                    std::string& error);

// The checks of the whole command line: --prune needs the folder it prunes.
bool CheckUpdateOptions(const UpdateOptions& update, const std::string& outputFolder, std::string& error);

// The help text of the block.
extern const char* const kUpdateUsage;

}  // namespace kestrov
