#include "support/STempFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <random>
#include <unistd.h>
#include <vector>

#include "support/Paths.h"

namespace kestrov {

namespace {

// Creates a new empty file under a random name; true when it was created.
// A name that already belongs to another file is drawn again a few times.
bool CreateRandomFile(const std::string& folder, const std::string& prefix, std::string& name) {
    constexpr int kDraws = 8;
    for (int draw = 0; draw < kDraws; ++draw) {
        name = folder + prefix + std::to_string(RandomBelow(9999)) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

std::string TemporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
    AppendSlash(folder);
    return folder;
}

STempFile::STempFile(const std::string& prefix) {
    const std::string folder = TemporaryFolder();

    std::string pattern = folder + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd >= 0) {
        close(fd);
        name_ = buffer.data();
        return;
    }

    if (CreateRandomFile(folder, prefix, name_)) return;
    // The temporary folder may be missing; a failure here keeps the name, and
    // the caller's own open of it fails there.
    CreateFolderPath(folder);
    CreateRandomFile(folder, prefix, name_);
}

STempFile::~STempFile() {
    if (!name_.empty()) unlink(name_.c_str());
}

unsigned RandomBelow(unsigned n) {
    static std::mutex mutex;
    static std::optional<std::mt19937> generator;
    if (n == 0) return 0;
    std::lock_guard lock(mutex);
    if (!generator) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
        generator.emplace(static_cast<std::mt19937::result_type>(ms.count()));
    }
    return std::uniform_int_distribution<unsigned>(0, n - 1)(*generator);
}

}  // namespace kestrov
