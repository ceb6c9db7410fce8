// Sutherland-Hodgman clipping against the four view planes, and the parts' projection.
#include "render/clip.h"

#include "render/fixedpoint.h"

#include <cstring>

namespace {

// One plane: copies inside vertices and emits the cut of every edge that changes sides.
// Returns the vertices written to out, -1 when they would not fit, or kUncut (writing nothing)
// when every vertex is inside, the common case.
constexpr int kUncut = -2;
int ClipPlane(const double normal[3], const float* in, int count, float* out, int floats) {
    double d[kMaxClipVertices];
    for (int i = 0; i < count; ++i) {
        const float* q = in + i * floats;
        d[i] = normal[0] * q[0] + normal[1] * q[1] + normal[2] * q[2];
    }
    bool allInside = true;
    for (int i = 0; i < count; ++i) allInside &= d[i] >= 0;
    if (allInside) return kUncut;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const float* q = in + i * floats;
        const float* r = in + j * floats;
        const bool qInside = d[i] >= 0, rInside = d[j] >= 0;
        if (qInside) {
            if (written == kMaxClipVertices) return -1;
            for (int f = 0; f < floats; ++f) out[written * floats + f] = q[f];
            ++written;
        }
        if (qInside != rInside) {
            if (written == kMaxClipVertices) return -1;
            const double t = (0 - d[i]) / (d[j] - d[i]);
            for (int f = 0; f < floats; ++f)
                out[written * floats + f] = float(double(q[f]) + t * (double(r[f]) - double(q[f])));
            ++written;
        }
    }
    return written;
}

// x rounded to single precision through memory. Written as double(float(x)), GCC 12's SLP
// vectoriser at -O2 kept the unrounded value for some of the four planes (the second sine and
// cosine), whether the rounded values were held as doubles or as floats.
double SinglePrecision(double x) {
    volatile float rounded = float(x);
    return rounded;
}

}  // namespace

ViewPlaneNormals MakeViewPlaneNormals(double sinA1, double cosA1, double sinA2, double cosA2) {
    // Every polygon asks for the same view's planes: the last ones are kept (per thread).
    struct Last {
        double in[4] = {};
        ViewPlaneNormals out{};
        bool valid = false;
    };
    thread_local Last last;
    if (last.valid && last.in[0] == sinA1 && last.in[1] == cosA1 && last.in[2] == sinA2 && last.in[3] == cosA2)
        return last.out;
    const double s1 = SinglePrecision(sinA1), c1 = SinglePrecision(cosA1);
    const double s2 = SinglePrecision(sinA2), c2 = SinglePrecision(cosA2);
    last.out = {{{s1, 0, c1}, {-s1, 0, c1}, {0, s2, c2}, {0, -s2, c2}}};
    last.in[0] = sinA1, last.in[1] = cosA1, last.in[2] = sinA2, last.in[3] = cosA2;
    last.valid = true;
    return last.out;
}

int ClipFloatsToView(double sinA1, double cosA1, double sinA2, double cosA2, float* rows, int count, int floats) {
    if (count < 3 || count > kMaxClipVertices || floats < 3 || floats > kMaxClipFloats) return 0;
    const ViewPlaneNormals normals = MakeViewPlaneNormals(sinA1, cosA1, sinA2, cosA2);
    const auto& planes = normals.n;
    float other[kMaxClipVertices * kMaxClipFloats];
    float* from = rows;
    float* to = other;
    for (const auto& plane : planes) {
        const int written = ClipPlane(plane, from, count, to, floats);
        if (written == kUncut) continue;
        if (written < 3) return 0;  // also -1: the cut polygon would overflow the list
        count = written;
        float* swap = from;
        from = to, to = swap;
    }
    if (from != rows) std::memcpy(rows, from, sizeof(float) * size_t(count * floats));
    return count;
}

PartProjection ProjectForPart(float x, float y, float z, int cx) {
    const X87Float inverse = X87Float(1) / z;
    return {uint32_t(TruncToInt32(x * X87Float(320) * inverse * 65536)) + uint32_t(cx) * 65536u,
            uint32_t(TruncToInt32(y * X87Float(320) * inverse * 65536)) + 100u * 65536u,
            uint32_t(TruncToInt32(inverse * 1000 * 65536))};
}
