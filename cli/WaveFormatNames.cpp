/*
 * Turns a name such as pcm:44100:2:16 into the bytes of a wave format record, and lists names for
 * the formats the codecs offer. For PCM and IEEE float the record is built from the numbers,
 * within fixed limits. For other codecs it is copied from the first entry of acm::WritableFormats
 * with that rate and channel count. The listing keeps the first entry of a name too, so its
 * description fits the record that parsing picks.
 */
#include "cli/WaveFormatNames.h"

#include <charconv>
#include <set>

#include "acm/Acm.h"
#include "acm/WaveCodecs.h"
#include "app/batch/Translation.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

constexpr char kNoFormatAt[] =
    KESTROV_TRANSLATE_N_NOOP("Options", "no %1 format at %2 Hz with %n channel(s); see --list-wave-formats");

using acm::WaveCodec;

// Empty parts are kept: "pcm::2" gives "pcm", "" and "2". There is at least one part even without
// a colon, so parts[0] can be read unchecked.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

// The whole text has to be decimal digits: from_chars takes no sign or space here, 4294967296
// fails as out of range, and "44100x" fails because result.ptr stops at the x.
bool ParseNumber(const std::string& text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Copies just the fixed structure, so it suits only formats without extra bytes after it.
std::vector<std::uint8_t> RecordOf(const WaveFormat& format) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&format);
    return {bytes, bytes + sizeof format};
}

std::string NameOf(const WaveFormat* format, const char* tagName) {
    std::string name =
        std::string(tagName) + ":" + std::to_string(format->samplesPerSec) + ":" + std::to_string(format->channels);
    if (format->formatTag == kWaveFormatPcm) name += ":" + std::to_string(format->bitsPerSample);
    return name;
}

}  // namespace

bool ParseWaveFormatName(const std::string& text, std::vector<std::uint8_t>& record, std::string& error) {
    const std::vector<std::string> parts = Split(text);
    const WaveCodec* named = nullptr;
    for (const WaveCodec& codec : acm::WaveCodecs())
        if (codec.commandName && EqualsNoCase(parts[0], codec.commandName)) named = &codec;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    // Stays in force when the name has three parts: pcm:44100:2 means 16 bits.
    std::uint32_t bits = 16;
    // The count is tested before parts[1] and parts[2] are read; a shorter name would otherwise
    // index past the end.
    if (!named || parts.size() < 3 || parts.size() > 4 || !ParseNumber(parts[1], rate) ||
        !ParseNumber(parts[2], channels) || (parts.size() == 4 && !ParseNumber(parts[3], bits))) {
        error = FillArguments(
            Translate("Options",
                      "invalid wave format '%1' (expected NAME:RATE:CHANNELS[:BITS], see --list-wave-formats)"),
            {text});
        return false;
    }
    if (parts.size() == 4 && named->tag != kWaveFormatPcm) {
        error = FillArguments(Translate("Options", "BITS is for pcm only: '%1'"), {text});
        return false;
    }
    if (named->tag == kWaveFormatPcm || named->tag == kWaveFormatIeeeFloat) {
        // A float name with BITS was refused above, so this replaces only the default 16.
        if (named->tag == kWaveFormatIeeeFloat) bits = 32;
        // The ranges are tested on the 32-bit values, before the casts below: 65537 channels would
        // be cut to 1 and pass.
        const bool fits = rate >= 8000 && rate <= 192000 && channels >= 1 && channels <= 8 &&
            (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (!fits) {
            error = FillArguments(Translate("Options",
                                            "unsupported wave format '%1' (rates 8000 to 192000, 1 to 8 "
                                            "channels, 8/16/24/32 bits)"),
                                  {text});
            return false;
        }
        WaveFormat format = MakePcmFormat(rate, static_cast<std::uint16_t>(channels), static_cast<std::uint16_t>(bits));
        // MakePcmFormat lays out both kinds; for float only the tag is changed afterwards.
        format.formatTag = named->tag;
        record = RecordOf(format);
        return true;
    }
    // Rate and channels have to match exactly; no nearest format is chosen.
    for (const acm::FormatChoice& choice : acm::WritableFormats(*named)) {
        if (choice.Format()->samplesPerSec == rate && choice.Format()->channels == channels) {
            record = choice.bytes;
            return true;
        }
    }
    // The channel count goes in as the number for %n, while the list fills %1 and %2.
    error = FillArguments(Translate("Options", kNoFormatAt, static_cast<int>(channels)),
                          {named->commandName, std::to_string(rate)});
    return false;
}

std::vector<std::string> ListWaveFormatNames() {
    std::vector<std::string> lines;
    for (const WaveCodec& codec : acm::WaveCodecs()) {
        if (!codec.commandName) continue;
        std::set<std::string> seen;
        for (const acm::FormatChoice& choice : acm::WritableFormats(codec)) {
            const std::string name = NameOf(choice.Format(), codec.commandName);
            // The first format of a rate and channel count is the one a name chooses.
            if (!seen.insert(name).second) continue;
            std::string description;
            acm::FormatDescription(choice.Format(), description);
            // A tab ends the name, so the text before it can be cut off and used as the format
            // name.
            lines.push_back(name + "\t" + codec.name + ", " + description);
        }
    }
    return lines;
}

}  // namespace kestrov
