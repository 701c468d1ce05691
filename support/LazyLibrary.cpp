#include "support/LazyLibrary.h"

#include <dlfcn.h>

namespace kestrov {

void* LazyLibrary::Symbol(const char* name) {
    std::call_once(loaded_, [this] { handle_ = dlopen(fileName_, RTLD_NOW | RTLD_LOCAL); });
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace kestrov
