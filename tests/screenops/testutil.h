// Helpers for the screen-operation tests: seeded random pictures, guarded pictures that show
// stray writes, and the choice of code paths to run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screenops/simdpath.h"

namespace screenops_test {

inline constexpr int Width = 320;
inline constexpr int Height = 200;
inline constexpr size_t Pixels = Width * Height;

// The path's entry when this build and processor run it, else null (the test skips).
template <class Fn>
Fn Runnable(const PathTable<Fn>& table, SimdPath path) {
    return SimdPathRuns(path) ? table[static_cast<int>(path)] : nullptr;
}

inline std::string PathName(const ::testing::TestParamInfo<SimdPath>& info) { return SimdPathName(info.param); }

inline std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t count) {
    std::vector<uint32_t> out(count);
    for (auto& p : out) p = static_cast<uint32_t>(rng());
    return out;
}

// Pixels whose bytes are all 1 ... 255, so that adding one to anything changes it.
inline std::vector<uint32_t> NonZeroPixels(std::mt19937& rng, size_t count) {
    std::vector<uint32_t> out(count);
    for (auto& p : out) {
        p = 0;
        for (int c = 0; c < 4; ++c) p |= (1 + rng() % 255) << (8 * c);
    }
    return out;
}

inline uint32_t Splat(uint32_t byte) { return byte * 0x01010101u; }

// A 320 x 200 picture with guard bands before and after it; any write outside the picture
// changes a guard.
class GuardedPicture {
public:
    static constexpr size_t Guard = 8192;
    static constexpr uint32_t Pattern = 0x5A3C1E0Fu;
    explicit GuardedPicture(const std::vector<uint32_t>& content) : storage_(Guard + Pixels + Guard, Pattern) {
        std::copy(content.begin(), content.end(), storage_.begin() + Guard);
    }
    uint32_t* pixels() { return storage_.data() + Guard; }
    std::vector<uint32_t> picture() const {
        return {storage_.begin() + Guard, storage_.begin() + Guard + Pixels};
    }
    // Index (relative to the picture) of the first changed guard word, or 0 when intact.
    long long FirstStrayWrite() const {
        for (size_t i = 0; i < storage_.size(); ++i) {
            if (i >= Guard && i < Guard + Pixels) continue;
            if (storage_[i] != Pattern) return static_cast<long long>(i) - static_cast<long long>(Guard);
        }
        return 0;
    }
    bool GuardsIntact() const { return FirstStrayWrite() == 0; }

private:
    std::vector<uint32_t> storage_;
};

}  // namespace screenops_test
