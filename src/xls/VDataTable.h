#pragma once
#include <QByteArray>
#include <vector>

namespace orv::xls {

// An ordered list of short byte strings in which a record is found by its bytes, through a
// hash table. A record keeps its position and bytes until the table is cleared.
class TVirtualDataTable {
public:
    TVirtualDataTable();

    // Position of the first item equal to aItem byte for byte; appended when there is none.
    int AddItem(const QByteArray& aItem);
    // Appends aItem even when an equal item exists; returns its position.
    int AddItemWithDuplicates(const QByteArray& aItem);
    // Position of the first equal item, or -1.
    int FindItem(const QByteArray& aItem) const;
    // FindItem(aOldItem) when the two are equal, otherwise AddItem(aItem).
    int ChangeItem(const QByteArray& aOldItem, const QByteArray& aItem);
    // The item at a position; std::out_of_range ("List index (n) out of bounds") outside.
    const QByteArray& GetItem(int index) const;
    int Count() const { return int(FItems.size()); }
    void Clear();

private:
    static constexpr int kBuckets = 16383;
    static unsigned Bucket(const QByteArray& a);

    std::vector<QByteArray> FItems;
    std::vector<int> FHeads;  // per bucket: the last item added to it, -1 when none
    std::vector<int> FNext;   // per item: the previous item of the same bucket, -1 at the end
};

}  // namespace orv::xls
