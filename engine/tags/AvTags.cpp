/*
 * Gathers a file's tags through FFmpeg into one list, container entries first, so a caller that
 * keeps the first value of a repeated name prefers the container's.
 */
#include "engine/tags/AvTags.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrov {

namespace {

void Take(const AVDictionary* dictionary, std::vector<std::pair<std::string, std::string>>& tags) {
    const AVDictionaryEntry* entry = nullptr;
    // Each call resumes after the entry passed in; a null there would return the first match for
    // ever.
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
        if (entry->key && entry->value) tags.emplace_back(entry->key, entry->value);
}

}  // namespace

bool ReadAvTags(const std::string& path, std::vector<std::pair<std::string, std::string>>& tags) {
    tags.clear();
    AVFormatContext* format = nullptr;
    // A failed open leaves no context behind, so this return needs no close.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    Take(format->metadata, tags);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
        Take(format->streams[i]->metadata, tags);
        break;
    }
    avformat_close_input(&format);
    return true;
}

}  // namespace kestrov
