// One frame of a LightWave scene: motions evaluated, the camera, parent chains, bones,
// metamorph, the three light types, and every polygon handed to the driver in two passes.
#pragma once

#include "scene/vecmath.h"

struct RenderView;
struct Scene;

// The camera of the frame being rendered: a world point w has view coordinates C·(w - position).
struct ViewTransform {
    Matrix3 camera;
    Vec3 position;
};
extern ViewTransform CameraTransform;  // set first by every RenderScene

// Draws the scene at the (fractional) frame through the installed driver's operations; the
// view is handed on to drawPolygon and the flare operations. The motions' current values, the
// deformed, transformed and lit points and the lights' view-space position and direction stay
// in the scene. Parent chains deeper than kMaxParentDepth (scene/scene.h), or naming an item
// that does not exist, end the program (FatalError).
void RenderScene(Scene& scene, float frame, RenderView& view);

// The dissolve test: hidden when the value's 32-bit pattern, as a signed integer, is 0x3F000000
// (0.5) or more; every negative value shows.
bool DissolveHides(float dissolve);
