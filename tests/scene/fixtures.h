// Test fixtures for the scene library: small LWOB and ".3d" writers, in-memory files behind the
// scene file reader, and capture of warnings and texture loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "scene/vecmath.h"

using Bytes = std::vector<uint8_t>;

// Big-endian fields of the LightWave object form.
void putBe16(Bytes& out, uint16_t value);
void putBe32(Bytes& out, uint32_t value);
void putBeFloat(Bytes& out, float value);
// Zero-terminated text padded with a zero byte to even length.
void putPaddedText(Bytes& out, const std::string& text);

struct LwoPolygon {
    std::vector<uint16_t> corners;
    int16_t surface = 1;  // 1-based
};

// One SURF sub-chunk: ID and data.
struct SubChunk {
    std::string id;
    Bytes data;
};
SubChunk Flag(uint16_t bits);
SubChunk Colr();
SubChunk Text(const std::string& id, const std::string& text);  // CTEX, TIMG, RIMG
SubChunk Tflg(uint16_t bits);
SubChunk Vec(const std::string& id, Vec3 v);      // TSIZ, TCTR
SubChunk Number(const std::string& id, float f);  // TFP0, TFP1, VTRN

// Builds an LWOB file chunk by chunk.
struct LwoWriter {
    Bytes body;
    LwoWriter& chunk(const std::string& id, const Bytes& data);
    LwoWriter& points(const std::vector<Vec3>& points);
    LwoWriter& surfaces(const std::vector<std::string>& names);
    LwoWriter& polygons(const std::vector<LwoPolygon>& polygons);
    LwoWriter& surf(const std::string& name, const std::vector<SubChunk>& subChunks);
    Bytes bytes() const;  // FORM, length, LWOB, then the chunks
};

// Builds a compiled ".3d" file (little-endian).
struct CompiledSurfaceSpec {
    uint8_t flags = 0;
    std::string texture;  // written when flags has bit 2
};
struct CompiledPolygonSpec {
    std::vector<uint16_t> corners;
    std::vector<float> uv;  // u0 v0 u1 v1 ...
    int16_t surface = 1;
};
Bytes CompiledFile(const std::vector<CompiledSurfaceSpec>& surfaces, const std::vector<Vec3>& points,
                   const std::vector<CompiledPolygonSpec>& polygons);

// Files by name for the scene file reader, the texture names loaded and the warnings given, all
// reset for each test.
extern std::map<std::string, Bytes> memoryFiles;
extern std::vector<std::string> warnings;
extern std::vector<std::string> filesAsked;

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

Bytes AsBytes(const std::string& text);

// A small LWOB object: a unit square of two triangles on surface "Skin", nothing else.
Bytes SquareObject(int pointCount = 4);
