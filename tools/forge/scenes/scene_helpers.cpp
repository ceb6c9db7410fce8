// Camera, light, envelope and surface helpers of the recipes.
#include "tools/forge/scenes/scene_helpers.h"

namespace forge3d {

Vec LookAt(Vec eye, Vec target, double bank) {
    const Vec d = target - eye;
    // The bank is passed through unchanged. Only the heading and pitch depend on the eye-to-target
    // direction.
    return {HeadingOf(d), PitchOf(d), bank};
}

Motion Track(const std::function<Vec(double)>& eye, const std::function<Vec(double)>& target, int frames, int step,
             int endBehaviour) {
    Motion m;
    m.endBehaviour = endBehaviour;
    double heading = 0;
    // f is clamped to frames, so the last key always lands on frames even when step does not
    // divide it. For example, frames 100 and step 30 give keys at 0, 30, 60, 90 and 100. The step
    // must be positive, or f never reaches frames.
    for (int f = 0;; f += step) {
        if (f > frames) f = frames;
        const Vec e = eye(f);
        Vec hpb = LookAt(e, target(f));
        // Each heading is unwrapped against the previous key's heading (the first against 0), so
        // neighbouring keys never differ by a whole turn.
        heading = hpb.x = UnwrapDegrees(hpb.x, heading);
        m.Add(f, e, hpb);
        if (f == frames) break;
    }
    return m;
}

Motion Linear(std::initializer_list<std::pair<int, Vec>> positions, Vec hpb, int endBehaviour) {
    Motion m;
    m.endBehaviour = endBehaviour;
    // Every key is marked linear, giving straight segments at constant speed.
    for (const auto& [frame, p] : positions) m.Add(frame, p, hpb).linear = true;
    return m;
}

LightDef DistantLight(const std::string& name, std::array<int, 3> colour, double intensity, double heading,
                      double pitch) {
    LightDef l;
    l.name = name;
    l.type = kDistant;
    l.colour = colour;
    l.intensity = Constant(intensity);
    // The light stands at (0, 10, 0); the heading and pitch passed in set its direction.
    l.motion = Still({0, 10, 0}, {heading, pitch, 0});
    return l;
}

LightDef PointLight(const std::string& name, std::array<int, 3> colour, double intensity, Vec position, bool flare) {
    LightDef l;
    l.name = name;
    l.type = kPoint;
    l.colour = colour;
    l.intensity = Constant(intensity);
    l.motion = Still(position);
    l.lensFlare = flare;
    return l;
}

LightDef SpotLight(const std::string& name, std::array<int, 3> colour, double intensity, Vec position, Vec hpb,
                   bool flare) {
    // Starts from PointLight for the name, colour, intensity and flare, then replaces the type and
    // the motion so the light gets a rotation.
    LightDef l = PointLight(name, colour, intensity, position, flare);
    l.type = kSpot;
    l.motion = Still(position, hpb);
    return l;
}

Motion EnvelopeOf(std::initializer_list<std::pair<int, double>> keys, int endBehaviour) {
    Motion m;
    // channels = 1 makes each key carry a single value instead of a position and rotation.
    m.channels = 1;
    m.endBehaviour = endBehaviour;
    for (const auto& [frame, value] : keys) m.Add(frame, value);
    return m;
}

SurfaceDef Planar(const std::string& name, const std::string& image, int axis, Vec size, Vec centre) {
    SurfaceDef s(name);
    s.colourMap = ImageMap{kPlanarMap, axis, size, centre, 1, 1, image};
    return s;
}

SurfaceDef Cylindrical(const std::string& name, const std::string& image, int axis, Vec size, Vec centre,
                       double wrapAround) {
    SurfaceDef s(name);
    s.colourMap = ImageMap{kCylindricalMap, axis, size, centre, wrapAround, 1, image};
    return s;
}

SurfaceDef Spherical(const std::string& name, const std::string& image, int axis, Vec centre, double wrapAround,
                     double wrapAlong) {
    SurfaceDef s(name);
    // A spherical map takes no size argument, so the size is fixed at (1, 1, 1).
    s.colourMap = ImageMap{kSphericalMap, axis, {1, 1, 1}, centre, wrapAround, wrapAlong, image};
    return s;
}

// Uses the SurfaceDef defaults: grey 200, smooth, single-sided, opaque, no maps.
SurfaceDef Plain(const std::string& name) { return SurfaceDef(name); }

}  // namespace forge3d
