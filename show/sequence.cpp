// The order of the show.
#include "show/sequence.h"

#include <iterator>

#include "parts/bent_tube.h"
#include "parts/bouncing_blobs.h"
#include "parts/credits.h"
#include "parts/desert.h"
#include "parts/fly_scenes.h"
#include "parts/greets.h"
#include "parts/model_balls.h"
#include "parts/opening_walk.h"
#include "parts/poem_walk.h"
#include "parts/sphere_blobs.h"
#include "parts/stills.h"

namespace {

// PrecalcDesert takes two arguments, and ShowPart's precalc slot is called with none. This wrapper
// gives it that form with the arguments fixed.
void PrecalcDesertCentre() { PrecalcDesert(160, 100); }

constexpr ShowPart kOpeningWalk{"opening-walk", PrecalcOpeningWalk, RunOpeningWalk, kOpeningWalkEndMark};
constexpr ShowPart kStills{"stills", PrecalcStills, RunStills, kStillsEndMark};
constexpr ShowPart kBentTube{"bent-tube", PrecalcBentTube, RunBentTube, kBentTubeEndMark};
constexpr ShowPart kSphereBlobs{"sphere-blobs", PrecalcSphereBlobs, RunSphereBlobs, kSphereBlobsEndMark};
// Fly-scenes, credits and poem-walk carry -1 where the other parts carry a named end-mark
// constant.
constexpr ShowPart kFlyScenes{"fly-scenes", PrecalcFlyScenes, RunFlyScenes, -1};
constexpr ShowPart kCredits{"credits", PrecalcCredits, RunCredits, -1};
constexpr ShowPart kModelBalls{"model-balls", PrecalcModelBalls, RunModelBalls, kModelBallsEndMark};
constexpr ShowPart kDesert{"desert", PrecalcDesertCentre, RunDesert, kDesertEndMark};
constexpr ShowPart kBouncingBlobs{"bouncing-blobs", PrecalcBouncingBlobs, RunBouncingBlobs, kBouncingBlobsEndMark};
constexpr ShowPart kGreetings{"greetings", PrecalcGreets, RunGreets, kGreetsEndMark};
constexpr ShowPart kPoemWalk{"poem-walk", PrecalcPoemWalk, RunPoemWalk, -1};

// The parts played while the first module sounds, in show order. RunShow plays PlayedParts indices
// 0 to this size minus one against that module, so this list must match kPlayed's first seven
// entries one for one.
constexpr ShowPart kFirst[] = {kOpeningWalk, kStills,  kBentTube,  kSphereBlobs,
                               kFlyScenes,   kCredits, kModelBalls};
// The parts played after the module change. They must match the tail of kPlayed in the same order.
constexpr ShowPart kSecond[] = {kDesert, kBouncingBlobs, kGreetings, kPoemWalk};
// The show order. Indices in this table are what --start, --end and FindPart use.
constexpr ShowPart kPlayed[] = {kOpeningWalk, kStills,      kBentTube,      kSphereBlobs,
                                kFlyScenes,   kCredits,     kModelBalls,    kDesert,
                                kBouncingBlobs, kGreetings, kPoemWalk};
// Only the counts are checked. Keeping the same parts in the same order as kFirst then kSecond is
// up to whoever edits these tables.
static_assert(std::size(kPlayed) == std::size(kFirst) + std::size(kSecond));
// Tables are built in this order; parts that draw random numbers in their precalc depend on it.
constexpr ShowPart kPrecalc[] = {kSphereBlobs, kBouncingBlobs, kBentTube, kOpeningWalk,
                                 kFlyScenes,   kCredits,       kPoemWalk, kStills,
                                 kGreetings,   kDesert,        kModelBalls};

}  // namespace

std::span<const ShowPart> FirstModuleParts() { return kFirst; }
std::span<const ShowPart> SecondModuleParts() { return kSecond; }
// This differs from play order, e.g. sphere-blobs is built first but plays fourth.
std::span<const ShowPart> PrecalcOrder() { return kPrecalc; }
std::span<const ShowPart> PlayedParts() { return kPlayed; }

// Names are compared exactly, so case matters. Numbers are 1-based: "3" gives index 2 (bent-tube),
// while "0", "12" or "03" give -1. At each index the name is tried before the number.
int FindPart(const std::string& nameOrNumber) {
    for (size_t i = 0; i < std::size(kPlayed); ++i)
        if (nameOrNumber == kPlayed[i].name || nameOrNumber == std::to_string(i + 1)) return static_cast<int>(i);
    return -1;
}

// The separator goes before every entry but the first. This yields "1 opening-walk, 2 stills, ...,
// 11 poem-walk".
std::string PartNameList() {
    std::string list;
    for (size_t i = 0; i < std::size(kPlayed); ++i)
        list += (i ? ", " : "") + std::to_string(i + 1) + " " + kPlayed[i].name;
    return list;
}
