#include "support/SystemError.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace kestrov {

std::string SystemErrorText(int error) {
    // The causes a user meets when writing files, in the words of a sentence;
    // any other as the C library names it.
    switch (error) {
    case 0: return {};
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on the device";
    case EROFS: return "read-only file system";
    case EFBIG: return "file too large";
    case EDQUOT: return "disk quota exceeded";
    case EIO: return "input/output error";
    default: break;
    }
    std::string text = std::strerror(error);
    if (text.empty()) return "error " + std::to_string(error);
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace kestrov
