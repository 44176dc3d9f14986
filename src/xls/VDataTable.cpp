/*
 * Keeps the items in insertion order in FItems and threads each onto a chain for its bucket
 * through FHeads and FNext, so a lookup compares only the items whose hash falls in the same one
 * of 16383 buckets. Items are only appended, so a returned position stays valid until Clear.
 */
#include "xls/VDataTable.h"

#include "xls/XLSError.h"

namespace orv::xls {

TVirtualDataTable::TVirtualDataTable() : FHeads(kBuckets, -1) {}

unsigned TVirtualDataTable::Bucket(const QByteArray& a) {
    // FNV-1a over the bytes.
    uint32_t h = 2166136261u;
    for (const char c : a) h = (h ^ uint8_t(c)) * 16777619u;
    return h % kBuckets;
}

int TVirtualDataTable::FindItem(const QByteArray& aItem) const {
    // found is overwritten on each match, so the whole chain is always walked; e.g. equal items
    // added at positions 2 and 9 give the chain 9, 2 and the result 2.
    int found = -1;
    // The chain runs from the newest item back, so the last match is the first added.
    for (int i = FHeads[Bucket(aItem)]; i >= 0; i = FNext[std::size_t(i)])
        if (FItems[std::size_t(i)] == aItem) found = i;
    return found;
}

int TVirtualDataTable::AddItemWithDuplicates(const QByteArray& aItem) {
    const unsigned b = Bucket(aItem);
    const int n = Count();
    FItems.push_back(aItem);
    // The new item links to the bucket's old head and becomes the head, keeping each chain
    // newest-first.
    FNext.push_back(FHeads[b]);
    FHeads[b] = n;
    return n;
}

int TVirtualDataTable::AddItem(const QByteArray& aItem) {
    const int at = FindItem(aItem);
    return at >= 0 ? at : AddItemWithDuplicates(aItem);
}

int TVirtualDataTable::ChangeItem(const QByteArray& aOldItem, const QByteArray& aItem) {
    if (aOldItem == aItem) {
        const int at = FindItem(aOldItem);
        if (at >= 0) return at;
    }
    return AddItem(aItem);
}

const QByteArray& TVirtualDataTable::GetItem(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return FItems[std::size_t(index)];
}

void TVirtualDataTable::Clear() {
    FItems.clear();
    FNext.clear();
    FHeads.assign(kBuckets, -1);
}

}  // namespace orv::xls
