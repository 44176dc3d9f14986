#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace orv {

// A growing array of plain values kept in chunks of fixed size: it grows without copying what
// it holds, and a reader walking it front to back can give back the chunks it has passed. For
// the cells of long sheets, which the table reader reads once, row after row.
template <class T, int kChunkBits = 16>
class ChunkedArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "ChunkedArray holds plain values only");

public:
    static constexpr size_t kChunk = size_t(1) << kChunkBits;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) { *this = other; }
    ChunkedArray(ChunkedArray&&) noexcept = default;
    ChunkedArray& operator=(ChunkedArray&&) noexcept = default;
    ChunkedArray& operator=(const ChunkedArray& other) {
        if (this == &other) return *this;
        clear();
        // Released chunks stay released in the copy.
        for (const auto& chunk : other.FChunks) {
            FChunks.emplace_back(chunk ? new T[kChunk] : nullptr);
            if (chunk) std::memcpy(FChunks.back().get(), chunk.get(), kChunk * sizeof(T));
        }
        FSize = other.FSize;
        FReleased = other.FReleased;
        return *this;
    }

    size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    T& operator[](size_t i) { return FChunks[i >> kChunkBits][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return FChunks[i >> kChunkBits][i & (kChunk - 1)]; }

    void push_back(const T& v) {
        if (FSize == FChunks.size() * kChunk) FChunks.emplace_back(new T[kChunk]);
        (*this)[FSize++] = v;
    }
    // Gives back the chunks that hold only positions below i; those are not read again.
    void releaseBefore(size_t i) {
        const size_t n = std::min(i >> kChunkBits, FChunks.size());
        for (; FReleased < n; ++FReleased) FChunks[FReleased].reset();
    }
    void clear() {
        FChunks.clear();
        FSize = FReleased = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> FChunks;
    size_t FSize = 0;
    size_t FReleased = 0;  // chunks given back, from the front
};

}  // namespace orv
