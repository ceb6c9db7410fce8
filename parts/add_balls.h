// Adding several metaballs to a field in one pass over its cells, with the values AddBall and
// AddBallApprox give when called once per ball in the same order: the parts' fast path.
#pragma once

#include "render/metaballs.h"

// value := float(value + 1 / sqrt(d²)) per ball in order, the distance and sum in extended
// precision, exactly as AddBall. The AVX2 path works four cells at a time in double precision
// and redoes in extended precision every sum that lies within 2^-40 of a rounding boundary of
// single precision (where double and extended could round differently): the same floats.
void AddBalls(MetaballField& field, const float (*positions)[3], int count);
// value += ReciprocalSqrtEstimate(d²) per ball in order, exactly as AddBallApprox; the AVX2
// path works eight cells at a time.
void AddBallsApprox(MetaballField& field, const float (*positions)[3], int count);
// One of the two, by the 3DNow! flag.
void AddBallsBy(bool approx, MetaballField& field, const float (*positions)[3], int count);

// The paths, for tests and benchmarks: the scalar ones are the per-ball loops of AddBall and
// AddBallApprox; the AVX2 ones run only where the processor has AVX2.
enum class BallPath { Scalar, Avx2 };
bool BallPathRuns(BallPath path);
void AddBallsWith(BallPath path, bool approx, MetaballField& field, const float (*positions)[3], int count);
