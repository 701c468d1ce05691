// A new empty file in the temporary folder that deletes itself.
#pragma once

#include <string>

namespace kestrov {

class STempFile {
public:
    explicit STempFile(const std::string& prefix);
    ~STempFile();
    STempFile(const STempFile&) = delete;
    STempFile& operator=(const STempFile&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// The temporary folder, ending in "/": $TMPDIR, else /tmp/.
std::string TemporaryFolder();
// A pseudo-random integer 0..n-1 (0 when n is 0).
unsigned RandomBelow(unsigned n);

}  // namespace kestrov
