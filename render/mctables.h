// The marching-cubes tables, built at compile time from the cube's corner and edge numbering:
// per cube index (bit i set when corner i is inside), the edges the surface crosses and the
// triangles, three edge indices each, -1 terminated.
#pragma once

#include <cstdint>

// Corner i's offset in grid points along x, y, z from the cube's base point.
inline constexpr int kCubeCorner[8][3] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
                                          {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}};
// Edge e runs from its first corner to its second (the direction of interpolation).
inline constexpr int kCubeEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                         {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

struct MarchingCubesTables {
    uint16_t edges[256];          // 12-bit masks of the crossed edges
    int8_t triangles[256][16];    // edge indices, three per triangle, -1 after the last
};

namespace mc {

// On every face the segments cut off the inside corners (an inside corner never joins the one
// diagonally across a face through that face), so two cubes sharing a face agree on it and
// the surface is closed. Each loop of segments is one polygon, fanned from its lowest edge,
// wound so that its normal by the right-hand rule points from the inside corners outward.
constexpr MarchingCubesTables BuildTables() {
    MarchingCubesTables t{};
    // The four corners of each face in counter-clockwise order seen from outside.
    int faces[6][4] = {};
    for (int f = 0; f < 6; ++f) {
        const int axis = f / 2, side = f % 2;
        int on[4] = {}, n = 0;
        for (int c = 0; c < 8; ++c)
            if (kCubeCorner[c][axis] == side) on[n++] = c;
        auto adjacent = [](int a, int b) {
            int differ = 0;
            for (int k = 0; k < 3; ++k) differ += kCubeCorner[a][k] != kCubeCorner[b][k];
            return differ == 1;
        };
        int cycle[4] = {on[0], -1, -1, -1};
        for (int k = 1; k < 4; ++k) {
            if (adjacent(on[0], on[k])) cycle[cycle[1] < 0 ? 1 : 3] = on[k];
            else cycle[2] = on[k];
        }
        // (c1 - c0) × (c2 - c1) must point along the outward normal.
        int a[3] = {}, b[3] = {};
        for (int k = 0; k < 3; ++k) {
            a[k] = kCubeCorner[cycle[1]][k] - kCubeCorner[cycle[0]][k];
            b[k] = kCubeCorner[cycle[2]][k] - kCubeCorner[cycle[1]][k];
        }
        const int cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if (cross[axis] * (side ? 1 : -1) < 0) {
            int s = cycle[1];
            cycle[1] = cycle[3], cycle[3] = s;
        }
        for (int k = 0; k < 4; ++k) faces[f][k] = cycle[k];
    }
    auto edgeBetween = [](int a, int b) {
        for (int e = 0; e < 12; ++e)
            if ((kCubeEdge[e][0] == a && kCubeEdge[e][1] == b) || (kCubeEdge[e][0] == b && kCubeEdge[e][1] == a)) return e;
        return -1;
    };

    for (int index = 0; index < 256; ++index) {
        auto inside = [index](int corner) { return (index >> corner & 1) != 0; };
        uint16_t mask = 0;
        for (int e = 0; e < 12; ++e)
            if (inside(kCubeEdge[e][0]) != inside(kCubeEdge[e][1])) mask = uint16_t(mask | 1 << e);
        t.edges[index] = mask;

        // next[e]: walking a face counter-clockwise, the segment from the edge where a run of
        // inside corners begins to the edge where that run ends.
        int next[12] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        for (const auto& face : faces) {
            for (int k = 0; k < 4; ++k) {
                const int from = face[k], to = face[(k + 1) % 4];
                if (inside(from) || !inside(to)) continue;
                int j = (k + 1) % 4;
                while (!(inside(face[j]) && !inside(face[(j + 1) % 4]))) j = (j + 1) % 4;
                next[edgeBetween(from, to)] = edgeBetween(face[j], face[(j + 1) % 4]);
            }
        }
        int written = 0;
        bool used[12] = {};
        for (int e = 0; e < 12; ++e) {
            if (!(mask >> e & 1) || used[e]) continue;
            int loop[12] = {}, n = 0;
            for (int k = e; !used[k]; k = next[k]) used[k] = true, loop[n++] = k;
            for (int k = 1; k + 1 < n; ++k) {
                t.triangles[index][written++] = int8_t(loop[0]);
                t.triangles[index][written++] = int8_t(loop[k]);
                t.triangles[index][written++] = int8_t(loop[k + 1]);
            }
        }
        for (int k = written; k < 16; ++k) t.triangles[index][k] = -1;
    }
    return t;
}

}  // namespace mc

inline constexpr MarchingCubesTables kMarchingCubes = mc::BuildTables();
