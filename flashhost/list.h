#pragma once
// A growable array on the process heap: the few things the library keeps in order (script steps,
// windows, the movie's functions).
#include <cstddef>
#include <new>
#include <utility>

#include "heap.h"

namespace flashhost {

template <typename T>
class List {
public:
    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    List(List&& other) noexcept
        : items_(std::exchange(other.items_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    List& operator=(List&& other) noexcept {
        if (this != &other) {
            clear();
            heapRelease(items_);
            items_ = std::exchange(other.items_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~List() {
        clear();
        heapRelease(items_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }
    T& operator[](size_t i) { return items_[i]; }
    const T& operator[](size_t i) const { return items_[i]; }
    T& back() { return items_[size_ - 1]; }

    T& push(T&& item) {
        reserve(size_ + 1);
        return *new (items_ + size_++) T(std::move(item));
    }
    // Grows with value-initialised items, or drops items from the end.
    void resize(size_t count) {
        reserve(count);
        while (size_ < count)
            new (items_ + size_++) T();
        while (size_ > count)
            items_[--size_].~T();
    }
    // Removes one item; the last one takes its place (the order is not kept).
    void removeUnordered(size_t i) {
        if (i + 1 != size_) items_[i] = std::move(items_[size_ - 1]);
        items_[--size_].~T();
    }
    void clear() {
        while (size_ > 0)
            items_[--size_].~T();
    }

private:
    void reserve(size_t count) {
        if (count <= capacity_) return;
        size_t capacity = capacity_ ? capacity_ * 2 : 8;
        if (capacity < count) capacity = count;
        T* items = static_cast<T*>(heapAllocate(capacity * sizeof(T)));
        for (size_t i = 0; i < size_; ++i) {
            new (items + i) T(std::move(items_[i]));
            items_[i].~T();
        }
        heapRelease(items_);
        items_ = items;
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace flashhost
