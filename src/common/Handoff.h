#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace orv {

// Hands items (blocks of bytes, batches of callbacks) from one thread to another, in order. At
// most `capacity` wait: the producer waits while the consumer is behind, the consumer while
// nothing is ready. The consumer hands items back for the producer to fill again, so buffers
// are not made anew, and it may cancel: the producer's waiting and later Puts then fail.
template <class T>
class THandoff {
public:
    explicit THandoff(size_t capacity) : FCapacity(capacity) {}

    // Producer: waits for room; false, the item dropped, once the consumer has cancelled.
    bool Put(T item) {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return FCancelled || FReady.size() < FCapacity; });
        if (FCancelled) return false;
        FReady.push_back(std::move(item));
        FChanged.notify_all();
        return true;
    }
    // Producer: no item follows. What it wrote before is seen by the consumer after its last
    // Take.
    void Close() {
        std::lock_guard<std::mutex> lock(FMutex);
        FClosed = true;
        FChanged.notify_all();
    }
    // Producer: an item handed back, or a new one when there is none.
    T Reuse() {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FSpare.empty()) return T();
        T item = std::move(FSpare.back());
        FSpare.pop_back();
        return item;
    }

    // Consumer: waits for the next item; false once the producer has closed and all are taken.
    bool Take(T& item) {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [&] { return FClosed || !FReady.empty(); });
        if (FReady.empty()) return false;
        item = std::move(FReady.front());
        FReady.pop_front();
        FChanged.notify_all();
        return true;
    }
    // Consumer: an item it is done with, for the producer to fill again.
    void Recycle(T item) {
        std::lock_guard<std::mutex> lock(FMutex);
        FSpare.push_back(std::move(item));
    }
    // Consumer: stops the producer.
    void Cancel() {
        std::lock_guard<std::mutex> lock(FMutex);
        FCancelled = true;
        FChanged.notify_all();
    }

private:
    const size_t FCapacity;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<T> FReady;
    std::vector<T> FSpare;
    bool FClosed = false;
    bool FCancelled = false;
};

}  // namespace orv
