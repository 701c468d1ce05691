// A library the engine loads at run time, bound on first use: its entry
// points are looked up once and kept until the binding is destroyed. A
// library that cannot be loaded is looked for again on the next Bind (one
// installed while the program runs is found for the next file); one that
// loads but lacks an entry point stays refused for good.
//
// Each binding lists its entry points once, in a table of EntryPointRow.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>

#include "support/Library.h"

namespace kestrov {

// One entry point of a library: its name, whether the library must have it,
// and how its address lands in the record of entry points.
template <typename EntryPoints>
struct EntryPointRow {
    const char* name;
    bool required;
    void (*assign)(EntryPoints& entries, void* address);
};

// The assign of a row for the record's member Member.
template <typename EntryPoints, auto Member>
void AssignEntryPoint(EntryPoints& entries, void* address) {
    entries.*Member = reinterpret_cast<std::remove_reference_t<decltype(entries.*Member)>>(address);
}

// Fills the record from the rows, in their order; false at the first
// required entry point the library lacks. A missing optional one is null.
template <typename EntryPoints>
bool FindEntryPoints(const SLibrary& library, std::span<const EntryPointRow<EntryPoints>> rows, EntryPoints& entries) {
    for (const EntryPointRow<EntryPoints>& row : rows) {
        void* address = library.Symbol(row.name);
        if (address == nullptr && row.required) return false;
        row.assign(entries, address);
    }
    return true;
}

template <typename EntryPoints>
class LibraryBinding {
public:
    // Fills the record from the library; false when an entry point is missing.
    using EntryPointFinder = bool (*)(const SLibrary& library, EntryPoints& entries);

    // libraryFile: a bare name is looked for in the program's library folder
    // first, then on the loader's path; a path with a "/" is loaded as it is.
    LibraryBinding(std::string libraryFile, EntryPointFinder findAll)
        : libraryFile_(std::move(libraryFile)), findAll_(findAll) {}
    // Bound from the start to the given entry points, with no library (for
    // tests that watch the calls).
    explicit LibraryBinding(const EntryPoints& entries) : entries_(entries), state_(State::kBound) {}
    LibraryBinding(const LibraryBinding&) = delete;
    LibraryBinding& operator=(const LibraryBinding&) = delete;

    // The entry points, or null when the library is missing or incomplete.
    // Safe from any thread; the answer stays valid while the binding lives.
    const EntryPoints* Bind() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::kNotLoaded) {
            auto library = std::make_unique<SLibrary>(libraryFile_);
            if (!library->IsLoaded()) return nullptr;
            if (findAll_(*library, entries_)) {
                library_ = std::move(library);
                state_ = State::kBound;
            } else {
                entries_ = EntryPoints{};
                state_ = State::kIncomplete;  // the library closes here
            }
        }
        return state_ == State::kBound ? &entries_ : nullptr;
    }

private:
    enum class State { kNotLoaded, kBound, kIncomplete };

    std::mutex mutex_;
    const std::string libraryFile_;
    EntryPointFinder findAll_ = nullptr;
    std::unique_ptr<SLibrary> library_;
    EntryPoints entries_{};
    State state_ = State::kNotLoaded;
};

}  // namespace kestrov
