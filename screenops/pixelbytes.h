// Per-byte arithmetic on 32-bit pixels for the scalar paths: all four bytes alike, no carries.
#pragma once

#include <cstdint>

// Per byte min(255, d + s).
inline uint32_t AddBytesSaturating(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((d >> shift) & 255) + ((s >> shift) & 255);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

// Per byte max(0, d - s).
inline uint32_t SubBytesSaturating(uint32_t d, uint32_t s) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (d >> shift) & 255, b = (s >> shift) & 255;
        out |= (a > b ? a - b : 0) << shift;
    }
    return out;
}
