// The jointed figure of the walk scenes: one skinned mesh (feet on y = 0, facing +z, 1.8 units
// tall), its fourteen bones, and a walk cycle whose feet stay planted, solved per key by
// two-joint inverse kinematics in the figure's side plane.
//
// The renderer starts a point that the first bone does not reach at its rest position and
// adds the other bones' shares on top, so the first bone is a still root that reaches every
// point with a weight too small to see.
#pragma once

#include <string>
#include <vector>

#include "tools/forge/scenes/lws_writer.h"
#include "tools/forge/scenes/model.h"

namespace forge3d {

struct FigureBone {
    std::string name;
    int parent = 0;        // 1-based, 0 = none
    Vec restPosition;      // relative to the parent's base, in the parent's rest frame
    Vec restDirection;     // heading, pitch, bank relative to the parent
    double length = 0;
    double range = 0;      // points further than this get no weight from it (0: no limit)
    double strength = 1;
};

struct Figure {
    Model mesh;
    std::vector<FigureBone> bones;
    int falloffType = 2;   // weights fall off as 1 / distance²
};

// Bone numbers (1-based) of the figure.
enum FigureBoneNumber {
    kRoot = 1, kHips, kSpine, kHead, kLeftThigh, kLeftShin, kLeftFoot, kRightThigh, kRightShin, kRightFoot,
    kLeftArm, kLeftForearm, kRightArm, kRightForearm, kFigureBoneCount = kRightForearm
};

// suit: the colour map of body and limbs (cylindrical about y); helmet: the head's spherical
// map, reflecting `reflection`, and the hands' and feet's planar map.
Figure MakeFigure(const std::string& suit, const std::string& helmet, const std::string& reflection);

struct WalkStyle {
    int cycleFrames = 30;     // one stride: a step with each foot
    double stanceShare = 0.58; // part of the cycle a foot is on the ground
    double hipDrop = 0.045;   // how much lower the hips ride than at rest
    double bob = 0.03;        // hips rise at mid-stance by this much
    double lift = 0.09;       // foot clearance in the swing
    double armSwing = 22;     // degrees
    double lean = 5;          // degrees forward
    // Ground covered in one cycle, from the leg geometry: the planted foot travels the stance
    // length while the body moves on.
    double CycleDistance() const;
    double Speed() const { return CycleDistance() / cycleFrames; }  // units a frame
};

// The channel values (position, heading, pitch, bank) of every bone at a phase of the cycle
// (0 = the left heel strikes). Index 0 is bone 1.
std::vector<std::pair<Vec, Vec>> WalkPose(const Figure& figure, const WalkStyle& style, double phase);

// Bone definitions with walk motions keyed every `step` frames from 0 to `frames`, starting at
// `phase0`, with the given end behaviour.
std::vector<BoneDef> WalkingBones(const Figure& figure, const WalkStyle& style, int frames, int step, double phase0,
                                  int endBehaviour);

// The object keyword values for a skinned figure: the bones and their falloff.
ObjectDef FigureObject(const Figure& figure, const std::string& path, Motion motion, std::vector<BoneDef> bones);

// Motion along a path at a constant speed, keyed every `step` frames from 0 to `frames`:
// position = path(distance), heading along the path's direction. `path` maps a distance along
// it to a point on the ground; it should be parametrised by length.
template <class Path>
Motion AlongPath(Path path, double speed, int frames, int step, double startDistance = 0) {
    Motion m;
    double heading = 0;
    for (int f = 0;; f += step) {
        if (f > frames) f = frames;
        const double s = startDistance + speed * f;
        const Vec p = path(s);
        const Vec ahead = path(s + 0.05) - path(s - 0.05);
        heading = UnwrapDegrees(HeadingOf(ahead), heading);
        m.Add(f, p, Vec{heading, 0, 0});
        if (f == frames) break;
    }
    return m;
}

}  // namespace forge3d
