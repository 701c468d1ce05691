// The fixed tag set of the tag tests: sources made by ffmpeg and tagged by
// TagLib as each container holds its tags, and the read-back of an output,
// by TagLib and by ffprobe.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"

namespace kestrov::test {

// The containers of the tests, by extension: "wav", "mp3", "wma", "flac", "ogg", "opus", "m4a"
// (and "aiff", as a source).
using Kind = std::string;

// Neutral names and values; several values of a field joined by kValueSeparator.
inline constexpr char kValueSeparator[] = " || ";
using Fields = std::map<std::string, std::string>;

// The fixed set: non-ASCII text, two artists, track 3/12, disc 1/2, ReplayGain.
const Fields& FixedFields();

// ffmpeg's arguments for a short tone of that kind.
std::string AudioArguments(const Kind& kind);
// A short stereo tone of that kind, untagged.
std::string MakeAudio(const TestFolder& folder, const std::string& name, const Kind& kind);
// A JPEG of about 300 KB made by ffmpeg (once per folder).
std::string MakeCover(const TestFolder& folder);
std::string ReadBytes(const std::string& path);

// The fixed set and the cover written into path by TagLib, as its kind
// holds them (ID3v2.3 for MP3, so that Latin-1 and UTF-16 frames both occur).
void WriteFixtureTags(const std::string& path, const Kind& kind, const std::string& coverBytes);

// The neutral fields of a file as TagLib reads them, totals apart.
Fields ReadFields(const std::string& path, const Kind& kind);
// The bytes of every picture TagLib finds.
std::vector<std::string> ReadPictures(const std::string& path, const Kind& kind);

// What a copy from source to target must give: the fixed set with the
// artists joined where one side keeps them in one value (ASF, and MP4 as
// the copy writes it).
Fields ExpectedFields(const Kind& source, const Kind& target);

// ffprobe's format and stream tags, keys in lower case.
std::map<std::string, std::string> ProbeTags(const std::string& path);
// The attached picture as ffmpeg copies it out; empty without one.
std::string ProbePicture(const std::string& path);

// Checks that output holds the expected fields and the cover, by both readers.
void ExpectFixedTags(const std::string& output, const Kind& target, const std::string& coverBytes,
                     const Fields& expected);

}  // namespace kestrov::test
