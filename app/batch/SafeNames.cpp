#include "app/batch/SafeNames.h"

#include <array>
#include <cctype>

namespace kestrov {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsReservedDeviceName(std::string_view base) {
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    std::string upper;
    for (const char c : base) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string_view name : kPlain)
        if (upper == name) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
        upper[3] <= '9';
}

}  // namespace

std::string CutAtCharacter(std::string_view text, std::size_t most) {
    if (text.size() <= most) return std::string(text);
    std::size_t end = most;
    // A byte after the cut that continues a character takes its start with it.
    while (end > 0 && IsContinuationByte(text[end])) --end;
    return std::string(text.substr(0, end));
}

std::string SafeComponent(std::string_view component, std::size_t most) {
    static constexpr std::string_view kRefused = ":*?\"<>|\\";
    std::string safe;
    safe.reserve(component.size());
    for (const char c : component) {
        if (IsControl(c)) continue;
        safe += kRefused.find(c) == std::string_view::npos ? c : '_';
    }
    safe = CutAtCharacter(safe, most);
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' ')) safe.pop_back();
    // The device names are reserved whatever follows the first dot, and with trailing spaces.
    std::size_t baseEnd = safe.find('.');
    if (baseEnd == std::string::npos) baseEnd = safe.size();
    std::size_t nameEnd = baseEnd;
    while (nameEnd > 0 && safe[nameEnd - 1] == ' ') --nameEnd;
    if (IsReservedDeviceName(std::string_view(safe).substr(0, nameEnd))) {
        // A name at its limit gives up its last letter instead.
        if (safe.size() < most) {
            safe.insert(nameEnd, "_");
        } else {
            safe[nameEnd - 1] = '_';
        }
    }
    return safe;
}

}  // namespace kestrov
