// The frame clock and the Escape path.
#include "runtime/clock.h"

#include "platform/keyboard.h"
#include "runtime/musickit.h"
#include "runtime/showlog.h"
#include "video/display.h"

double ShowClock = 0.0;
int32_t MusicPosition = 0;
uint8_t LastKey = 0;

void UpdateClock() {
    int32_t mark = KitChannelSync(0);
    if (mark != MusicPosition) ShowLog("sync %d", mark);
    MusicPosition = mark;
    ShowClock = static_cast<double>(KitTimerNow()) * 1.52587890625e-05;  // 1/65536 s a count
}

int FrameTick() {
    UpdateClock();
    if (!platform::KeyWaiting()) return 0;
    LastKey = platform::ReadKey();
    if (LastKey != platform::kKeyEscape) return LastKey;
    // Escape: the music stops, the screen returns to text and the exit line is printed. Nothing
    // else runs on the way out: no command, and no shell named by the environment.
    StopFirstModule();
    SetTextMode();
    ShowPrint(" FATAL ERROR USER EXIT !!!!!!!!! \n\r");
    EndShow(0);
}
