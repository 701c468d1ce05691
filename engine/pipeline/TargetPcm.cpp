#include "engine/pipeline/TargetPcm.h"

#include <algorithm>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"

namespace kestrov {

namespace {

// The side speakers stand in for the back ones and the other way round.
std::uint32_t Twin(std::uint32_t speaker) {
    switch (speaker) {
    case kBackLeft: return kSideLeft;
    case kBackRight: return kSideRight;
    case kSideLeft: return kBackLeft;
    case kSideRight: return kBackRight;
    default: return 0;
    }
}

}  // namespace

KeptLayout KeepLayout(const WaveFormat* source) {
    KeptLayout kept;
    if (source->channels == 0 || source->channels > kMostKeptChannels) return kept;
    kept.channels = source->channels;
    acm::PcmLayout layout;
    std::uint32_t mask = 0;
    if (acm::DescribePcm(source, layout)) mask = layout.channelMask;
    if (mask == 0 || __builtin_popcount(mask) != source->channels) {
        // Mono and stereo need no speaker table of the FFmpeg module: loading
        // it costs a short WAV to FLAC row several times its encoding, and 20 MB.
        if (source->channels == 1) {
            mask = kFrontCentre;
        } else if (source->channels == 2) {
            mask = kFrontLeft | kFrontRight;
        } else {
            mask = acm::DefaultChannelMask(source->channels);
        }
    }
    if (__builtin_popcount(mask) != source->channels) mask = 0;
    kept.mask = mask;
    return kept;
}

std::vector<std::uint16_t> SlotSources(std::uint32_t sourceMask, std::uint16_t channels, const std::uint32_t* slots,
                                       int* matched) {
    // The speaker of each source channel: the mask's bits in order.
    std::vector<std::uint32_t> speakers;
    for (std::uint32_t bit = 1; bit != 0 && speakers.size() < channels; bit <<= 1)
        if (sourceMask & bit) speakers.push_back(bit);
    speakers.resize(channels, 0);

    std::vector<std::uint16_t> sources(channels, 0);
    std::vector<bool> used(channels, false), filled(channels, false);
    int found = 0;
    const auto fill = [&](auto wanted) {
        for (std::uint16_t slot = 0; slot < channels; ++slot) {
            if (filled[slot]) continue;
            for (std::uint16_t c = 0; c < channels; ++c) {
                if (used[c] || speakers[c] == 0 || speakers[c] != wanted(slots[slot])) continue;
                sources[slot] = c;
                used[c] = filled[slot] = true;
                ++found;
                break;
            }
        }
    };
    fill([](std::uint32_t speaker) { return speaker; });
    fill([](std::uint32_t speaker) { return Twin(speaker); });
    for (std::uint16_t slot = 0; slot < channels; ++slot) {
        if (filled[slot]) continue;
        const auto left = std::find(used.begin(), used.end(), false);
        sources[slot] = static_cast<std::uint16_t>(left - used.begin());
        *left = true;
    }
    if (matched) *matched = found;
    return sources;
}

TargetPcm::TargetPcm(const WaveFormat* from, const WaveFormat& to, bool& failed) : to_(to) {
    converter_ = std::make_unique<FormatConverter>(from, &to_, failed);
}

bool TargetPcm::Hand(const std::uint8_t* data, std::uint32_t length, const Take& take) {
    const std::uint32_t frameBytes = std::max<std::uint32_t>(to_.blockAlign, 1);
    if (!partial_.empty()) {
        const std::uint32_t wanted =
            std::min<std::uint32_t>(frameBytes - static_cast<std::uint32_t>(partial_.size()), length);
        partial_.insert(partial_.end(), data, data + wanted);
        data += wanted;
        length -= wanted;
        if (partial_.size() < frameBytes) return true;
        std::vector<std::uint8_t> frame;
        frame.swap(partial_);
        if (!take(frame.data(), 1)) return false;
    }
    const std::uint32_t frames = length / frameBytes;
    if (frames && !take(data, frames)) return false;
    partial_.assign(data + frames * frameBytes, data + length);
    return true;
}

bool TargetPcm::Convert(const std::uint8_t* data, std::uint32_t length, const Take& take) {
    std::uint32_t outLength = length;
    const auto converted = converter_->Convert(data, length, outLength);
    return Hand(converted ? converted.get() : data, outLength, take);
}

bool TargetPcm::Finish(const Take& take) {
    std::uint32_t length = 0;
    const auto tail = converter_->Finish(length);
    const bool ok = !tail || !length || Hand(tail.get(), length, take);
    partial_.clear();  // a partial frame at the very end holds no sample of every channel
    return ok;
}

}  // namespace kestrov
