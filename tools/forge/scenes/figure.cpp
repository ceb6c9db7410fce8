// The walking figure: mesh around a thirteen-bone skeleton, and the walk cycle.
#include "tools/forge/scenes/figure.h"

#include <algorithm>
#include <cmath>

#include "tools/forge/scenes/shapes.h"

namespace forge3d {

namespace {

// Skeleton measures (object space at rest, y up, facing +z, the figure's left at -x).
constexpr double kHipsY = 0.99;       // base of the hips bone
constexpr double kHipJointDrop = 0.03;  // thigh bases below the hips base
constexpr double kHipJointX = 0.1;
constexpr double kThigh = 0.47, kShin = 0.42, kFoot = 0.16;
constexpr double kAnkleY = kHipsY - kHipJointDrop - kThigh - kShin;  // 0.07
constexpr double kShoulderX = 0.25, kShoulderY = 1.46;
constexpr double kUpperArm = 0.3, kForearm = 0.36;
constexpr double kHipsLength = 0.2, kSpineLength = 0.32, kHeadLength = 0.32;

double Smooth(double u) { return u * u * (3 - 2 * u); }

struct FootTarget {
    double z, y;      // ankle, relative to the hip joint's z, absolute height
    double pitch;     // foot angle, degrees, toe down positive
};

// Where a foot is at its own phase (0 = heel strike): planted and sliding back under the body
// for the stance, lifted and carried forward for the swing.
FootTarget Foot(const WalkStyle& s, double phase, double stance) {
    const double half = stance / 2;
    const double share = s.stanceShare;
    FootTarget f;
    if (phase < share) {
        const double u = phase / share;
        f.z = half - stance * u;
        f.y = kAnkleY;
        f.pitch = 0;
        if (u < 0.12) f.pitch = -12 * (1 - Smooth(u / 0.12));  // heel strike, toe still up
        if (u > 0.75) {
            // Heel rise: the foot turns about its toe, lifting and drawing back the ankle.
            f.pitch = 18 * Smooth((u - 0.75) / 0.25);
            f.y += kFoot * std::sin(Radians(f.pitch));
            f.z -= kFoot * (1 - std::cos(Radians(f.pitch)));
        }
    } else {
        const double u = (phase - share) / (1 - share);
        f.z = -half + stance * Smooth(u);
        f.y = kAnkleY + s.lift * std::sin(kPi * u) + kFoot * std::sin(Radians(18.0)) * (1 - Smooth(std::min(1.0, u * 3)));
        f.pitch = 18 + (-12 - 18) * Smooth(u);
    }
    return f;
}

double HipJointHeight(const WalkStyle& s, double phase) {
    return kHipsY - kHipJointDrop - s.hipDrop + s.bob * std::cos(4 * kPi * (phase - s.stanceShare / 2));
}

double StanceLength(const WalkStyle& s) {
    // The lowest hip joint over the ankle, the leg straight but for a little.
    const double low = kHipsY - kHipJointDrop - s.hipDrop - s.bob;
    const double reach = 0.985 * (kThigh + kShin);
    const double drop = low - kAnkleY;
    return 2 * std::sqrt(std::max(0.0, reach * reach - drop * drop));
}

// Thigh, shin and foot pitches (channel values) that put the ankle at the target.
void SolveLeg(double hipY, const FootTarget& t, double& thighPitch, double& shinPitch, double& footPitch) {
    const double dz = t.z, dy = t.y - hipY;
    double d = std::sqrt(dz * dz + dy * dy);
    d = std::clamp(d, 0.2, 0.999 * (kThigh + kShin));
    const double toTarget = std::atan2(dz, -dy);  // forward of straight down
    const double atHip = std::acos(std::clamp((kThigh * kThigh + d * d - kShin * kShin) / (2 * kThigh * d), -1.0, 1.0));
    const double atKnee = std::acos(std::clamp((kThigh * kThigh + kShin * kShin - d * d) / (2 * kThigh * kShin), -1.0, 1.0));
    const double thighForward = toTarget + atHip;  // the knee bends backwards
    const double knee = kPi - atKnee;
    thighPitch = 180 - Degrees(thighForward);
    shinPitch = Degrees(knee);
    footPitch = -90 + t.pitch + Degrees(thighForward) - Degrees(knee);
}

}  // namespace

double WalkStyle::CycleDistance() const { return StanceLength(*this) / stanceShare; }

Figure MakeFigure(const std::string& suit, const std::string& helmet, const std::string& reflection) {
    Figure f;
    f.bones = {
        {"Root", 0, {0, kHipsY, 0}, {0, -90, 0}, 0.8, 0, 1e-4},
        {"Hips", 0, {0, kHipsY, 0}, {0, -90, 0}, kHipsLength, 0.21},
        {"Spine", kHips, {0, 0, kHipsLength}, {0, 0, 0}, kSpineLength, 0.22},
        {"Head", kSpine, {0, 0, kSpineLength}, {0, 0, 0}, kHeadLength, 0.2},
        // In the hips' frame x is the figure's x, y is backwards and z is up.
        {"LeftThigh", kHips, {-kHipJointX, 0, -kHipJointDrop}, {0, 180, 0}, kThigh, 0.1},
        {"LeftShin", kLeftThigh, {0, 0, kThigh}, {0, 0, 0}, kShin, 0.1},
        {"LeftFoot", kLeftShin, {0, 0, kShin}, {0, -90, 0}, kFoot, 0.12},
        {"RightThigh", kHips, {kHipJointX, 0, -kHipJointDrop}, {0, 180, 0}, kThigh, 0.1},
        {"RightShin", kRightThigh, {0, 0, kThigh}, {0, 0, 0}, kShin, 0.1},
        {"RightFoot", kRightShin, {0, 0, kShin}, {0, -90, 0}, kFoot, 0.12},
        {"LeftArm", kSpine, {-kShoulderX, 0, kShoulderY - kHipsY - kHipsLength}, {0, 180, 0}, kUpperArm, 0.07},
        {"LeftForearm", kLeftArm, {0, 0, kUpperArm}, {0, 0, 0}, kForearm, 0.07},
        {"RightArm", kSpine, {kShoulderX, 0, kShoulderY - kHipsY - kHipsLength}, {0, 180, 0}, kUpperArm, 0.07},
        {"RightForearm", kRightArm, {0, 0, kUpperArm}, {0, 0, 0}, kForearm, 0.07},
    };

    Model& m = f.mesh;
    SurfaceDef suitSurface("Suit", 70, 90, 140);
    suitSurface.colourMap = ImageMap{kCylindricalMap, kAxisY, {1, 1.8, 1}, {0, 0.9, 0}, 2, 1, suit};
    SurfaceDef helmetSurface("Helmet", 220, 220, 230);
    helmetSurface.colourMap = ImageMap{kSphericalMap, kAxisY, {1, 1, 1}, {0, 1.69, 0}, 1, 1, helmet};
    helmetSurface.reflectionImage = reflection;
    SurfaceDef gloveSurface("Gloves", 200, 160, 60);
    gloveSurface.colourMap = ImageMap{kPlanarMap, kAxisX, {0.3, 0.3, 0.3}, {}, 1, 1, helmet};
    const int suitId = m.AddSurface(suitSurface);
    const int helmetId = m.AddSurface(helmetSurface);
    const int gloveId = m.AddSurface(gloveSurface);

    // Torso: a flattened lathe from the crotch to the neck.
    AddLathe(m, suitId,
             {{0.05, 0.92}, {0.13, 0.96}, {0.155, 1.04}, {0.14, 1.14}, {0.148, 1.24}, {0.165, 1.35}, {0.172, 1.43},
              {0.14, 1.49}, {0.06, 1.53}, {0.045, 1.59}},
             12, Place{Rot{}, {}, {1, 1, 0.62}});
    // Head with its helmet.
    AddSphere(m, helmetId, 12, 8, Place{Rot{}, {0, 1.695, 0.005}, {0.105, 0.13, 0.115}});
    // Legs from the hip to the ankle, feet from heel to toe.
    for (double side : {-1.0, 1.0}) {
        const double x = side * kHipJointX;
        AddTube(m, suitId,
                {{{x, 1.01, 0}, 0.08}, {{x, 0.9, 0}, 0.078}, {{x, 0.75, 0.005}, 0.068}, {{x, 0.6, 0.01}, 0.056},
                 {{x, 0.49, 0.01}, 0.05}, {{x, 0.41, -0.005}, 0.053}, {{x, 0.29, -0.01}, 0.046},
                 {{x, 0.17, -0.005}, 0.038}, {{x, 0.09, 0}, 0.036}},
                8, 0.5);
        AddTube(m, gloveId,
                {{{x, 0.045, -0.05}, 0.04, 0.85}, {{x, 0.05, 0.02}, 0.046, 0.8}, {{x, 0.04, 0.12}, 0.042, 0.65},
                 {{x, 0.03, 0.18}, 0.03, 0.6}},
                8, 0.5);
        const double ax = side * kShoulderX;
        AddTube(m, suitId,
                {{{ax, 1.5, 0}, 0.05}, {{ax, 1.44, 0}, 0.056}, {{ax, 1.31, 0}, 0.048}, {{ax, 1.17, 0}, 0.04},
                 {{ax, 1.04, 0}, 0.038}, {{ax, 0.94, 0}, 0.031}},
                8, 0.4);
        AddTube(m, gloveId, {{{ax, 0.94, 0}, 0.033}, {{ax, 0.88, 0.005}, 0.04, 0.7}, {{ax, 0.82, 0.01}, 0.028, 0.7}}, 8,
                0.6);
    }
    return f;
}

std::vector<std::pair<Vec, Vec>> WalkPose(const Figure& figure, const WalkStyle& style, double phase) {
    phase -= std::floor(phase);
    std::vector<std::pair<Vec, Vec>> pose(figure.bones.size());
    for (size_t i = 0; i < figure.bones.size(); ++i) pose[i] = {figure.bones[i].restPosition, figure.bones[i].restDirection};

    const double stance = StanceLength(style);
    const double hipJoint = HipJointHeight(style, phase);
    pose[kHips - 1].first.y = hipJoint + kHipJointDrop;
    const double twist = 5 * std::cos(2 * kPi * phase);
    pose[kHips - 1].second.z = twist;  // about the hips' own axis: the pelvis turns about the vertical
    pose[kSpine - 1].second = {0, style.lean, -1.4 * twist};
    pose[kHead - 1].second = {0, -style.lean + 2 * std::sin(4 * kPi * phase), 0.4 * twist};

    const FootTarget left = Foot(style, phase, stance);
    const FootTarget right = Foot(style, std::fmod(phase + 0.5, 1.0), stance);
    double t, s, f;
    SolveLeg(hipJoint, left, t, s, f);
    pose[kLeftThigh - 1].second.y = t, pose[kLeftShin - 1].second.y = s, pose[kLeftFoot - 1].second.y = f;
    SolveLeg(hipJoint, right, t, s, f);
    pose[kRightThigh - 1].second.y = t, pose[kRightShin - 1].second.y = s, pose[kRightFoot - 1].second.y = f;

    // Each arm swings with the opposite leg: forward (negative pitch) as that foot is ahead.
    const double half = stance / 2;
    const double leftArm = -style.armSwing * right.z / half, rightArm = -style.armSwing * left.z / half;
    pose[kLeftArm - 1].second = {0, 180 + leftArm, 4};
    pose[kRightArm - 1].second = {0, 180 + rightArm, -4};
    pose[kLeftForearm - 1].second.y = -22 + 0.6 * leftArm;
    pose[kRightForearm - 1].second.y = -22 + 0.6 * rightArm;
    return pose;
}

std::vector<BoneDef> WalkingBones(const Figure& figure, const WalkStyle& style, int frames, int step, double phase0,
                                  int endBehaviour) {
    std::vector<BoneDef> bones;
    for (const FigureBone& b : figure.bones) {
        BoneDef d;
        d.name = b.name;
        d.restPosition = b.restPosition;
        d.restDirection = b.restDirection;
        d.restLength = b.length;
        d.strength = b.strength;
        d.limitedRange = b.range > 0;
        d.minRange = 0;
        d.maxRange = b.range;
        d.parent = b.parent;
        d.motion.endBehaviour = endBehaviour;
        bones.push_back(std::move(d));
    }
    for (int frame = 0;; frame += step) {
        if (frame > frames) frame = frames;
        const auto pose = WalkPose(figure, style, phase0 + static_cast<double>(frame) / style.cycleFrames);
        for (size_t i = 0; i < bones.size(); ++i) bones[i].motion.Add(frame, pose[i].first, pose[i].second);
        if (frame == frames) break;
    }
    return bones;
}

ObjectDef FigureObject(const Figure& figure, const std::string& path, Motion motion, std::vector<BoneDef> bones) {
    ObjectDef o;
    o.path = path;
    o.motion = std::move(motion);
    o.boneFalloffType = figure.falloffType;
    o.bones = std::move(bones);
    return o;
}

}  // namespace forge3d
