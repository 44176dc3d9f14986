#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace orv::xls {

// Storage of the items of one collection (cells, rows or columns): items live in fixed chunks,
// so their addresses never change. While items are stored in ascending key order, as a read
// workbook stores them (a cell's key holds its row in the high half, its column in the low
// one), they are found through the span of item numbers of each high half: a binary search
// among a row's cells, no table at all. The first item stored out of order switches the store
// to an open-addressing hash table of item numbers for good; a hash slot keeps the key beside
// the item number, so a probe does not touch the item. The slot right after the stored items
// holds the collection's temporary item, so storing it costs no copy and no allocation.
// Item needs: uint32_t Key() const, bool Stored() const (false for a removed item).
template <class Item>
class TItemStore {
public:
    // The stored item with this key, or null.
    Item* Find(uint32_t key) const {
        if (FOrdered) {
            // A read workbook asks for each new cell, past the last one, before storing it.
            if (key > FLastKey) return nullptr;
            // A reader asks for a row's cells left to right: the item after the one looked at
            // last is mostly the one asked for, or lies past it when that cell is empty (keys
            // are unique and ascending while ordered).
            if (FFound + 1 < FUsed) {
                Item* next = At(FFound + 1);
                const uint32_t nextKey = next->Key();
                if (nextKey == key) {
                    ++FFound;
                    return next->Stored() ? next : nullptr;
                }
                if (nextKey > key && At(FFound)->Key() < key) return nullptr;
            }
            const uint32_t high = key >> 16;
            if (high >= FSpans.size()) return nullptr;
            const TSpan span = FSpans[high];
            uint32_t lo = span.First, hi = span.First + span.Count;
            while (lo < hi) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (At(mid)->Key() < key)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // The item before the first one not below the key, in the order of all items.
            if (lo > 0) FFound = lo - 1;
            if (lo == span.First + span.Count) return nullptr;
            Item* it = At(lo);
            if (it->Key() == key) FFound = lo;
            // A removed item keeps its place in the span.
            return it->Key() == key && it->Stored() ? it : nullptr;
        }
        if (FSlots.empty()) return nullptr;
        for (uint32_t i = Home(key);; i = (i + 1) & FMask) {
            const uint64_t s = FSlots[i];
            if (s == 0) return nullptr;
            if (uint32_t(s >> 32) == key) return At(uint32_t(s) - 1);
        }
    }

    // Whether an item of this key, stored now, would keep the items in ascending key order:
    // then nothing stored has the key, and no lookup is needed to know it.
    bool Appends(uint32_t key) const { return FOrdered && (FUsed == 0 || key > FLastKey); }

    // The slot after the stored items, where the temporary item lives.
    Item* TempSlot() {
        if (FUsed == FChunks.size() * kChunk) FChunks.push_back(std::make_unique<Item[]>(kChunk));
        return At(FUsed);
    }
    bool IsTempSlot(const Item* it) const {
        return FUsed < FChunks.size() * kChunk && it == At(FUsed);
    }

    // Makes the item in the temporary slot a stored one, findable by its key.
    void StoreTemp() {
        const uint32_t n = FUsed++;
        FOrderValid = false;
        const uint32_t key = At(n)->Key();
        if (FOrdered && (n == 0 || key > FLastKey)) {
            FLastKey = key;
            const uint32_t high = key >> 16;
            if (high >= FSpans.size()) FSpans.resize(std::size_t(high) + 1);
            TSpan& span = FSpans[high];
            if (span.Count == 0) span.First = n;
            ++span.Count;
            return;
        }
        if (FOrdered) Unorder();
        Grow();
        Insert(n);
    }

    // Forgets a stored item: it is no longer found nor counted (its slot is not reused). The
    // caller marks it removed (Stored() false) right after.
    void Remove(const Item* item) {
        if (FOrdered) {
            if (!item->Stored()) return;
            ++FRemoved;
            FOrderValid = false;
            return;
        }
        const uint32_t key = item->Key();
        uint32_t i = Home(key);
        while (FSlots[i] != 0 && At(uint32_t(FSlots[i]) - 1) != item) i = (i + 1) & FMask;
        if (FSlots[i] == 0) return;
        // Backward-shift deletion keeps every probe chain unbroken.
        uint32_t j = i;
        for (;;) {
            j = (j + 1) & FMask;
            if (FSlots[j] == 0) break;
            const uint32_t h = Home(uint32_t(FSlots[j] >> 32));
            const bool between = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (between) continue;
            FSlots[i] = FSlots[j];
            i = j;
        }
        FSlots[i] = 0;
        ++FRemoved;
        FOrderValid = false;
    }

    int Count() const { return int(FUsed - FRemoved); }

    // The i-th stored item in the order of storing (0 <= i < Count()).
    Item* ItemAt(int i) const {
        if (FRemoved == 0) return At(uint32_t(i));
        if (!FOrderValid) {
            FOrder.clear();
            for (uint32_t k = 0; k < FUsed; ++k)
                if (At(k)->Stored()) FOrder.push_back(At(k));
            FOrderValid = true;
        }
        return FOrder[std::size_t(i)];
    }

    // Calls f for every stored item, in the order of storing.
    template <class F>
    void ForEach(F&& f) const {
        for (uint32_t k = 0; k < FUsed; ++k) {
            Item* it = At(k);
            if (it->Stored()) f(it);
        }
    }

private:
    static constexpr uint32_t kChunkBits = 12;
    static constexpr uint32_t kChunk = 1u << kChunkBits;

    Item* At(uint32_t n) const { return &FChunks[n >> kChunkBits][n & (kChunk - 1)]; }
    // The high half of a key (a cell's row) is scattered, the low half (its column) added, so
    // the cells of one row sit side by side and a row-by-row walk stays in the cache.
    uint32_t Home(uint32_t key) const {
        return ((((key >> 16) * 0x9E3779B1u) >> (32 - FBits)) + (key & 0xFFFF)) & FMask;
    }

    void Insert(uint32_t n) {
        const uint32_t key = At(n)->Key();
        uint32_t i = Home(key);
        while (FSlots[i] != 0) i = (i + 1) & FMask;
        FSlots[i] = uint64_t(key) << 32 | (n + 1);
    }

    // Leaves the order for the hash table: every stored item but the one being stored (the
    // last) goes into it.
    void Unorder() {
        FOrdered = false;
        std::vector<TSpan>().swap(FSpans);
        FBits = 10;
        while ((std::size_t(1) << FBits) * 3 < std::size_t(FUsed) * 4) ++FBits;
        FSlots.assign(std::size_t(1) << FBits, 0);
        FMask = (1u << FBits) - 1;
        for (uint32_t k = 0; k + 1 < FUsed; ++k)
            if (At(k)->Stored()) Insert(k);
    }

    // Keeps the table at most 3/4 full (items in removed slots are not rehashed).
    void Grow() {
        const std::size_t live = FUsed - FRemoved;
        if (!FSlots.empty() && live * 4 <= FSlots.size() * 3) return;
        FBits = FSlots.empty() ? 10 : FBits + 1;
        FSlots.assign(std::size_t(1) << FBits, 0);
        FMask = (1u << FBits) - 1;
        for (uint32_t k = 0; k + 1 < FUsed; ++k)
            if (At(k)->Stored()) Insert(k);
    }

    std::vector<std::unique_ptr<Item[]>> FChunks;
    // While FOrdered: for each high half of a key, the item numbers [First, First + Count) of
    // its items, in ascending key order; FLastKey is the key stored last.
    struct TSpan {
        uint32_t First = 0;
        uint32_t Count = 0;
    };
    bool FOrdered = true;
    uint32_t FLastKey = 0;
    std::vector<TSpan> FSpans;
    uint32_t FUsed = 0;            // slots taken by stored and removed items
    uint32_t FRemoved = 0;         // removed items among them
    std::vector<uint64_t> FSlots;  // key << 32 | item number + 1; 0 = empty
    uint32_t FBits = 0;
    uint32_t FMask = 0;
    mutable uint32_t FFound = 0;  // item number of the item looked at last, while ordered
    mutable std::vector<Item*> FOrder;
    mutable bool FOrderValid = false;
};

}  // namespace orv::xls
