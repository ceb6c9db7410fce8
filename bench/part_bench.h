// What the part benchmarks share: the show's start-up as far as one frame of a part needs it,
// and the reference they are read against, a copy of one frame's bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "render/driver.h"
#include "runtime/showstate.h"
#include "screenops/blur.h"
#include "screenops/scaledsprite.h"
#include "video/display.h"

// Headless 32-bit display, second picture, archive, render driver, blur and sprite clip; the
// plain metaball variant unless a benchmark asks for the other. The caller runs its parts'
// precalculations after this, once.
inline void StartPartsForBench() {
    DisplayConfig.headless = true;
    DisplayConfig.mode = 1;
    PrepareDisplay();
    SetDisplayMode(320, 200, 32, AskUser, Display);
    FrameBuffer = Display.work;
    SecondBuffer = static_cast<uint32_t*>(std::calloc(320 * 200, 4));
    SetDataFolder(RU99_BENCH_DATA_DIR);
    SelectArchive(DataPath("zrq.dat"));
    Has3DNow = 0;
    InstallRenderDriver(nullptr);
    Driver.open(320, 200, FrameBuffer);
    SetupBlur(320, 200);
    SetScaledSpriteClip(320, 200);
}

// The reference: copying one frame's bytes.
inline void MemcpyFrame(benchmark::State& state) {
    std::vector<uint32_t> a(320 * 200, 7), b(320 * 200);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 320 * 200 * 4);
}
