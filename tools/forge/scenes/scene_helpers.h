// Small helpers the recipes share: cameras that look at a moving target, the three light
// kinds, and surfaces with each kind of image map.
#pragma once

#include <functional>
#include <string>

#include "tools/forge/scenes/lws_writer.h"
#include "tools/forge/scenes/model.h"

namespace forge3d {

// Heading, pitch and bank that look from `eye` at `target`.
Vec LookAt(Vec eye, Vec target, double bank = 0);

// A motion keyed every `step` frames from 0 to `frames` (and at `frames`), placed at eye(f)
// and turned to look at target(f); headings are unwrapped from key to key.
Motion Track(const std::function<Vec(double)>& eye, const std::function<Vec(double)>& target, int frames, int step,
             int endBehaviour = kEndStop);

// Straight-line motion through the keys (linear segments): constant speed between keys.
Motion Linear(std::initializer_list<std::pair<int, Vec>> positions, Vec hpb = {}, int endBehaviour = kEndStop);

LightDef DistantLight(const std::string& name, std::array<int, 3> colour, double intensity, double heading,
                      double pitch);
LightDef PointLight(const std::string& name, std::array<int, 3> colour, double intensity, Vec position,
                    bool flare = false);
LightDef SpotLight(const std::string& name, std::array<int, 3> colour, double intensity, Vec position, Vec hpb,
                   bool flare = false);

// A 1-channel envelope through (frame, value) keys.
Motion EnvelopeOf(std::initializer_list<std::pair<int, double>> keys, int endBehaviour = kEndStop);

// Surfaces.
SurfaceDef Planar(const std::string& name, const std::string& image, int axis, Vec size, Vec centre = {});
SurfaceDef Cylindrical(const std::string& name, const std::string& image, int axis, Vec size, Vec centre,
                       double wrapAround = 1);
SurfaceDef Spherical(const std::string& name, const std::string& image, int axis, Vec centre, double wrapAround = 1,
                     double wrapAlong = 1);
SurfaceDef Plain(const std::string& name);  // smooth, untextured: drawn in the lights' colour

}  // namespace forge3d
