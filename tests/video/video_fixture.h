// A clean emulated machine for each display test: default card, headless, nothing presented.
#pragma once

#include <gtest/gtest.h>

#include "video/bios.h"
#include "video/display.h"
#include "video/output.h"

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        video::ResetMachine();
        DisplayConfig = DisplaySettings{};
        DisplayConfig.headless = true;
        video::ResetPresentedFrames();
        SetFramePresentedHook(nullptr);
    }
    void TearDown() override {
        SetFramePresentedHook(nullptr);
        DisplayConfig = DisplaySettings{};
    }
    // Prepares the display and sets choice `mode`; the result of SetDisplayMode.
    int SetMode(int mode, DisplayInfo& info) {
        PrepareDisplay();
        DisplayConfig.mode = mode;
        return SetDisplayMode(320, 200, 32, AskUser, info);
    }
};
