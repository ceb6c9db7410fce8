// Grid texture mapping: per 8 x 8 block, texture coordinates and shades interpolated from the
// block's corners in 16-bit 8.8 fixed point that wraps. A scalar path that follows the definition
// block by block, and SSE2/AVX2 paths that first build the texel indices of a whole row of blocks.
#include "screenops/grid.h"

#include "screenops/pixelbytes.h"

#if RU99_X86
#include <immintrin.h>
#endif

namespace {

constexpr int BlockColumns = GridColumns - 1;  // 40 blocks across
constexpr int BlockRows = GridRows - 1;        // 25 blocks down
constexpr int Stride = 320;                    // destination pixels per row

enum class Mode { Flat, Shade, Add };

// The 8.8 part of a 16.16 value: arithmetic shift by 8, low 16 bits (wraps every 256 texels).
uint16_t To88(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value >> 8)); }
// One eighth of a vertical edge, on the 32-bit 16.16 values (wrapping difference, arithmetic shift).
int32_t EdgeStep(int32_t top, int32_t bottom) {
    return static_cast<int32_t>(static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top)) >> 3;
}
// One eighth of a 16-bit wrapping difference, arithmetic shift.
uint16_t Step16(uint16_t from, uint16_t to) {
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<uint16_t>(to - from)) >> 3);
}
// Shade byte c of a grid point as an 8.8 lane.
uint16_t ShadeLane(uint32_t shade, int c) { return static_cast<uint16_t>(((shade >> (8 * c)) & 255) << 8); }

// The reference: every block, row and pixel exactly as the rules state them.
template <Mode mode>
void GridScalar(const TextureGrid& g, const uint32_t* texture, uint32_t* destination) {
    for (int by = 0; by < BlockRows; ++by) {
        for (int bx = 0; bx < BlockColumns; ++bx) {
            const int tl = by * GridColumns + bx, tr = tl + 1, bl = tl + GridColumns, br = bl + 1;
            uint16_t leftU = To88(g.u[tl]), rightU = To88(g.u[tr]);
            uint16_t leftV = To88(g.v[tl]), rightV = To88(g.v[tr]);
            const uint16_t downLU = To88(EdgeStep(g.u[tl], g.u[bl])), downRU = To88(EdgeStep(g.u[tr], g.u[br]));
            const uint16_t downLV = To88(EdgeStep(g.v[tl], g.v[bl])), downRV = To88(EdgeStep(g.v[tr], g.v[br]));
            uint16_t leftS[4] = {}, rightS[4] = {}, downLS[4] = {}, downRS[4] = {};
            if constexpr (mode != Mode::Flat) {
                for (int c = 0; c < 4; ++c) {
                    leftS[c] = ShadeLane(g.shade[tl], c);
                    rightS[c] = ShadeLane(g.shade[tr], c);
                    downLS[c] = Step16(leftS[c], ShadeLane(g.shade[bl], c));
                    downRS[c] = Step16(rightS[c], ShadeLane(g.shade[br], c));
                }
            }
            for (int j = 0; j < 8; ++j) {
                uint32_t* row = destination + (8 * by + j) * Stride + 8 * bx;
                const uint16_t stepU = Step16(leftU, rightU), stepV = Step16(leftV, rightV);
                uint16_t u = leftU, v = leftV, s[4], stepS[4];
                for (int c = 0; c < 4; ++c) {
                    s[c] = leftS[c];
                    stepS[c] = Step16(leftS[c], rightS[c]);
                }
                for (int k = 0; k < 8; ++k) {
                    const uint32_t texel = texture[(v >> 8) * 256 + (u >> 8)];
                    if constexpr (mode == Mode::Flat) {
                        row[k] = texel;
                    } else {
                        uint32_t shade = 0;
                        for (int c = 0; c < 4; ++c) shade |= uint32_t{static_cast<uint16_t>(s[c] >> 8)} << (8 * c);
                        const uint32_t shaded = SubBytesSaturating(texel, shade);
                        row[k] = mode == Mode::Add ? AddBytesSaturating(row[k], shaded) : shaded;
                    }
                    u = static_cast<uint16_t>(u + stepU);
                    v = static_cast<uint16_t>(v + stepV);
                    for (int c = 0; c < 4; ++c) s[c] = static_cast<uint16_t>(s[c] + stepS[c]);
                }
                leftU = static_cast<uint16_t>(leftU + downLU);
                rightU = static_cast<uint16_t>(rightU + downRU);
                leftV = static_cast<uint16_t>(leftV + downLV);
                rightV = static_cast<uint16_t>(rightV + downRV);
                for (int c = 0; c < 4; ++c) {
                    leftS[c] = static_cast<uint16_t>(leftS[c] + downLS[c]);
                    rightS[c] = static_cast<uint16_t>(rightS[c] + downRS[c]);
                }
            }
        }
    }
}

#if RU99_X86

// For one row of blocks: at each of its 8 pixel rows j and each block bx, the shade lanes at the
// block's left edge and their step per pixel (four 8.8 lanes in 64 bits). The left edge of block
// bx + 1 is the right edge of block bx, so the edges are made once per grid column.
struct ShadeTable {
    alignas(32) uint64_t left[8][BlockColumns];
    alignas(32) uint64_t step[8][BlockColumns];
};

// Two grid points' shade bytes as 8.8 lanes (byte << 8).
RU99_TARGET_SSE2 inline __m128i ShadeLanes(const uint32_t* points) {
    return _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(points)));
}

// Two blocks at a time; left and right edges are kept in registers and stepped down the rows.
RU99_TARGET_SSE2 void BuildShadeTable(const TextureGrid& g, int by, ShadeTable& table) {
    const uint32_t* top = g.shade + by * GridColumns;
    const uint32_t* bottom = top + GridColumns;
    for (int bx = 0; bx < BlockColumns; bx += 2) {
        __m128i left = ShadeLanes(top + bx), right = ShadeLanes(top + bx + 1);
        const __m128i downL = _mm_srai_epi16(_mm_sub_epi16(ShadeLanes(bottom + bx), left), 3);
        const __m128i downR = _mm_srai_epi16(_mm_sub_epi16(ShadeLanes(bottom + bx + 1), right), 3);
        for (int j = 0; j < 8; ++j) {
            _mm_store_si128(reinterpret_cast<__m128i*>(&table.left[j][bx]), left);
            _mm_store_si128(reinterpret_cast<__m128i*>(&table.step[j][bx]), _mm_srai_epi16(_mm_sub_epi16(right, left), 3));
            left = _mm_add_epi16(left, downL);
            right = _mm_add_epi16(right, downR);
        }
    }
}

// Shade bytes of pixels k = 0 ... 7 from the left lanes and the step: the high byte of
// left + k * step, in pixel order, as two vectors of four pixels.
RU99_TARGET_SSE2 inline void ShadeBytesSse2(uint64_t left, uint64_t step, __m128i& first, __m128i& second) {
    const __m128i l = _mm_set1_epi64x(static_cast<long long>(left));
    const __m128i s = _mm_set1_epi64x(static_cast<long long>(step));
    const __m128i s2 = _mm_slli_epi16(s, 1);
    const __m128i p01 = _mm_add_epi16(l, _mm_unpackhi_epi64(_mm_setzero_si128(), s));  // k = 0, 1
    const __m128i p23 = _mm_add_epi16(p01, s2);
    const __m128i p45 = _mm_add_epi16(p23, s2);
    const __m128i p67 = _mm_add_epi16(p45, s2);
    first = _mm_packus_epi16(_mm_srli_epi16(p01, 8), _mm_srli_epi16(p23, 8));
    second = _mm_packus_epi16(_mm_srli_epi16(p45, 8), _mm_srli_epi16(p67, 8));
}

// Texels of one row of blocks into out (8 rows of 320): the edge values of every grid column
// at the 8 pixel rows sit in the 8 lanes of one vector, so each block's pixel column k is one
// vector of texel indices (v & FF00h) | (u >> 8).
RU99_TARGET_SSE2 void FetchBlockRowSse2(const TextureGrid& g, int by, const uint32_t* texture, uint32_t* out) {
    const int32_t* u0 = g.u + by * GridColumns;
    const int32_t* v0 = g.v + by * GridColumns;
    const __m128i rows = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    __m128i edgeU[GridColumns], edgeV[GridColumns];
    for (int c = 0; c < GridColumns; ++c) {
        const int32_t u = u0[c], ub = u0[c + GridColumns], v = v0[c], vb = v0[c + GridColumns];
        edgeU[c] = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(To88(u))),
                                 _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(To88(EdgeStep(u, ub)))), rows));
        edgeV[c] = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(To88(v))),
                                 _mm_mullo_epi16(_mm_set1_epi16(static_cast<short>(To88(EdgeStep(v, vb)))), rows));
    }
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    alignas(16) uint16_t index[8][8];  // [k][j]
    for (int bx = 0; bx < BlockColumns; ++bx) {
        __m128i u = edgeU[bx], v = edgeV[bx];
        const __m128i stepU = _mm_srai_epi16(_mm_sub_epi16(edgeU[bx + 1], u), 3);
        const __m128i stepV = _mm_srai_epi16(_mm_sub_epi16(edgeV[bx + 1], v), 3);
        for (int k = 0; k < 8; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(index[k]), _mm_or_si128(_mm_and_si128(v, high), _mm_srli_epi16(u, 8)));
            u = _mm_add_epi16(u, stepU);
            v = _mm_add_epi16(v, stepV);
        }
        uint32_t* block = out + 8 * bx;
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j)
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k) block[j * Stride + k] = texture[index[k][j]];
    }
}

template <Mode mode>
RU99_TARGET_SSE2 void GridSse2(const TextureGrid& g, const uint32_t* texture, uint32_t* destination) {
    alignas(16) uint32_t texels[8 * Stride];
    ShadeTable shades;
    for (int by = 0; by < BlockRows; ++by) {
        uint32_t* rows = destination + 8 * by * Stride;
        if constexpr (mode == Mode::Flat) {
            FetchBlockRowSse2(g, by, texture, rows);
            continue;
        }
        FetchBlockRowSse2(g, by, texture, texels);
        BuildShadeTable(g, by, shades);
        for (int j = 0; j < 8; ++j) {
            for (int bx = 0; bx < BlockColumns; ++bx) {
                __m128i shade0, shade1;
                ShadeBytesSse2(shades.left[j][bx], shades.step[j][bx], shade0, shade1);
                const __m128i* t = reinterpret_cast<const __m128i*>(texels + j * Stride + 8 * bx);
                __m128i* d = reinterpret_cast<__m128i*>(rows + j * Stride + 8 * bx);
                __m128i out0 = _mm_subs_epu8(_mm_load_si128(t), shade0);
                __m128i out1 = _mm_subs_epu8(_mm_load_si128(t + 1), shade1);
                if constexpr (mode == Mode::Add) {
                    out0 = _mm_adds_epu8(out0, _mm_loadu_si128(d));
                    out1 = _mm_adds_epu8(out1, _mm_loadu_si128(d + 1));
                }
                _mm_storeu_si128(d, out0);
                _mm_storeu_si128(d + 1, out1);
            }
        }
    }
}

// (v >> 8 low 16 bits) << 16 | (u >> 8 low 16 bits) for eight points.
RU99_TARGET_AVX2 inline __m256i Pack88(__m256i u, __m256i v) {
    return _mm256_blend_epi16(_mm256_srli_epi32(_mm256_slli_epi32(u, 8), 16), _mm256_slli_epi32(v, 8), 0xAA);
}

RU99_TARGET_AVX2 inline __m256i Load8(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One eighth of the vertical edge, on the 32-bit 16.16 values.
RU99_TARGET_AVX2 inline __m256i Down8(__m256i top, __m256i bottom) {
    return _mm256_srai_epi32(_mm256_sub_epi32(bottom, top), 3);
}

// The grid kernels also use BEXTR (BMI1), which comes with AVX2; SimdPathRuns checks both.
#define RU99_TARGET_AVX2_BMI __attribute__((target("avx2,bmi")))
#define RU99_INLINE_AVX2_BMI __attribute__((always_inline, target("avx2,bmi"))) inline

// Texel indices of one row of blocks, 16 bits each. Blocks go in pairs A = 2p, B = 2p + 1, and
// indices[j][kk][p] holds, from the low bits up, the indices of A and B at pixel k = 2 kk and
// then at k = 2 kk + 1 of pixel row j, so one 64-bit read serves four pixels.
struct IndexPlanes {
    alignas(32) uint64_t indices[8][4][BlockColumns / 2];
};

// Eight blocks per vector: (v << 16) | u in two 16-bit lanes, so one 16-bit add steps both
// coordinates to the next pixel and one byte shuffle picks the index (v & FF00h) | (u >> 8) out
// of the high bytes; an unpack interleaves pixels k and k + 1 by block pair.
RU99_TARGET_AVX2_BMI void BuildIndexPlanes(const TextureGrid& g, int by, IndexPlanes& planes) {
    const int32_t* u0 = g.u + by * GridColumns;
    const int32_t* v0 = g.v + by * GridColumns;
    const __m256i pickIndex = _mm256_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1,
                                               1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int bx = 0; bx < BlockColumns; bx += 8) {
        const __m256i u = Load8(u0 + bx), ur = Load8(u0 + bx + 1), v = Load8(v0 + bx), vr = Load8(v0 + bx + 1);
        const __m256i ub = Load8(u0 + GridColumns + bx), ubr = Load8(u0 + GridColumns + bx + 1);
        const __m256i vb = Load8(v0 + GridColumns + bx), vbr = Load8(v0 + GridColumns + bx + 1);
        __m256i left = Pack88(u, v), right = Pack88(ur, vr);
        const __m256i downL = Pack88(Down8(u, ub), Down8(v, vb)), downR = Pack88(Down8(ur, ubr), Down8(vr, vbr));
        for (int j = 0; j < 8; ++j) {
            const __m256i step = _mm256_srai_epi16(_mm256_sub_epi16(right, left), 3);
            __m256i uv = left;
#pragma GCC unroll 4
            for (int kk = 0; kk < 4; ++kk) {
                const __m256i even = _mm256_shuffle_epi8(uv, pickIndex);
                uv = _mm256_add_epi16(uv, step);
                const __m256i odd = _mm256_shuffle_epi8(uv, pickIndex);
                uv = _mm256_add_epi16(uv, step);
                _mm256_store_si256(reinterpret_cast<__m256i*>(&planes.indices[j][kk][bx / 2]),
                                   _mm256_unpacklo_epi32(even, odd));
            }
            left = _mm256_add_epi16(left, downL);
            right = _mm256_add_epi16(right, downR);
        }
    }
}

// The four texels named by one 64-bit entry of the index planes.
RU99_INLINE_AVX2_BMI int EvenA(const uint32_t* texture, uint64_t q) { return static_cast<int>(texture[q & 0xFFFF]); }
RU99_INLINE_AVX2_BMI int EvenB(const uint32_t* texture, uint64_t q) {
    return static_cast<int>(texture[_bextr_u64(q, 16, 16)]);
}
RU99_INLINE_AVX2_BMI int OddA(const uint32_t* texture, uint64_t q) {
    return static_cast<int>(texture[_bextr_u64(q, 32, 16)]);
}
RU99_INLINE_AVX2_BMI int OddB(const uint32_t* texture, uint64_t q) { return static_cast<int>(texture[q >> 48]); }

// The texels of one block pair at one pixel row, loaded one by one into vectors (on this kind
// of processor faster than a gather): a0 = A0..A3, a1 = A4..A7, b0 = B0..B3, b1 = B4..B7.
struct PairTexels {
    __m128i a0, a1, b0, b1;
};

RU99_INLINE_AVX2_BMI PairTexels FetchBlockPair(const uint32_t* texture, const uint64_t (*row)[BlockColumns / 2],
                                               int p) {
    const uint64_t q0 = row[0][p], q1 = row[1][p], q2 = row[2][p], q3 = row[3][p];
    const uint32_t* t = texture;
    PairTexels out;
    out.a0 = _mm_cvtsi32_si128(EvenA(t, q0));
    out.b0 = _mm_cvtsi32_si128(EvenB(t, q0));
    out.a1 = _mm_cvtsi32_si128(EvenA(t, q2));
    out.b1 = _mm_cvtsi32_si128(EvenB(t, q2));
    out.a0 = _mm_insert_epi32(out.a0, OddA(t, q0), 1);
    out.b0 = _mm_insert_epi32(out.b0, OddB(t, q0), 1);
    out.a1 = _mm_insert_epi32(out.a1, OddA(t, q2), 1);
    out.b1 = _mm_insert_epi32(out.b1, OddB(t, q2), 1);
    out.a0 = _mm_insert_epi32(out.a0, EvenA(t, q1), 2);
    out.b0 = _mm_insert_epi32(out.b0, EvenB(t, q1), 2);
    out.a1 = _mm_insert_epi32(out.a1, EvenA(t, q3), 2);
    out.b1 = _mm_insert_epi32(out.b1, EvenB(t, q3), 2);
    out.a0 = _mm_insert_epi32(out.a0, OddA(t, q1), 3);
    out.b0 = _mm_insert_epi32(out.b0, OddB(t, q1), 3);
    out.a1 = _mm_insert_epi32(out.a1, OddA(t, q3), 3);
    out.b1 = _mm_insert_epi32(out.b1, OddB(t, q3), 3);
    return out;
}

// Shade lanes (byte << 8) of grid points p and p + 1 as [p, p | p + 1, p + 1], four lanes each.
RU99_TARGET_AVX2 inline __m256i ShadePairLanes(const uint32_t* points) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(points));
    return _mm256_permute4x64_epi64(_mm256_slli_epi16(_mm256_cvtepu8_epi16(bytes), 8), 0x50);
}

RU99_TARGET_AVX2 inline __m256i Join(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Two blocks side by side, down their 8 pixel rows. The shade edges of both blocks are stepped
// in one vector ([A | B] per 128-bit lane), the texels are joined in the same lane order, and a
// cross-lane permute puts each block's 8 pixels together for the store.
template <Mode mode>
RU99_TARGET_AVX2_BMI void GridAvx2(const TextureGrid& g, const uint32_t* texture, uint32_t* destination) {
    IndexPlanes planes;
    for (int by = 0; by < BlockRows; ++by) {
        BuildIndexPlanes(g, by, planes);
        const uint32_t* top = g.shade + by * GridColumns;
        for (int bx = 0; bx < BlockColumns; bx += 2) {
            uint32_t* block = destination + 8 * by * Stride + 8 * bx;
            if constexpr (mode == Mode::Flat) {
#pragma GCC unroll 8
                for (int j = 0; j < 8; ++j) {
                    const PairTexels t = FetchBlockPair(texture, planes.indices[j], bx / 2);
                    __m256i* d = reinterpret_cast<__m256i*>(block + j * Stride);
                    _mm256_storeu_si256(d, Join(t.a0, t.a1));
                    _mm256_storeu_si256(d + 1, Join(t.b0, t.b1));
                }
                continue;
            }
            // Left edge and right minus left, both stepped down the rows (16-bit wrapping).
            __m256i left = ShadePairLanes(top + bx);
            const __m256i right = ShadePairLanes(top + bx + 1);
            const __m256i downL = _mm256_srai_epi16(_mm256_sub_epi16(ShadePairLanes(top + GridColumns + bx), left), 3);
            const __m256i downR =
                _mm256_srai_epi16(_mm256_sub_epi16(ShadePairLanes(top + GridColumns + bx + 1), right), 3);
            __m256i width = _mm256_sub_epi16(right, left);
            const __m256i downWidth = _mm256_sub_epi16(downR, downL);
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) {
                const PairTexels t = FetchBlockPair(texture, planes.indices[j], bx / 2);
                // Shade lanes of pixels 0, 1 (one 64-bit half each), then 2, 3 and so on.
                const __m256i step = _mm256_srai_epi16(width, 3);
                const __m256i step2 = _mm256_add_epi16(step, step);
                const __m256i s01 = _mm256_add_epi16(left, _mm256_blend_epi32(_mm256_setzero_si256(), step, 0xCC));
                const __m256i s23 = _mm256_add_epi16(s01, step2);
                const __m256i s45 = _mm256_add_epi16(s23, step2);
                const __m256i s67 = _mm256_add_epi16(s45, step2);
                const __m256i first = _mm256_subs_epu8(
                    Join(t.a0, t.b0), _mm256_packus_epi16(_mm256_srli_epi16(s01, 8), _mm256_srli_epi16(s23, 8)));
                const __m256i second = _mm256_subs_epu8(
                    Join(t.a1, t.b1), _mm256_packus_epi16(_mm256_srli_epi16(s45, 8), _mm256_srli_epi16(s67, 8)));
                __m256i* d = reinterpret_cast<__m256i*>(block + j * Stride);
                __m256i outA = _mm256_permute2x128_si256(first, second, 0x20);
                __m256i outB = _mm256_permute2x128_si256(first, second, 0x31);
                if constexpr (mode == Mode::Add) {
                    outA = _mm256_adds_epu8(outA, _mm256_loadu_si256(d));
                    outB = _mm256_adds_epu8(outB, _mm256_loadu_si256(d + 1));
                }
                _mm256_storeu_si256(d, outA);
                _mm256_storeu_si256(d + 1, outB);
                left = _mm256_add_epi16(left, downL);
                width = _mm256_add_epi16(width, downWidth);
            }
        }
    }
}

#endif  // RU99_X86

}  // namespace

const PathTable<GridTextureFn> GridTexturePaths =
    RU99_PATH_TABLE(GridScalar<Mode::Shade>, GridSse2<Mode::Shade>, GridAvx2<Mode::Shade>);
const PathTable<GridTextureFn> GridTextureAddPaths =
    RU99_PATH_TABLE(GridScalar<Mode::Add>, GridSse2<Mode::Add>, GridAvx2<Mode::Add>);
const PathTable<GridTextureFn> GridTextureFlatPaths =
    RU99_PATH_TABLE(GridScalar<Mode::Flat>, GridSse2<Mode::Flat>, GridAvx2<Mode::Flat>);

void GridTexture(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination) {
    static const GridTextureFn fn = FastestPath(GridTexturePaths);
    fn(grid, texture, destination);
}

void GridTextureAdd(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination) {
    static const GridTextureFn fn = FastestPath(GridTextureAddPaths);
    fn(grid, texture, destination);
}

void GridTextureFlat(const TextureGrid& grid, const uint32_t* texture, uint32_t* destination) {
    static const GridTextureFn fn = FastestPath(GridTextureFlatPaths);
    fn(grid, texture, destination);
}
