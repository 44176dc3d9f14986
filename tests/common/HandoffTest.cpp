#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/Handoff.h"

using namespace orv;

// Items arrive in order however far the producer runs ahead; closing ends the consumer's
// loop after the last one, and items handed back are filled again.
TEST(Handoff, HandsItemsOverInOrderAndEndsWhenClosed) {
    THandoff<std::vector<int>> pipe(2);
    std::thread producer([&] {
        for (int i = 0; i < 1000; ++i) {
            std::vector<int> item = pipe.Reuse();
            item.assign(3, i);
            ASSERT_TRUE(pipe.Put(std::move(item)));
        }
        pipe.Close();
    });
    std::vector<int> item;
    int next = 0;
    while (pipe.Take(item)) {
        ASSERT_EQ(item, std::vector<int>(3, next)) << next;
        ++next;
        pipe.Recycle(std::move(item));
    }
    producer.join();
    EXPECT_EQ(next, 1000);
}

// A consumer that stops releases a producer waiting for room, and later Puts fail too.
TEST(Handoff, CancelReleasesAWaitingProducer) {
    THandoff<int> pipe(1);
    int refused = 0;
    std::thread producer([&] {
        for (int i = 0; i < 5; ++i)
            if (!pipe.Put(i)) ++refused;
    });
    int first = -1;
    ASSERT_TRUE(pipe.Take(first));
    EXPECT_EQ(first, 0);
    pipe.Cancel();
    producer.join();
    EXPECT_GE(refused, 3);  // at most one more item found room before the cancel
}
