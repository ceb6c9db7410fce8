// A sound device that stops asking for sound mid-show (unplugged, its server gone): the music's
// clock goes on in real time, silent, instead of standing still with the show frozen on a frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "assets/datafiles.h"
#include "platform/audio.h"
#include "runtime/musickit.h"
#include "show/sequence.h"

namespace {

double KitSeconds() { return KitTimerNow() / 65536.0; }

TEST(AudioStall, TheClockGoesOnWhenTheDeviceStops) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SetDataFolder(RU99_TEST_DATA_DIR);
    MusicConfig = MusicSettings{};
    MusicConfig.audio = "default";
    ASSERT_TRUE(OpenMusic(FirstModuleParts())) << MusicFailureCause();
    StartFirstModule();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double before = KitSeconds();
    EXPECT_GT(before, 0.1);  // the device's callbacks drive the clock
    platform::AudioClose();  // no more callbacks, as when the device goes away
    const auto stopped = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    double after = KitSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double later = KitSeconds();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count();
    // Once the stall is noticed the clock catches up with real time, as if the device had played
    // on, and never runs ahead of it.
    EXPECT_GT(later - before, elapsed - 0.3) << before << " " << after << " " << later;
    EXPECT_LE(later - before, elapsed + 0.1);
    EXPECT_GT(later, after);
    StopFirstModule();
}

}  // namespace
