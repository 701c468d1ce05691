// A home of its own for a test: settings, data and runtime folders in a fresh
// temporary folder, named by XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR while the object lives. The user's own folders are never
// touched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrov::test {

// Declare one before any code that reads these variables, and let it outlive the processes that
// use its folders. The environment belongs to the whole process, so two homes alive at once must
// end in reverse order of creation.
class ScratchHome {
public:
    ScratchHome() {
        const char* tmp = std::getenv("TMPDIR");
        // A relative or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so
        // afterwards the pattern is the real folder name.
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kestrov-app-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        for (const char* sub : {"config", "data", "runtime", "music"}) {
            std::filesystem::create_directories(root_ / sub);
        }
        // The XDG rules ask for a runtime folder that only its owner can enter, mode 0700.
        std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
        Set("XDG_CONFIG_HOME", (root_ / "config").string());
        Set("XDG_DATA_HOME", (root_ / "data").string());
        Set("XDG_RUNTIME_DIR", (root_ / "runtime").string());
    }
    ~ScratchHome() {
        // Newest first, because a name changed twice is saved twice. If DISPLAY is unset and then
        // set to ":97", undoing the second change unsets it and undoing the first brings back the
        // user's value.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would delete the folder and restore the environment a second time.
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::string Config() const { return (root_ / "config").string(); }
    std::string Data() const { return (root_ / "data").string(); }
    std::string Music() const { return (root_ / "music").string(); }
    std::string SettingsFile() const { return (root_ / "config" / "Ostrana" / "Kestrov 3.conf").string(); }

    // The settings file with exactly this INI text.
    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(root_ / "config" / "Ostrana");
        std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << text;
    }

    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // Copied before setenv, which may invalidate the pointer from getenv. nullopt records a
        // variable that did not exist, as distinct from an empty one.
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Unset(const std::string& name) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        unsetenv(name.c_str());
    }

private:
    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A file that is missing or cannot be opened reads as "", just like an empty one. Reading to the
// end of the stream, not by file size, also suits /proc entries, which report size 0.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kestrov::test
