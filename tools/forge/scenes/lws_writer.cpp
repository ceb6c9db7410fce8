// The scene text writer: header, objects (motions, envelopes, bones), lights, camera, in the
// order and layout of a LightWave 5 scene file.
#include "tools/forge/scenes/lws_writer.h"

#include <cmath>
#include <cstdio>

namespace forge3d {

// The nine channels are stored as position, then heading, pitch, bank, then scale. The returned
// reference points into keys and is valid only until the next Add.
Key& Motion::Add(int frame, Vec position, Vec hpb, Vec scale) {
    Key k;
    k.frame = frame;
    k.values = {position.x, position.y, position.z, hpb.x, hpb.y, hpb.z, scale.x, scale.y, scale.z};
    keys.push_back(k);
    return keys.back();
}

// Only values[0] is set. This does not change channels, so a 1-channel motion must set channels
// itself, as Constant does.
Key& Motion::Add(int frame, double value) {
    Key k;
    k.frame = frame;
    k.values[0] = value;
    keys.push_back(k);
    return keys.back();
}

// One key at frame 0, with the default 9 channels and end behaviour stop.
Motion Still(Vec position, Vec hpb, Vec scale) {
    Motion m;
    m.Add(0, position, hpb, scale);
    return m;
}

// channels is set before the key so that CheckMotion's 1-channel test passes.
Motion Constant(double value) {
    Motion m;
    m.channels = 1;
    m.Add(0, value);
    return m;
}

// Returns the size after the push, which is the 1-based number: the first object is 1. Objects and
// lights are numbered separately.
int SceneDef::Add(ObjectDef object) {
    objects.push_back(std::move(object));
    return static_cast<int>(objects.size());
}

int SceneDef::Add(LightDef light) {
    lights.push_back(std::move(light));
    return static_cast<int>(lights.size());
}

// Magnitudes below 5e-7 print as "0", so -0.0 and -1e-9 both give "0". Otherwise %.6g keeps six
// significant digits, so 0.1234567 gives "0.123457", while 1234567 gives "1.23457e+06".
std::string Number(double value) {
    if (std::fabs(value) < 5e-7) return "0";
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

namespace {

// The channel count must equal what the caller expects (9 for motions, 1 for envelopes). Frames
// must strictly increase, so a repeated frame fails. A repeating motion needs its last key after
// frame 0. Only the first `channels` values are tested for finiteness.
std::string CheckMotion(const Motion& m, int channels, const std::string& what) {
    if (m.channels != channels) return what + " has " + std::to_string(m.channels) + " channels";
    if (m.keys.empty()) return what + " has no keys";
    for (size_t i = 1; i < m.keys.size(); ++i)
        if (m.keys[i].frame <= m.keys[i - 1].frame)
            return what + ": key frames do not increase at key " + std::to_string(i + 1);
    if (m.endBehaviour < 0 || m.endBehaviour > 2) return what + " has end behaviour " + std::to_string(m.endBehaviour);
    if (m.endBehaviour == kEndRepeat && m.keys.back().frame <= 0) return what + " repeats with no length";
    for (const Key& k : m.keys)
        for (int c = 0; c < channels; ++c)
            if (!std::isfinite(k.values[static_cast<size_t>(c)])) return what + " has a value that is not finite";
    return "";
}

// A name the loader reads as one token and never mistakes for one of its keywords.
bool IsNameToken(const std::string& s) {
    // Rejecting these stops a name such as "LoadObject" or "(envelope)" from being read as a
    // keyword.
    static const char* const kKeywords[] = {
        "AddNullObject", "LoadObject", "ObjectMotion", "ParentObject", "BoneFalloffType", "PivotPoint",
        "ObjDissolve", "Metamorph", "MorphTarget", "AddBone", "BoneActive", "BoneRestPosition",
        "BoneRestDirection", "BoneStrength", "BoneMotion", "BoneLimitedRange", "BoneMinRange", "BoneMaxRange",
        "ScaleBoneStrength", "BoneRestLength", "AddLight", "LightMotion", "LightType", "LensFlare", "LightColor",
        "LgtIntensity", "FlareIntensity", "ZoomFactor", "CameraMotion", "EndBehavior", "PreviewFirstFrame",
        "PreviewLastFrame", "PreviewFrameStep", "FramesPerSecond", "(envelope)"};
    if (s.empty()) return false;
    for (const char* k : kKeywords)
        if (s == k) return false;
    // Rejects spaces, tabs, control characters and anything above '~'. A byte with its high bit
    // set fails one test or the other, whether char is signed or not.
    for (char c : s)
        if (c <= ' ' || c > '~') return false;
    return true;
}

void Line(std::string& out, const std::string& text) {
    out += text;
    out += '\n';
}

// Writes the channel count, the key count, then two lines per key, then EndBehavior. Still({0, 0,
// -10}) gives "  9", "  1", "  0 0 -10 0 0 0 1 1 1", "  0 0 0 0 0", "  EndBehavior 1".
void WriteBlock(std::string& out, const Motion& m) {
    Line(out, "  " + std::to_string(m.channels));
    Line(out, "  " + std::to_string(m.keys.size()));
    for (const Key& k : m.keys) {
        // The starting space plus each value's own leading space gives the same two-space indent
        // as the other lines.
        std::string values = " ";
        for (int c = 0; c < m.channels; ++c) values += " " + Number(k.values[static_cast<size_t>(c)]);
        Line(out, values);
        Line(out, "  " + std::to_string(k.frame) + " " + (k.linear ? "1" : "0") + " " + Number(k.tension) + " " +
                      Number(k.continuity) + " " + Number(k.bias));
    }
    Line(out, "  EndBehavior " + std::to_string(m.endBehaviour));
}

// Motions always use the block form, labelled "(unnamed)".
void WriteMotion(std::string& out, const char* keyword, const Motion& m) {
    Line(out, std::string(keyword) + " (unnamed)");
    WriteBlock(out, m);
}

// An envelope of one key is written as a plain number, as LightWave does.
void WriteEnvelope(std::string& out, const char* keyword, const Motion& m) {
    // Only values[0] survives; the key's frame, linear flag and spline parameters are dropped.
    if (m.keys.size() == 1) {
        Line(out, std::string(keyword) + " " + Number(m.keys[0].values[0]));
        return;
    }
    Line(out, std::string(keyword) + " (envelope)");
    WriteBlock(out, m);
}

// Does no range check. CheckScene bounds light colours but not the backdrop.
std::string RgbText(const std::array<int, 3>& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

}  // namespace

// Returns the first failure found. It requires firstFrame >= 0 and lastFrame >= firstFrame, with
// equal allowed. A parent or morph target of 0 means none; a self-reference or a number above the
// object count fails.
std::string CheckScene(const SceneDef& s) {
    if (s.lastFrame < s.firstFrame || s.firstFrame < 0) return "frame range " + std::to_string(s.firstFrame) + " to " + std::to_string(s.lastFrame);
    if (s.objects.size() > 256 || s.lights.size() > 256) return "more than 256 objects or lights";
    const int objectCount = static_cast<int>(s.objects.size());
    for (size_t i = 0; i < s.objects.size(); ++i) {
        const ObjectDef& o = s.objects[i];
        const std::string what = "object " + std::to_string(i + 1) + (o.path.empty() ? " (null)" : " (" + o.path + ")");
        if (!o.path.empty() && !IsNameToken(o.path)) return what + ": the path is not one name token";
        // Object numbers follow the order of s.objects, which is also the order WriteLws writes
        // them.
        if (o.parent < 0 || o.parent > objectCount || o.parent == static_cast<int>(i + 1))
            return what + ": parent " + std::to_string(o.parent) + " does not exist";
        if (o.morphTarget < 0 || o.morphTarget > objectCount || o.morphTarget == static_cast<int>(i + 1))
            return what + ": morph target " + std::to_string(o.morphTarget) + " does not exist";
        // A metamorph needs a target, but a target without a metamorph envelope passes.
        if (o.metamorph && o.morphTarget == 0) return what + ": a metamorph envelope without a morph target";
        if (o.boneFalloffType < 0 || o.boneFalloffType > 4) return what + ": bone falloff type " + std::to_string(o.boneFalloffType);
        if (!o.bones.empty() && o.path.empty()) return what + ": a null object cannot have bones";
        if (auto e = CheckMotion(o.motion, 9, what + " motion"); !e.empty()) return e;
        if (o.dissolve)
            if (auto e = CheckMotion(*o.dissolve, 1, what + " dissolve"); !e.empty()) return e;
        if (o.metamorph)
            if (auto e = CheckMotion(*o.metamorph, 1, what + " metamorph"); !e.empty()) return e;
        // Bone parents number the bones of this object only.
        const int boneCount = static_cast<int>(o.bones.size());
        for (size_t j = 0; j < o.bones.size(); ++j) {
            const BoneDef& b = o.bones[j];
            const std::string bone = what + " bone " + std::to_string(j + 1);
            if (!IsNameToken(b.name)) return bone + ": the name is not one name token";
            if (b.parent < 0 || b.parent > boneCount || b.parent == static_cast<int>(j + 1))
                return bone + ": parent " + std::to_string(b.parent) + " does not exist";
            if (b.restLength <= 0) return bone + ": rest length must be above 0";
            if (auto e = CheckMotion(b.motion, 9, bone + " motion"); !e.empty()) return e;
        }
    }
    for (size_t i = 0; i < s.lights.size(); ++i) {
        const LightDef& l = s.lights[i];
        const std::string what = "light " + std::to_string(i + 1) + " (" + l.name + ")";
        if (!IsNameToken(l.name)) return what + ": the name is not one name token";
        if (l.parent < 0 || l.parent > objectCount) return what + ": parent " + std::to_string(l.parent) + " does not exist";
        if (l.type < 0 || l.type > 2) return what + ": light type " + std::to_string(l.type);
        for (int c : l.colour)
            if (c < 0 || c > 255) return what + ": colour outside 0 ... 255";
        if (auto e = CheckMotion(l.motion, 9, what + " motion"); !e.empty()) return e;
        if (auto e = CheckMotion(l.intensity, 1, what + " intensity"); !e.empty()) return e;
        if (auto e = CheckMotion(l.flareIntensity, 1, what + " flare intensity"); !e.empty()) return e;
    }
    // The camera is checked last, after every object and light.
    if (auto e = CheckMotion(s.camera, 9, "the camera motion"); !e.empty()) return e;
    return "";
}

// Expects a scene that passed CheckScene. It writes the fixed header, each object followed by its
// bones, then ambient, lights, camera and backdrop. The preview range copies the render range.
std::string WriteLws(const SceneDef& s) {
    std::string out;
    Line(out, "LWSC");
    Line(out, "1");
    Line(out, "");
    Line(out, "FirstFrame " + std::to_string(s.firstFrame));
    Line(out, "LastFrame " + std::to_string(s.lastFrame));
    Line(out, "FrameStep 1");
    Line(out, "PreviewFirstFrame " + std::to_string(s.firstFrame));
    Line(out, "PreviewLastFrame " + std::to_string(s.lastFrame));
    Line(out, "PreviewFrameStep 1");
    Line(out, "FramesPerSecond " + Number(s.framesPerSecond));
    Line(out, "");

    for (const ObjectDef& o : s.objects) {
        if (o.path.empty()) Line(out, "AddNullObject");
        else Line(out, "LoadObject " + o.path);
        Line(out, "ShowObject 6 7");
        WriteMotion(out, "ObjectMotion", o.motion);
        // ParentObject is omitted for 0, which means no parent.
        if (o.parent) Line(out, "ParentObject " + std::to_string(o.parent));
        if (o.dissolve) WriteEnvelope(out, "ObjDissolve", *o.dissolve);
        if (o.metamorph) WriteEnvelope(out, "Metamorph", *o.metamorph);
        // A morph target is always written with MorphSurfaces 0.
        if (o.morphTarget) {
            Line(out, "MorphTarget " + std::to_string(o.morphTarget));
            Line(out, "MorphSurfaces 0");
        }
        // The pivot is written only when some component is nonzero.
        if (o.pivot.x != 0 || o.pivot.y != 0 || o.pivot.z != 0)
            Line(out, "PivotPoint " + Number(o.pivot.x) + " " + Number(o.pivot.y) + " " + Number(o.pivot.z));
        // The falloff type is written only for objects with bones.
        if (!o.bones.empty()) Line(out, "BoneFalloffType " + std::to_string(o.boneFalloffType));
        Line(out, "ShadowOptions 7");
        // Each bone starts after a blank line; its ParentObject line reuses the object keyword but
        // gives a bone number within this object.
        for (const BoneDef& b : o.bones) {
            Line(out, "");
            Line(out, "AddBone");
            Line(out, "BoneName " + b.name);
            Line(out, "ShowBone 1 -1");
            Line(out, "BoneActive 1");
            Line(out, "BoneRestPosition " + Number(b.restPosition.x) + " " + Number(b.restPosition.y) + " " +
                          Number(b.restPosition.z));
            Line(out, "BoneRestDirection " + Number(b.restDirection.x) + " " + Number(b.restDirection.y) + " " +
                          Number(b.restDirection.z));
            Line(out, "BoneRestLength " + Number(b.restLength));
            Line(out, std::string("ScaleBoneStrength ") + (b.scaleStrength ? "1" : "0"));
            Line(out, "BoneStrength " + Number(b.strength));
            // The range lines are written only for a limited bone.
            if (b.limitedRange) {
                Line(out, "BoneLimitedRange");
                Line(out, "BoneMinRange " + Number(b.minRange));
                Line(out, "BoneMaxRange " + Number(b.maxRange));
            }
            WriteMotion(out, "BoneMotion", b.motion);
            if (b.parent) Line(out, "ParentObject " + std::to_string(b.parent));
        }
        Line(out, "");
    }

    // Ambient light is fixed at white with zero intensity.
    Line(out, "AmbientColor 255 255 255");
    Line(out, "AmbIntensity 0");
    Line(out, "");
    for (const LightDef& l : s.lights) {
        Line(out, "AddLight");
        Line(out, "LightName " + l.name);
        Line(out, "ShowLight 0 7");
        WriteMotion(out, "LightMotion", l.motion);
        if (l.parent) Line(out, "ParentObject " + std::to_string(l.parent));
        Line(out, "LightColor " + RgbText(l.colour));
        // The default Constant(1.0) is written as "LgtIntensity 1".
        WriteEnvelope(out, "LgtIntensity", l.intensity);
        Line(out, "LightType " + std::to_string(l.type));
        // Cone and edge angles are written only for spot lights.
        if (l.type == kSpot) {
            Line(out, "ConeAngle " + Number(l.coneAngle));
            Line(out, "EdgeAngle " + Number(l.edgeAngle));
        }
        // The flare intensity envelope is written only when the lens flare is on.
        if (l.lensFlare) {
            Line(out, "LensFlare 1");
            WriteEnvelope(out, "FlareIntensity", l.flareIntensity);
            Line(out, "FlareDissolve 0");
        }
        Line(out, "ShadowCasting 1");
        Line(out, "");
    }

    Line(out, "ShowCamera 1 7");
    WriteMotion(out, "CameraMotion", s.camera);
    // The default zoom of 2.0 is written as "ZoomFactor 2".
    Line(out, "ZoomFactor " + Number(s.zoom));
    Line(out, "Resolution 1");
    Line(out, "Antialiasing 0");
    Line(out, "");
    Line(out, "SolidBackdrop 1");
    Line(out, "BackdropColor " + RgbText(s.backdrop));
    Line(out, "FogType 0");
    Line(out, "");
    Line(out, "ViewMode 5");
    Line(out, "GridSize 1");
    return out;
}

}  // namespace forge3d
