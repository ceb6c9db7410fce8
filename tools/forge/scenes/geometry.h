// Double-precision vectors and rotations for modelling; the writers round to single precision.
#pragma once

#include <cmath>
#include <numbers>

namespace forge3d {

struct Vec {
    double x = 0, y = 0, z = 0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator-(Vec a) { return {-a.x, -a.y, -a.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec operator*(double s, Vec a) { return a * s; }
inline Vec Mul(Vec a, Vec b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }  // per component
inline double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Length(Vec a) { return std::sqrt(Dot(a, a)); }
inline Vec Normalised(Vec a) {
    const double l = Length(a);
    return l > 0 ? a * (1.0 / l) : Vec{};
}
inline Vec Lerp(Vec a, Vec b, double t) { return a + (b - a) * t; }

inline constexpr double kPi = std::numbers::pi;
inline double Radians(double degrees) { return degrees * (kPi / 180.0); }
inline double Degrees(double radians) { return radians * (180.0 / kPi); }

// The angle plus or minus whole turns that lies nearest `previous` (keys must not jump a turn).
inline double UnwrapDegrees(double angle, double previous) {
    while (angle - previous > 180) angle -= 360;
    while (angle - previous < -180) angle += 360;
    return angle;
}

// Row-major 3x3, applied to column vectors.
struct Rot {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec operator*(Vec v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    Rot operator*(const Rot& b) const {
        Rot r;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        return r;
    }
};

// Right-handed rotations about x, y and z (angles in degrees), as the scene code uses them.
inline Rot RotX(double degrees) {
    const double s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
inline Rot RotY(double degrees) {
    const double s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
inline Rot RotZ(double degrees) {
    const double s = std::sin(Radians(degrees)), c = std::cos(Radians(degrees));
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}
// Heading, pitch, bank: Ry(h)·Rx(p)·Rz(b). The item's local +z is its forward direction
// (sin h·cos p, -sin p, cos h·cos p): heading 90 looks along +x, pitch 90 looks down.
inline Rot Hpb(double h, double p, double b) { return RotY(h) * RotX(p) * RotZ(b); }
inline Vec HpbForward(double h, double p) {
    return {std::sin(Radians(h)) * std::cos(Radians(p)), -std::sin(Radians(p)), std::cos(Radians(h)) * std::cos(Radians(p))};
}
// Heading and pitch (degrees) that turn +z towards the direction d.
inline double HeadingOf(Vec d) { return Degrees(std::atan2(d.x, d.z)); }
inline double PitchOf(Vec d) { return Degrees(std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z))); }

// A placement: p -> rotation·(p·scale) + offset.
struct Place {
    Rot rotation;
    Vec offset;
    Vec scale{1, 1, 1};
    Vec operator()(Vec p) const { return rotation * Mul(p, scale) + offset; }
};
inline Place At(Vec offset) { return Place{Rot{}, offset, {1, 1, 1}}; }
inline Place At(Vec offset, const Rot& rotation) { return Place{rotation, offset, {1, 1, 1}}; }

}  // namespace forge3d
