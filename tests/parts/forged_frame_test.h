// A fixture for frame tests on the forged data: the archive selected, the render driver open on
// a picture of the test's own (pre-filled with 0x123456, so untouched pixels show), the sprite
// clip and blur set up, the plain metaball variant; FrameBuffer is restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/archive.h"
#include "assets/datafiles.h"
#include "render/driver.h"
#include "runtime/showstate.h"
#include "screenops/blur.h"
#include "screenops/scaledsprite.h"
#include "video/display.h"

class ForgedFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDataFolder(RU99_TEST_DATA_DIR);
        SelectArchive(DataPath("zrq.dat"));
        savedFrame_ = FrameBuffer;
        FrameBuffer = picture_.data();
        InstallRenderDriver(nullptr);
        DefaultOpen(320, 200, FrameBuffer);
        SetScaledSpriteClip(320, 200);
        SetupBlur(320, 200);
        Has3DNow = 0;
    }
    void TearDown() override { FrameBuffer = savedFrame_; }
    std::vector<uint32_t> picture_ = std::vector<uint32_t>(320 * 200, 0x123456);
    uint32_t* savedFrame_ = nullptr;
};
