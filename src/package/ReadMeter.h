#pragma once
#include <algorithm>
#include <cstdint>

#include "common/Progress.h"

namespace orv::package {

// Tells a package read's progress as the share of the bytes of its large parts taken in so far,
// each part weighed by its inflated size. The share told only rises: a part parsed a second
// time (the full parser after the fast one) counts once.
class TReadMeter {
public:
    explicit TReadMeter(const ReadProgress& progress) : FProgress(progress) {}

    // A part of `bytes` will be parsed.
    void Expect(int64_t bytes) { FTotal += std::max<int64_t>(bytes, 0); }
    // `taken` bytes of the part being parsed are in.
    void Tell(int64_t taken) {
        if (FTotal > 0) Report(double(FDone + taken) / double(FTotal));
    }
    // The part being parsed, of `bytes`, is in.
    void PartDone(int64_t bytes) {
        FDone += std::max<int64_t>(bytes, 0);
        Tell(0);
    }
    // The read is over.
    void Finish() { Report(1.0); }

private:
    void Report(double share) {
        share = std::min(share, 1.0);
        if (!FProgress || share <= FShown) return;
        FShown = share;
        FProgress(share);
    }

    const ReadProgress& FProgress;
    int64_t FTotal = 0;
    int64_t FDone = 0;
    double FShown = 0;
};

}  // namespace orv::package
