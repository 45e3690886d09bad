#pragma once
// Memory of the library: the process heap, no C++ runtime. A failed allocation raises the heap's own
// exception (STATUS_NO_MEMORY), which ends the process as an exhausted std::string would have.
#include <cstddef>
#include <new>
#include <utility>

namespace flashhost {

void* heapAllocate(size_t bytes);
void heapRelease(void* block);

template <typename T, typename... Args>
T* heapNew(Args&&... args) {
    return new (heapAllocate(sizeof(T))) T(std::forward<Args>(args)...);
}

template <typename T>
void heapDelete(T* object) {
    if (!object) return;
    object->~T();
    heapRelease(object);
}

// One object on the heap, owned alone.
template <typename T>
class Owned {
public:
    Owned() = default;
    explicit Owned(T* object) : object_(object) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : object_(other.release()) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Owned() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    T* release() { return std::exchange(object_, nullptr); }
    void reset(T* object = nullptr) { heapDelete(std::exchange(object_, object)); }

private:
    T* object_ = nullptr;
};

}  // namespace flashhost
