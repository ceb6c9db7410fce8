// Texture coordinates of a vertex from its surface's planar, cylindrical or spherical image map.
#pragma once

#include "scene/vecmath.h"

// Writes u and v of an object-space position for SurfaceTable entry surfaceIndex; any texture
// type other than the three image maps gives u = v = 0. Nothing is wrapped into 0 ... 1.
void projectTexture(float& u, float& v, int surfaceIndex, Vec3 position);
