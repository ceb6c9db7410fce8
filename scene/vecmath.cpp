// Rotation matrices from heading/pitch/bank and from three spin angles; matrix-vector products.
#include "scene/vecmath.h"

#include <cmath>

#include "numeric/extended80.h"

namespace {

// Sine and cosine taken in extended precision, then rounded to single precision before any
// product is formed.
struct SinCos {
    float s, c;
};

SinCos sinCos(X87Float radians) {
    return {static_cast<float>(Sin(radians)), static_cast<float>(Cos(radians))};
}

SinCos degrees(float angle) {
    return sinCos(X87Float(angle) * X87Float(DEG_TO_RAD));
}

// Each element is formed in extended precision and rounded once, when it is stored.
using L = X87Float;
float round1(L value) { return static_cast<float>(value); }

}  // namespace

Matrix3 hpbMatrix(float h, float p, float b) {
    const auto [sh, ch] = degrees(h);
    const auto [sp, cp] = degrees(p);
    const auto [sb, cb] = degrees(b);
    Matrix3 r;
    r.m[0][0] = round1(L(ch) * cb + L(sh) * sp * sb);
    r.m[0][1] = round1(-L(ch) * sb + L(sh) * sp * cb);
    r.m[0][2] = round1(L(sh) * cp);
    r.m[1][0] = round1(L(cp) * sb);
    r.m[1][1] = round1(L(cp) * cb);
    r.m[1][2] = -sp;
    r.m[2][0] = round1(-L(sh) * cb + L(ch) * sp * sb);
    r.m[2][1] = round1(L(sh) * sb + L(ch) * sp * cb);
    r.m[2][2] = round1(L(ch) * cp);
    return r;
}

Matrix3 hpbMatrixInverse(float h, float p, float b) { return transpose(hpbMatrix(h, p, b)); }

void angleMatrix(float a, float b, float c, Matrix3& out) {
    const auto [sa, ca] = sinCos(a);
    const auto [sb, cb] = sinCos(b);
    const auto [sc, cc] = sinCos(c);
    out.m[0][0] = round1(L(cb) * cc);
    out.m[0][1] = round1(L(cb) * sc);
    out.m[0][2] = -sb;
    out.m[1][0] = round1(L(sa) * sb * cc - L(ca) * sc);
    out.m[1][1] = round1(L(sa) * sb * sc + L(ca) * cc);
    out.m[1][2] = round1(L(sa) * cb);
    out.m[2][0] = round1(L(ca) * sb * cc + L(sa) * sc);
    out.m[2][1] = round1(L(ca) * sb * sc - L(sa) * cc);
    out.m[2][2] = round1(L(ca) * cb);
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Matrix3 transpose(const Matrix3& a) {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    return r;
}
