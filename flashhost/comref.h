#pragma once
// RAII for the COM objects and texts the container holds: an interface pointer released once, a BSTR
// freed once. No C++ runtime behind either (win32/com.h comes with standard-library text conversions that
// this library cannot link).
#include <windows.h>
#include <oleauto.h>

#include <utility>

namespace flashhost {

template <typename T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    T** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    // Holds `p` with a reference of its own.
    void share(T* p) {
        if (p) p->AddRef();
        reset();
        p_ = p;
    }

    // Asks `from` for this interface; empty when it has none.
    template <typename From>
    static ComRef query(From* from, REFIID iid) {
        ComRef out;
        if (from && FAILED(from->QueryInterface(iid, out.putVoid()))) out.p_ = nullptr;
        return out;
    }

private:
    T* p_ = nullptr;
};

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(BSTR b) : b_(b) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}
    ~Bstr() { SysFreeString(b_); }

    BSTR get() const { return b_; }
    BSTR* put() {
        SysFreeString(std::exchange(b_, nullptr));
        return &b_;
    }
    UINT size() const { return SysStringLen(b_); }

private:
    BSTR b_ = nullptr;
};

// A VARIANT cleared at the end of its scope.
class Variant {
public:
    Variant() { VariantInit(&v_); }
    ~Variant() { VariantClear(&v_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* get() { return &v_; }
    const VARIANT& operator*() const { return v_; }

private:
    VARIANT v_;
};

}  // namespace flashhost
