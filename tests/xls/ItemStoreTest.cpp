#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "xls/XLSItemStore.h"

namespace orv::xls {
namespace {

struct TItem {
    uint32_t K = 0;
    bool S = false;
    uint32_t Key() const { return K; }
    bool Stored() const { return S; }
};

// Stores, removes and finds as a collection does, and checks every answer against a map: keys
// first in ascending order (rows of cells as a workbook is read), then, from `orderedUpTo` on,
// in any order, with removals throughout.
void CheckAgainstMap(size_t orderedUpTo, uint32_t seed) {
    TItemStore<TItem> store;
    std::map<uint32_t, TItem*> model;
    std::mt19937 random(seed);
    uint32_t next = 0;
    for (size_t step = 0; step < 20000; ++step) {
        const bool ordered = step < orderedUpTo;
        if (!model.empty() && random() % 8 == 0) {
            auto it = model.begin();
            std::advance(it, random() % model.size());
            store.Remove(it->second);
            it->second->S = false;
            model.erase(it);
            continue;
        }
        // Cell keys: a row in the high half, a column below 256 in the low one.
        const uint32_t key =
            ordered ? (next += 1 + random() % 300) : (random() % 400) << 16 | random() % 256;
        if ((next & 0xFF00) != 0) next = (next & 0xFFFF0000u) + 0x10000;  // columns stay < 256
        if (model.count(key) != 0 || store.Find(key) != nullptr) {
            ASSERT_EQ(store.Find(key), model[key]) << step;
            continue;
        }
        TItem* item = store.TempSlot();
        *item = TItem{key, true};
        store.StoreTemp();
        model[key] = item;
        if (step % 997 == 0 || step + 1 == orderedUpTo) {
            for (const auto& [k, it] : model) ASSERT_EQ(store.Find(k), it) << step << " " << k;
            ASSERT_EQ(store.Count(), int(model.size())) << step;
        }
    }
    for (uint32_t row = 0; row < 420; ++row)
        for (uint32_t col = 0; col < 256; ++col) {  // column after column, as a reader asks
            const uint32_t key = row << 16 | col;
            const auto it = model.find(key);
            ASSERT_EQ(store.Find(key), it == model.end() ? nullptr : it->second) << key;
        }
    ASSERT_EQ(store.Count(), int(model.size()));
    std::vector<TItem*> order;
    store.ForEach([&](TItem* it) { order.push_back(it); });
    ASSERT_EQ(order.size(), model.size());
    for (int i = 0; i < store.Count(); ++i) ASSERT_EQ(store.ItemAt(i), order[size_t(i)]);
}

TEST(ItemStore, FindsWhatWasStoredInOrderOutOfOrderAndAfterRemovals) {
    for (size_t orderedUpTo : {size_t(0), size_t(1), size_t(5000), size_t(20000)})
        for (uint32_t seed : {1u, 2u}) CheckAgainstMap(orderedUpTo, seed);
}

// The last key removed and stored again, a lower column in the last row, or a lower row: each
// leaves the order, and every item is still found.
TEST(ItemStore, AKeyNotAboveTheLastLeavesTheOrder) {
    for (uint32_t again : {0x00020003u, 0x00020002u, 0x00010007u}) {
        TItemStore<TItem> store;
        std::vector<TItem*> items;
        for (uint32_t key : {0x00010005u, 0x00020001u, 0x00020003u}) {
            TItem* it = store.TempSlot();
            *it = TItem{key, true};
            store.StoreTemp();
            items.push_back(it);
        }
        if (again == 0x00020003u) {
            store.Remove(items[2]);
            items[2]->S = false;
            EXPECT_EQ(store.Find(again), nullptr);
        }
        TItem* it = store.TempSlot();
        *it = TItem{again, true};
        store.StoreTemp();
        EXPECT_EQ(store.Find(again), it) << again;
        EXPECT_EQ(store.Find(0x00010005u), items[0]) << again;
        EXPECT_EQ(store.Find(0x00020001u), items[1]) << again;
        EXPECT_EQ(store.Find(0x00020003u), again == 0x00020003u ? it : items[2]) << again;
        EXPECT_EQ(store.Find(0x00010006u), nullptr) << again;
    }
}

}  // namespace
}  // namespace orv::xls
