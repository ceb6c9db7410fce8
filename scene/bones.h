// Deformation data prepared once per scene: bone rest matrices, rest positions and per-point
// weights, and the per-point differences towards a morph target.
#pragma once

struct Scene;
struct SceneObject;

// For every bone of the object: scaled strength, rest matrix, object-space rest position, and a
// weight per point, normalised so that a point's weights add up to 1 (0 where no bone reaches
// it). The bone parent links must already be set and free of cycles.
void prepareBones(SceneObject& object);
// Copies the object's points as its rest points and stores, per point, the target's position
// and normal minus the object's. Rejects a target with fewer points than the object.
void prepareMorphTarget(SceneObject& object, const SceneObject& target);
