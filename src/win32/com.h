#pragma once
// RAII for COM: an interface pointer released once, and a BSTR freed once, on every way out.
#include <windows.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "win32/handle.h"
#include "win32/wide.h"

namespace win32 {

template <typename T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~ComPtr() { reset(); }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    void reset() noexcept {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // For CoCreateInstance and QueryInterface out-parameters.
    void** putVoid() noexcept {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    T** put() noexcept {
        reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

inline void freeBstr(BSTR b) noexcept { ::SysFreeString(b); }
using UniqueBstr = Unique<NullTraits<BSTR, freeBstr>>;

// The empty text gives a null BSTR, which COM treats as the empty string.
inline UniqueBstr toBstr(std::string_view utf8) {
    if (utf8.empty()) return UniqueBstr();
    std::wstring wide = widen(utf8);
    UniqueBstr b(::SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
    if (!b) throw std::bad_alloc();
    return b;
}

// Reads the counted length, so embedded NULs survive; null gives the empty text.
inline std::string fromBstr(BSTR b) {
    if (!b) return std::string();
    return narrow(std::wstring_view(b, ::SysStringLen(b)));
}

}  // namespace win32
