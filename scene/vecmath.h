// Vectors and 3x3 matrices of the scene code: heading/pitch/bank rotations and the three-angle spin.
#pragma once

#include <cstdint>

// Scene space: y up, z into the screen.
struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Row-major: m[row][column]. Applied to column vectors, M·v.
struct Matrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// The float nearest 0.0174532793: seven units in the last place below float(pi/180), on purpose,
// so angles turn exactly as the show's scenes were made to turn.
inline constexpr float DEG_TO_RAD = 0.0174532793f;

// Ry(h)·Rx(p)·Rz(b), angles in degrees: an item's own frame into its parent's frame.
// The third column (sh·cp, -sp, ch·cp) is the item's local +z axis.
Matrix3 hpbMatrix(float h, float p, float b);
// Transpose of hpbMatrix: Rz(-b)·Rx(-p)·Ry(-h), parent frame into the item's frame.
Matrix3 hpbMatrixInverse(float h, float p, float b);
// Transpose of Rz(c)·Ry(b)·Rx(a), angles in radians. As M·v it turns by -c about z, then -b about
// y, then -a about x; as v·M by a about x, then b about y, then c about z.
void angleMatrix(float a, float b, float c, Matrix3& out);
// M·v (inline: it runs for every point of every object in every frame).
inline Vec3 transformVector(const Matrix3& m, Vec3 v) {
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

Matrix3 multiply(const Matrix3& a, const Matrix3& b);  // a·b
Matrix3 transpose(const Matrix3& a);
