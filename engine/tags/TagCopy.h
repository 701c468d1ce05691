// The source's tags and pictures written into its finished output, through
// TagLib, by the one field table of TagMapping.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/tags/TagOptions.h"

namespace kestrov {

// Writes the tags of sourcePath into outputPath, a file of the kind that
// targetExtension names (".mp3"; the output itself has a temporary name).
// False when the source's tags were damaged or unreadable, or the output's
// could not be written; whatever could be copied is. A source without tags
// leaves the output untouched; a target kind without tags gives true. Never
// throws.
// measured: fields the run measured (loudness gains); they replace the
// source's gain fields, and are written even when tags are not copied.
// *outputDamaged (optional) tells a false that left the output itself
// unsound (a write cut short by a full disk): it is no file to keep.
// *sourcePictures (optional) is the number of pictures the source holds when
// more than kMostCopiedPictures of them were to be copied (the front covers
// go first, the others in the source's order), and 0 otherwise.
inline constexpr std::size_t kMostCopiedPictures = 64;
using TagFieldValues = std::vector<std::pair<std::string, std::string>>;
bool CopyTags(const std::string& sourcePath, const std::string& outputPath, const std::string& targetExtension,
              const TagOptions& options, const TagFieldValues* measured = nullptr, bool* outputDamaged = nullptr,
              std::size_t* sourcePictures = nullptr);

// Removes every tag and picture of outputPath, a file of the kind that
// targetExtension names, so that a source copied as it is gets only what
// CopyTags writes afterwards, as a converted row does. False when they could
// not be removed; *outputDamaged (optional) as for CopyTags. Never throws.
bool StripTags(const std::string& outputPath, const std::string& targetExtension, bool* outputDamaged = nullptr);

// The source's text fields by neutral name, read as the copy reads them (track
// and disc numbers apart from their totals), several values of a field joined
// by ", ". Tags only, no audio properties: quick enough for a whole library at
// plan time. A file whose tags cannot be read gives none. Never throws.
TagFieldValues ReadSourceFields(const std::string& sourcePath);

}  // namespace kestrov
