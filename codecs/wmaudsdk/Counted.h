// The reference counting every object of the library's interfaces shares:
// created with one reference, deleted when the last is released. No other
// interface is handed out through QueryInterface.
#pragma once

#include <atomic>
#include <cstdint>

#include "codecs/wmaudsdk/wmaudsdk.h"

namespace kestrov::wma {

template <typename Self, typename Interface>
class Counted : public Interface {
public:
    Result QueryInterface(const InterfaceId&, void** object) override {
        if (object) *object = nullptr;
        return kNoInterface;
    }
    std::uint32_t AddRef() override { return ++references_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --references_;
        if (left == 0) delete static_cast<Self*>(this);
        return left;
    }

private:
    std::atomic<std::uint32_t> references_{1};
};

}  // namespace kestrov::wma
