// The stand-ins of the tag copy's entry points, for the programs; the
// module holds the real ones.
#include "engine/bindings/TagModule.h"
#include "engine/tags/TagCopy.h"
#include "engine/tags/TaglessSource.h"

namespace kestrov {

__attribute__((weak)) bool CopyTags(const std::string& sourcePath, const std::string& outputPath,
                                    const std::string& targetExtension, const TagOptions& options,
                                    const TagFieldValues* measured, bool* outputDamaged, std::size_t* sourcePictures) {
    // Nothing to read and nothing to write: the copy would change nothing.
    if (measured == nullptr && !options.embedFolderArt && (!options.copyTags || HoldsNoTags(sourcePath))) {
        if (outputDamaged) *outputDamaged = false;
        if (sourcePictures) *sourcePictures = 0;
        return true;
    }
    void* const address = FindTagEntryPoint("CopyTags");
    if (address == nullptr) return false;
    return reinterpret_cast<decltype(&CopyTags)>(address)(sourcePath, outputPath, targetExtension, options, measured,
                                                          outputDamaged, sourcePictures);
}

KESTROV_TAG_STAND_IN(bool, StripTags,
                     (const std::string& outputPath, const std::string& targetExtension, bool* outputDamaged),
                     (outputPath, targetExtension, outputDamaged), false)
KESTROV_TAG_STAND_IN(TagFieldValues, ReadSourceFields, (const std::string& sourcePath), (sourcePath), TagFieldValues())

}  // namespace kestrov
