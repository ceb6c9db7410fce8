// Several metaballs added in one pass: scalar loops and AVX2 paths with AddBall's exact results.
#include "parts/add_balls.h"

#include <algorithm>
#include <cmath>

#include "render/fixedpoint.h"
#include "render/parallel.h"
#include "screenops/simdpath.h"

#if RU99_X86
#include <immintrin.h>
#endif

namespace {

#if RU99_X86

// AddBall's arithmetic on one cell value: extended precision, rounded once.
float PlainBallValue(const MetaballCell& c, float value, const float p[3]) {
    const X87Float dx = X87Float(c.x) - p[0], dy = X87Float(c.y) - p[1], dz = X87Float(c.z) - p[2];
    return float(value + 1 / Sqrt(dx * dx + dy * dy + dz * dz));
}

// AddBallApprox's arithmetic on one cell value.
float ApproxBallValue(const MetaballCell& c, float value, const float p[3]) {
    const float dx = c.x - p[0], dy = c.y - p[1], dz = c.z - p[2];
    return value + ReciprocalSqrtEstimate(dx * dx + dy * dy + dz * dz);
}

// The cells after the last whole group of four, one by one.
void ScalarTail(MetaballCell* cells, size_t from, size_t to, bool approx, const float (*p)[3], int count) {
    for (size_t i = from; i < to; ++i)
        for (int b = 0; b < count; ++b)
            cells[i].value = approx ? ApproxBallValue(cells[i], cells[i].value, p[b]) : PlainBallValue(cells[i], cells[i].value, p[b]);
}

// Four cells as x, y, z and value lanes.
struct Quad {
    __m128 x, y, z, v;
};

RU99_TARGET_AVX2 inline Quad LoadQuad(const MetaballCell* c) {
    Quad q{_mm_loadu_ps(&c[0].x), _mm_loadu_ps(&c[1].x), _mm_loadu_ps(&c[2].x), _mm_loadu_ps(&c[3].x)};
    _MM_TRANSPOSE4_PS(q.x, q.y, q.z, q.v);
    return q;
}

RU99_TARGET_AVX2 inline void StoreValues(MetaballCell* c, __m128 v) {
    alignas(16) float out[4];
    _mm_store_ps(out, v);
    for (int k = 0; k < 4; ++k) c[k].value = out[k];
}

// Double precision is within 2^-48 (|v| + r) of the exact sum, extended within 2^-61: when
// every value within 2^-40 (|v| + r) of the double sum rounds to the same float, so does the
// extended sum. Otherwise (and for NaN) the lane is redone in extended precision.
RU99_TARGET_AVX2 void AddBallsPlainAvx2(MetaballCell* cells, size_t n, const float (*p)[3], int count) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d margin = _mm256_set1_pd(0x1p-40);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d infinity = _mm256_set1_pd(HUGE_VAL);
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const Quad q = LoadQuad(cells + i);
        const __m256d x = _mm256_cvtps_pd(q.x), y = _mm256_cvtps_pd(q.y), z = _mm256_cvtps_pd(q.z);
        __m128 v = q.v;
        for (int b = 0; b < count; ++b) {
            const __m256d dx = _mm256_sub_pd(x, _mm256_set1_pd(p[b][0]));
            const __m256d dy = _mm256_sub_pd(y, _mm256_set1_pd(p[b][1]));
            const __m256d dz = _mm256_sub_pd(z, _mm256_set1_pd(p[b][2]));
            const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                             _mm256_mul_pd(dz, dz));
            const __m256d r = _mm256_div_pd(one, _mm256_sqrt_pd(d2));
            const __m256d old = _mm256_cvtps_pd(v);
            const __m256d sum = _mm256_add_pd(old, r);
            const __m256d bound = _mm256_mul_pd(_mm256_add_pd(_mm256_and_pd(old, magnitude), r), margin);
            const __m128 low = _mm256_cvtpd_ps(_mm256_sub_pd(sum, bound));
            const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(sum, bound));
            __m128 rounded = _mm256_cvtpd_ps(sum);
            // An infinite sum (an infinite value, or a ball on the grid point) is infinite in
            // extended precision too; NaN is redone.
            const int finite = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(sum, magnitude), infinity, _CMP_LT_OQ));
            const int nan = _mm256_movemask_pd(_mm256_cmp_pd(sum, sum, _CMP_UNORD_Q));
            const int unsure = (_mm_movemask_ps(_mm_cmp_ps(low, high, _CMP_NEQ_UQ)) & finite) | nan;
            if (unsure) {
                alignas(16) float lane[4], before[4];
                _mm_store_ps(lane, rounded);
                _mm_store_ps(before, v);
                for (int k = 0; k < 4; ++k)
                    if (unsure >> k & 1) lane[k] = PlainBallValue(cells[i + size_t(k)], before[k], p[b]);
                rounded = _mm_load_ps(lane);
            }
            v = rounded;
        }
        StoreValues(cells + i, v);
    }
    ScalarTail(cells, i, n, false, p, count);
}

// ReciprocalSqrtEstimate on eight lanes: 1 / sqrt in double, rounded to float, the significand
// cut to 15 bits except for infinities and NaN.
RU99_TARGET_AVX2 inline __m256 ReciprocalSqrtEstimate8(__m256 d2) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128 low = _mm256_cvtpd_ps(_mm256_div_pd(one, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(d2)))));
    const __m128 high = _mm256_cvtpd_ps(_mm256_div_pd(one, _mm256_sqrt_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(d2, 1)))));
    const __m256i bits = _mm256_castps_si256(_mm256_set_m128(high, low));
    const __m256i exponent = _mm256_set1_epi32(0x7F800000);
    const __m256i special = _mm256_cmpeq_epi32(_mm256_and_si256(bits, exponent), exponent);
    const __m256i cut = _mm256_and_si256(bits, _mm256_set1_epi32(int32_t(~((1u << 9) - 1))));
    return _mm256_castsi256_ps(_mm256_blendv_epi8(cut, bits, special));
}

RU99_TARGET_AVX2 void AddBallsApproxAvx2(MetaballCell* cells, size_t n, const float (*p)[3], int count) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const Quad a = LoadQuad(cells + i), b = LoadQuad(cells + i + 4);
        const __m256 x = _mm256_set_m128(b.x, a.x), y = _mm256_set_m128(b.y, a.y), z = _mm256_set_m128(b.z, a.z);
        __m256 v = _mm256_set_m128(b.v, a.v);
        for (int k = 0; k < count; ++k) {
            const __m256 dx = _mm256_sub_ps(x, _mm256_set1_ps(p[k][0]));
            const __m256 dy = _mm256_sub_ps(y, _mm256_set1_ps(p[k][1]));
            const __m256 dz = _mm256_sub_ps(z, _mm256_set1_ps(p[k][2]));
            // (dx² + dy²) + dz², each step rounded to single precision as the scalar code does.
            const __m256 d2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)),
                                            _mm256_mul_ps(dz, dz));
            v = _mm256_add_ps(v, ReciprocalSqrtEstimate8(d2));
        }
        StoreValues(cells + i, _mm256_castps256_ps128(v));
        StoreValues(cells + i + 4, _mm256_extractf128_ps(v, 1));
    }
    ScalarTail(cells, i, n, true, p, count);
}

#endif

}  // namespace

bool BallPathRuns(BallPath path) {
    if (path == BallPath::Scalar) return true;
#if RU99_X86
    return SimdPathRuns(SimdPath::AVX2);
#else
    return false;
#endif
}

void AddBallsWith(BallPath path, bool approx, MetaballField& field, const float (*positions)[3], int count) {
    if (count <= 0) return;
#if RU99_X86
    if (path == BallPath::Avx2 && BallPathRuns(BallPath::Avx2)) {
        // Each cell is summed on its own: the cells are shared between two threads in runs of
        // four, the kernels' width.
        MetaballCell* cells = field.cells.data();
        const size_t n = field.cells.size();
        ParallelFor(int((n + 3) / 4), [&](int begin, int end) {
            const size_t first = size_t(begin) * 4, last = std::min(n, size_t(end) * 4);
            if (approx) AddBallsApproxAvx2(cells + first, last - first, positions, count);
            else AddBallsPlainAvx2(cells + first, last - first, positions, count);
        });
        return;
    }
#endif
    for (int b = 0; b < count; ++b) {
        if (approx) AddBallApprox(field, positions[b]);
        else AddBall(field, positions[b]);
    }
}

void AddBalls(MetaballField& field, const float (*positions)[3], int count) {
    static const BallPath path = BallPathRuns(BallPath::Avx2) ? BallPath::Avx2 : BallPath::Scalar;
    AddBallsWith(path, false, field, positions, count);
}

void AddBallsApprox(MetaballField& field, const float (*positions)[3], int count) {
    static const BallPath path = BallPathRuns(BallPath::Avx2) ? BallPath::Avx2 : BallPath::Scalar;
    AddBallsWith(path, true, field, positions, count);
}

void AddBallsBy(bool approx, MetaballField& field, const float (*positions)[3], int count) {
    if (approx) AddBallsApprox(field, positions, count);
    else AddBalls(field, positions, count);
}
