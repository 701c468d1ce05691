/*
 * Resolves entry points from a library opened once, on the first lookup; a failed open is not
 * retried.
 */
#include "support/LazyLibrary.h"

#include <dlfcn.h>

#include "support/Library.h"

namespace kestrov {

void* LazyLibrary::Symbol(const char* name) {
    std::call_once(loaded_, [this] { handle_ = OpenLibrary(fileName_); });
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace kestrov
