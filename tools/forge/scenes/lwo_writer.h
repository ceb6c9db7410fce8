// Writers of the two object forms: LightWave objects (IFF LWOB, big-endian) and the compiled
// little-endian ".3d" mesh with its own texture coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/scenes/model.h"

namespace forge3d {

// Why a model cannot be written (too many points, a polygon of more corners than the loader
// takes, a surface index out of range, a transparent surface without a colour map ...), or "".
std::string CheckModel(const Model& model);

// FORM LWOB with PNTS, SRFS, POLS and one SURF per surface (COLR, FLAG, DIFF, VTRN, CTEX, TIMG,
// TFLG, TSIZ, TCTR, TFP0, TFP1, RIMG, RFLT). Images are named with an "Images\" path.
// The model must pass CheckModel.
std::vector<uint8_t> WriteLwob(const Model& model);

// The compiled form: surface records (flags, colour, texture base name), points, and polygons
// with per-corner u, v from model.uv (v stored as 1 - v, as the loader turns it back).
std::vector<uint8_t> WriteCompiledMesh(const Model& model);

// Base name of an image file name: "t006.jpg" -> "t006".
std::string ImageBaseName(const std::string& image);

}  // namespace forge3d
