#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace orv {

// A growing array of plain values kept in one block from malloc and grown by realloc. A large
// block grows in place or is moved by remapping its pages, so growing neither copies the
// values nor holds the old and the new block at once, and the room not yet used takes no
// memory until it is written. For the big per-cell and per-text arrays of long books.
template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "PodVector holds plain values only");

public:
    PodVector() = default;
    ~PodVector() { std::free(FData); }
    PodVector(const PodVector& other) { *this = other; }
    PodVector(PodVector&& other) noexcept { swap(other); }
    PodVector& operator=(const PodVector& other) {
        if (this != &other) {
            clear();
            reserve(other.FSize);
            if (other.FSize != 0) std::memcpy(FData, other.FData, other.FSize * sizeof(T));
            FSize = other.FSize;
        }
        return *this;
    }
    PodVector& operator=(PodVector&& other) noexcept {
        PodVector(std::move(other)).swap(*this);
        return *this;
    }
    void swap(PodVector& other) noexcept {
        std::swap(FData, other.FData);
        std::swap(FSize, other.FSize);
        std::swap(FCapacity, other.FCapacity);
    }

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    T* data() { return FData; }
    const T* data() const { return FData; }
    T* begin() { return FData; }
    T* end() { return FData + FSize; }
    const T* begin() const { return FData; }
    const T* end() const { return FData + FSize; }
    T& operator[](size_t i) { return FData[i]; }
    const T& operator[](size_t i) const { return FData[i]; }
    T& back() { return FData[FSize - 1]; }
    const T& back() const { return FData[FSize - 1]; }

    void reserve(size_t n) {
        if (n > FCapacity) Reallocate(n);
    }
    void push_back(const T& v) {
        if (FSize == FCapacity) Grow();
        FData[FSize++] = v;
    }
    // Empties the array and gives its block back.
    void clear() {
        std::free(FData);
        FData = nullptr;
        FSize = FCapacity = 0;
    }

private:
    void Grow() { Reallocate(FCapacity < 16 ? 16 : FCapacity * 2); }
    void Reallocate(size_t n) {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = std::realloc(FData, n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        FData = static_cast<T*>(p);
        FCapacity = n;
    }

    T* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

}  // namespace orv
