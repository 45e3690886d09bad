#pragma once
// One small RAII template for every kind of Windows handle, in the spirit of unique_any.
#include <windows.h>

#include <utility>

namespace win32 {

// Traits: `type`, `invalid()`, `isValid(h)`, `close(h)`.
template <typename Traits>
class Unique {
public:
    using type = typename Traits::type;

    Unique() noexcept = default;
    explicit Unique(type h) noexcept : h_(h) {}
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : h_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Unique() { reset(); }

    type get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return Traits::isValid(h_); }

    // Keeps GetLastError intact so a caller can read it after taking a failed handle.
    void reset(type h = Traits::invalid()) noexcept {
        if (Traits::isValid(h_)) {
            DWORD saved = GetLastError();
            Traits::close(h_);
            SetLastError(saved);
        }
        h_ = h;
    }
    type release() noexcept { return std::exchange(h_, Traits::invalid()); }
    // For out-parameters: closes the current handle first.
    type* put() noexcept {
        reset();
        return &h_;
    }

private:
    type h_ = Traits::invalid();
};

template <typename T, auto CloseFn>
struct NullTraits {
    using type = T;
    static type invalid() noexcept { return nullptr; }
    static bool isValid(type h) noexcept { return h != nullptr; }
    static void close(type h) noexcept { CloseFn(h); }
};

// Kernel handles: both NULL and INVALID_HANDLE_VALUE mean "no handle".
struct KernelHandleTraits {
    using type = HANDLE;
    static type invalid() noexcept { return nullptr; }
    static bool isValid(type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(type h) noexcept { ::CloseHandle(h); }
};

struct FindHandleTraits {
    using type = HANDLE;
    static type invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool isValid(type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(type h) noexcept { ::FindClose(h); }
};

inline void closeKey(HKEY k) noexcept { ::RegCloseKey(k); }
inline void freeLibrary(HMODULE m) noexcept { ::FreeLibrary(m); }
inline void localFree(HLOCAL p) noexcept { ::LocalFree(p); }
inline void globalFree(HGLOBAL p) noexcept { ::GlobalFree(p); }

using UniqueHandle = Unique<KernelHandleTraits>;
using UniqueFind = Unique<FindHandleTraits>;
using UniqueKey = Unique<NullTraits<HKEY, closeKey>>;
using UniqueModule = Unique<NullTraits<HMODULE, freeLibrary>>;
using UniqueLocal = Unique<NullTraits<HLOCAL, localFree>>;
// Memory some APIs hand over for the caller to free with GlobalFree (WinHTTP's proxy texts).
using UniqueGlobal = Unique<NullTraits<HGLOBAL, globalFree>>;

}  // namespace win32
