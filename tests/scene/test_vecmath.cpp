// Rotation matrices: identities, quarter turns, known values, inverses, the degree constant.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "scene/vecmath.h"

namespace {

// Checks all nine entries so that a failure names the row and column; a tolerance of 0 demands
// exact equality.
void ExpectMatrixNear(const Matrix3& m, const float (&expected)[3][3], float tolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected[i][j], tolerance) << "row " << i << " column " << j;
}

constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST(VecMath, ZeroAnglesGiveTheIdentityExactly) {
    Matrix3 spin;
    // angleMatrix fills an out parameter, while hpbMatrix and hpbMatrixInverse return their
    // matrix. At zero angles sin is exactly 0 and cos exactly 1, so any nonzero error means extra
    // arithmetic.
    angleMatrix(0, 0, 0, spin);
    ExpectMatrixNear(hpbMatrix(0, 0, 0), kIdentity, 0);
    ExpectMatrixNear(hpbMatrixInverse(0, 0, 0), kIdentity, 0);
    ExpectMatrixNear(spin, kIdentity, 0);
}

struct QuarterTurn {
    float h, p, b;
    Vec3 in, out;
};

TEST(VecMath, HpbQuarterTurnsMoveTheAxes) {
    const QuarterTurn cases[] = {
        {90, 0, 0, {0, 0, 1}, {1, 0, 0}},   // heading turns +z towards +x
        {0, 90, 0, {0, 0, 1}, {0, -1, 0}},  // pitch turns +z down
        {0, 0, 90, {1, 0, 0}, {0, 1, 0}},   // bank turns +x up
    };
    // DEG_TO_RAD lies below pi/180, so cos(90 degrees) is 1.19e-6 rather than 0.
    for (const QuarterTurn& c : cases) {
        // A heading of 90 maps (0,0,1) to (sin h, 0, cos h), the first column of the Ry built
        // below, so the vector is transformed as a column.
        const Vec3 v = transformVector(hpbMatrix(c.h, c.p, c.b), c.in);
        EXPECT_NEAR(v.x, c.out.x, 1.2e-6) << c.h << " " << c.p << " " << c.b;
        EXPECT_NEAR(v.y, c.out.y, 1.2e-6) << c.h << " " << c.p << " " << c.b;
        EXPECT_NEAR(v.z, c.out.z, 1.2e-6) << c.h << " " << c.p << " " << c.b;
    }
}

TEST(VecMath, HpbMatrixKnownValues) {
    // The expected entries are rounded to four decimals, hence the 1e-4 tolerance.
    const float expected[3][3] = {{0.8826f, 0.0180f, 0.4698f}, {0.1632f, 0.9254f, -0.3420f}, {-0.4410f, 0.3785f, 0.8138f}};
    ExpectMatrixNear(hpbMatrix(30, 20, 10), expected, 1e-4f);
}

TEST(VecMath, AngleMatrixKnownValues) {
    const float expected[3][3] = {{0.6712f, 0.5654f, -0.4794f}, {-0.5071f, 0.8220f, 0.2593f}, {0.5407f, 0.0690f, 0.8384f}};
    Matrix3 m;
    angleMatrix(0.3f, 0.5f, 0.7f, m);
    ExpectMatrixNear(m, expected, 1e-4f);
}

TEST(VecMath, HpbIsHeadingThenPitchThenBankProduct) {
    // Ry(h)·Rx(p)·Rz(b) built from the elementary rotations.
    const float h = 40 * DEG_TO_RAD, p = -25 * DEG_TO_RAD, b = 65 * DEG_TO_RAD;
    // Only the four entries of each rotation plane are set. The rest keep Matrix3's starting
    // values, which must be the identity's for these to be elementary rotations.
    Matrix3 ry, rx, rz;
    ry.m[0][0] = std::cos(h), ry.m[0][2] = std::sin(h), ry.m[2][0] = -std::sin(h), ry.m[2][2] = std::cos(h);
    rx.m[1][1] = std::cos(p), rx.m[1][2] = -std::sin(p), rx.m[2][1] = std::sin(p), rx.m[2][2] = std::cos(p);
    rz.m[0][0] = std::cos(b), rz.m[0][1] = -std::sin(b), rz.m[1][0] = std::sin(b), rz.m[1][1] = std::cos(b);
    // The angles are converted with the same DEG_TO_RAD that hpbMatrix uses, so 1e-6 allows only
    // rounding in the products.
    const Matrix3 product = multiply(multiply(ry, rx), rz);
    ExpectMatrixNear(hpbMatrix(40, -25, 65), product.m, 1e-6f);
}

TEST(VecMath, InverseTimesMatrixIsIdentity) {
    // The angles include values past a full turn (359, 721) and a tiny heading. 2e-7 is just under
    // two float ulps at 1.
    const float angles[][3] = {{30, 20, 10}, {-170, 85, 33}, {359, -45, 721}, {0.001f, 0, -90}};
    for (const auto& a : angles) {
        const Matrix3 product = multiply(hpbMatrixInverse(a[0], a[1], a[2]), hpbMatrix(a[0], a[1], a[2]));
        ExpectMatrixNear(product, kIdentity, 2e-7f);
    }
}

TEST(VecMath, DegreeConstantIsSevenUlpsBelowPiOver180) {
    const float nearest = static_cast<float>(3.14159265358979323846 / 180.0);
    // Both values are positive floats in the same binade, so the difference of their bit patterns
    // counts the representable floats between them.
    EXPECT_EQ(std::bit_cast<uint32_t>(nearest) - std::bit_cast<uint32_t>(DEG_TO_RAD), 7u);
    EXPECT_FLOAT_EQ(DEG_TO_RAD, 0.0174532793f);
}

TEST(VecMath, AngleMatrixRotatesRowVectorsXThenYThenZ) {
    // v·M turns by a about x first: (0,1,0)·M with only a = 90 degrees gives (0,0,1).
    Matrix3 m;
    // 1.5707963f is pi/2 rounded to float. Row 1 of M is the image of (0,1,0) under row-vector
    // multiplication.
    angleMatrix(1.5707963f, 0, 0, m);
    const Vec3 row = {m.m[1][0], m.m[1][1], m.m[1][2]};  // (0,1,0)·M is row 1
    EXPECT_NEAR(row.x, 0, 1e-6);
    EXPECT_NEAR(row.y, 0, 1e-6);
    EXPECT_NEAR(row.z, 1, 1e-6);
}

}  // namespace
