// Shared steps of the metaball parts: field reset, variant choice, view transform, projection.
#include "parts/metaball_common.h"

#include "render/driver.h"
#include "render/fixedpoint.h"

namespace {
using X = X87Float;
}  // namespace

// Only the value member is copied, over the shorter of the two grids; cells past that length in
// work are left as they were.
void CopyFieldValues(const MetaballField& base, MetaballField& work) {
    const size_t cells = base.cells.size() < work.cells.size() ? base.cells.size() : work.cells.size();
    const MetaballCell* from = base.cells.data();
    MetaballCell* to = work.cells.data();
    for (size_t i = 0; i < cells; ++i) to[i].value = from[i].value;
}

int PolygoniseBy(bool approx, const MetaballField& field, FieldTriangle* triangles, int maximum) {
    return approx ? PolygoniseFieldApprox(field, triangles, maximum) : PolygoniseField(field, triangles, maximum);
}

// The rare sums near a rounding boundary, in extended precision as the show formed them.
float ExtendedDotSlow(float a, float b, float c, float x, float y, float z) {
    // Summed left to right as ((a x + b y) + c z) in extended precision, then rounded once to
    // float.
    return float(X(a) * x + X(b) * y + X(c) * z);
}

float ExtendedDotPlusSlow(float a, float b, float c, float x, float y, float z, float d) {
    return float(X(a) * x + X(b) * y + X(c) * z + d);
}

// The product is formed in double before truncation; with scale 58388608, a gradient of 0.5 gives
// 29194304.
float GradientTexel(float gradient, float scale) { return float(TruncToInt32(double(gradient) * scale)); }

int ClipBlob(ClipList<BlobVertex>& list) {
    const ViewPlaneNormals planes = MakeViewPlaneNormals(View.sinA1, View.cosA1, View.sinA2, View.cosA2);
    for (const auto& n : planes.n)
        for (int c = 0; c < list.count; ++c) {
            const BlobVertex& q = list.vertex[c];
            const double d = n[0] * q.x + n[1] * q.y + n[2] * q.z;
            // A NaN dot product fails d >= 0, so such a vertex sends the list through the full
            // clip.
            if (!(d >= 0)) return ClipToView(View, list);
        }
    // Fewer than 3 vertices report 0, so callers can skip the triangle with a single < 3 test.
    return list.count < 3 ? 0 : list.count;
}

void ProjectAndDraw(const ClipList<BlobVertex>& list, PolygonJob& job, int cx) {
    for (int c = 0; c < list.count; ++c) {
        const BlobVertex& v = list.vertex[c];
        const PartProjection s = ProjectForPart(v.x, v.y, v.z, cx);
        job.x[c] = s.x;
        job.y[c] = s.y;
        job.depth[c] = s.depth;
        job.u[c] = TruncToInt32(v.u);
        job.v[c] = TruncToInt32(v.v);
    }
    // The count is set after the per-vertex arrays are filled, because the clip can leave more or
    // fewer than 3 vertices.
    job.count = list.count;
    RasterizePolygon(job);
}

void DrawEnvironmentBlobs(const FieldTriangle* triangles, int count, const Matrix3& m, float distance, int cx,
                          PolygonJob& job) {
    ClipList<BlobVertex> list;
    for (int n = 0; n < count; ++n) {
        list.count = 3;
        for (int c = 0; c < 3; ++c) {
            const FieldVertex& p = triangles[n].v[c];
            const Vec3 q = ViewPoint(m, p.x, p.y, p.z, distance);
            list.vertex[c] = {q.x, q.y, q.z, GradientTexel(p.gx, kEnvironmentScale),
                              GradientTexel(p.gy, kEnvironmentScale)};
        }
        // Triangles clipped away entirely are skipped without touching the job.
        if (ClipBlob(list) < 3) continue;
        ProjectAndDraw(list, job, cx);
    }
}
