// The walking figure: its skeleton at rest leaves the mesh where it was modelled, the walk cycle
// closes on itself, and a planted foot stays put on the ground while the body walks on.
#include <gtest/gtest.h>

#include <cmath>

#include "helpers.h"
#include "scene/motion.h"
#include "scene/vecmath.h"
#include "tools/forge/scenes/figure.h"
#include "tools/forge/scenes/lwo_writer.h"

using namespace forge3d;

namespace {

Vec3 Position(const MotionChannel& m) { return {m.values[0], m.values[1], m.values[2]}; }
Matrix3 Rotation(const MotionChannel& m) { return hpbMatrix(m.values[3], m.values[4], m.values[5]); }

// Base and tip of bone b in object space at the evaluated frame, down its parent chain as the
// renderer walks it: A := A·R(q); position += A·(child's channel position).
std::pair<Vec3, Vec3> BoneEnds(const SceneObject& o, size_t b) {
    std::vector<size_t> chain{b};
    for (int32_t p = o.bones[b].parent; p != kNone; p = o.bones[size_t(p)].parent) chain.insert(chain.begin(), size_t(p));
    Vec3 position = Position(o.bones[chain[0]].motion);
    Matrix3 a;
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        a = multiply(a, Rotation(o.bones[chain[i]].motion));
        position = position + transformVector(a, Position(o.bones[chain[i + 1]].motion));
    }
    const Matrix3 own = multiply(a, Rotation(o.bones[b].motion));
    return {position, position + transformVector(own, Vec3{0, 0, o.bones[b].restLength})};
}

Vec3 World(const SceneObject& o, Vec3 p) { return transformVector(Rotation(o.motion), p) + Position(o.motion); }

struct WalkingFigure {
    Figure figure = MakeFigure("suit.jpg", "t005.jpg", "mcubes.jpg");
    WalkStyle style;
    Scene scene;

    explicit WalkingFigure(int frames) {
        SceneDef s;
        s.name = "walk.lws";
        s.lastFrame = frames;
        Motion path = AlongPath([](double d) { return Vec{0.5, 0, d - 1}; }, style.Speed(), frames, 10);
        s.Add(FigureObject(figure, "Objects\\walker.lwo", std::move(path), WalkingBones(figure, style, frames, 2, 0.0, kEndStop)));
        EXPECT_EQ(CheckScene(s), "");
        const std::string text = WriteLws(s);
        std::map<std::string, std::vector<uint8_t>> files = {{"walker.lwo", WriteLwob(figure.mesh)},
                                                             {"walk.lws", {text.begin(), text.end()}}};
        MemoryFiles services(files);
        scene = LoadScene(files, "walk.lws");
    }
    SceneObject& Walker() { return scene.objects[0]; }
    void At(float frame) {
        evaluateMotion(Walker().motion, frame);
        for (SceneBone& b : Walker().bones) evaluateMotion(b.motion, frame);
    }
};

}  // namespace

TEST(Figure, RestSkeletonMatchesTheLoadersRestData) {
    WalkingFigure w(30);
    SceneObject& o = w.Walker();
    ASSERT_EQ(o.bones.size(), size_t(kFigureBoneCount));
    // With every channel at its rest values, each bone's base is its object-space rest position.
    for (SceneBone& b : o.bones) {
        const float rest[6] = {b.restPosition.x,  b.restPosition.y,  b.restPosition.z,
                               b.restDirection.x, b.restDirection.y, b.restDirection.z};
        for (int c = 0; c < 6; ++c) b.motion.values[c] = rest[c];
    }
    for (size_t b = 0; b < o.bones.size(); ++b) {
        const Vec3 base = BoneEnds(o, b).first;
        EXPECT_NEAR(base.x, o.bones[b].objectRestPosition.x, 1e-5) << w.figure.bones[b].name;
        EXPECT_NEAR(base.y, o.bones[b].objectRestPosition.y, 1e-5) << w.figure.bones[b].name;
        EXPECT_NEAR(base.z, o.bones[b].objectRestPosition.z, 1e-5) << w.figure.bones[b].name;
    }
    // The ankles stand at the height the legs are built for, under the hips.
    const Vec3 ankle = BoneEnds(o, kLeftShin - 1).second;
    EXPECT_NEAR(ankle.y, 0.07, 1e-4);
    EXPECT_NEAR(ankle.x, -0.1, 1e-5);
}

TEST(Figure, EveryPointIsHeldByItsBonesAndTheRoot) {
    WalkingFigure w(30);
    const SceneObject& o = w.Walker();
    for (size_t p = 0; p < o.mesh.points.size(); ++p) {
        double sum = 0;
        for (const SceneBone& b : o.bones) sum += b.weights[p];
        ASSERT_NEAR(sum, 1.0, 1e-4) << "point " << p;
        // A point the first bone misses would be moved twice by the renderer.
        ASSERT_GT(o.bones[0].weights[p], 0.0f) << "point " << p;
        ASSERT_LT(o.bones[0].weights[p], 0.01f) << "point " << p;  // the root only keeps it there
    }
}

TEST(Figure, WalkCycleClosesOnItself) {
    const Figure f = MakeFigure("suit.jpg", "t005.jpg", "mcubes.jpg");
    const WalkStyle style;
    const auto start = WalkPose(f, style, 0.0), end = WalkPose(f, style, 1.0), next = WalkPose(f, style, 0.999);
    for (size_t b = 0; b < start.size(); ++b) {
        EXPECT_NEAR(start[b].second.y, end[b].second.y, 1e-9) << f.bones[b].name;
        EXPECT_NEAR(start[b].first.y, end[b].first.y, 1e-9) << f.bones[b].name;
        EXPECT_NEAR(start[b].second.y, next[b].second.y, 1.5) << f.bones[b].name;  // no jump into the next cycle
    }
    EXPECT_GT(style.CycleDistance(), 0.8);  // a stride worth the name for a 1.8-unit figure
    EXPECT_LT(style.CycleDistance(), 1.6);
}

TEST(Figure, PlantedFootStaysOnTheGround) {
    WalkingFigure w(90);
    const WalkStyle& s = w.style;
    // The middle of the left foot's stance in the second cycle, away from heel strike and heel rise.
    const double first = s.cycleFrames * (1 + 0.15 * s.stanceShare), last = s.cycleFrames * (1 + 0.7 * s.stanceShare);
    Vec3 lowest{0, 1e9, 0}, highest{0, -1e9, 0};
    Vec3 start;
    double drift = 0;
    for (double f = first; f <= last; f += 0.5) {
        w.At(static_cast<float>(f));
        const Vec3 ankle = World(w.Walker(), BoneEnds(w.Walker(), kLeftFoot - 1).first);
        if (f == first) start = ankle;
        drift = std::fmax(drift, std::hypot(ankle.x - start.x, ankle.z - start.z));
        lowest.y = std::fmin(lowest.y, ankle.y), highest.y = std::fmax(highest.y, ankle.y);
    }
    EXPECT_LT(drift, 0.03);                  // slides less than 3 cm while the body moves on
    EXPECT_LT(highest.y - lowest.y, 0.015);  // and stays at the ankle's height
    EXPECT_NEAR(lowest.y, 0.07, 0.02);
    // Meanwhile the body has travelled most of a stance length.
    w.At(static_cast<float>(first));
    const Vec3 a = Position(w.Walker().motion);
    w.At(static_cast<float>(last));
    const Vec3 b = Position(w.Walker().motion);
    EXPECT_NEAR(b.z - a.z, s.Speed() * (last - first), 1e-3);
    EXPECT_GT(b.z - a.z, 0.25);
}

TEST(Figure, SwingingFootClearsTheGround) {
    WalkingFigure w(60);
    const WalkStyle& s = w.style;
    const double middle = s.cycleFrames * (1 + (s.stanceShare + 1) / 2);  // mid-swing of the left foot
    w.At(static_cast<float>(middle));
    const Vec3 ankle = World(w.Walker(), BoneEnds(w.Walker(), kLeftFoot - 1).first);
    EXPECT_GT(ankle.y, 0.07 + 0.5 * s.lift);
}
