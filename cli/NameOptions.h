// The options of kestrov-convert that name the converted files: a pattern of
// the source's tags, and names that a FAT or NTFS stick takes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/batch/NamePattern.h"
#include "cli/BatchOptions.h"

namespace kestrov {

struct NameOptions {
    std::shared_ptr<const NamePattern> pattern;  // null: the source's own name
    bool safeNames = false;
};

// --name PATTERN and --safe-names; a pattern that does not parse is bad usage.
OptionMatch ParseNameOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                            const std::function<bool(bool&)>& flag, NameOptions& names, std::string& error);

// The help text of the block.
extern const char* const kNameUsage;

}  // namespace kestrov
