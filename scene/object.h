// Object loading: LightWave objects (IFF LWOB, big-endian) and the compiled little-endian ".3d"
// form, into the Mesh of a scene object.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "scene/mesh.h"

struct SceneObject;

// Fills the object's mesh from the file name (bare, ending ".lwo"), found in the data folder or
// the archive; when there is no such file, from the compiled form of the same name. Malformed
// data ends the program with a message naming the file.
void loadObject(std::string_view name, SceneObject& object);
// The compiled form: the extension after the last "." becomes "3d". When that file does not
// exist either, the mesh stays empty and a warning names both files.
void loadCompiledMesh(std::string_view name, SceneObject& object);

// The same loaders on bytes in memory; name is used in messages only. They throw ShowFailure
// (FatalError) on anything that would read outside the data or break a later stage.
void parseObject(std::span<const uint8_t> bytes, std::string_view name, Mesh& mesh);
void parseCompiledMesh(std::span<const uint8_t> bytes, std::string_view name, Mesh& mesh);
