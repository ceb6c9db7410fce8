// The key byte queue and its input pumps.
#include "platform/keyboard.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/clock.h"

namespace platform {
namespace {

// An extended key takes two entries, 0 and then its scan code.
std::deque<uint8_t> queue;
std::vector<InputPump> pumps;

void Poll() {
    // Iterates over a copy so a pump may add or remove pumps while it runs.
    for (InputPump pump : std::vector<InputPump>(pumps)) pump();
}

}  // namespace

void AddInputPump(InputPump pump) {
    if (std::find(pumps.begin(), pumps.end(), pump) == pumps.end()) pumps.push_back(pump);
}

void RemoveInputPump(InputPump pump) {
    pumps.erase(std::remove(pumps.begin(), pumps.end(), pump), pumps.end());
}

void PushKey(uint8_t code) { queue.push_back(code); }

void PushExtendedKey(uint8_t scan) {
    queue.push_back(0);
    queue.push_back(scan);
}

void ClearKeys() { queue.clear(); }

bool KeyWaiting() {
    Poll();
    return !queue.empty();
}

uint8_t ReadKey() {
    if (queue.empty()) return 0;
    uint8_t code = queue.front();
    queue.pop_front();
    return code;
}

uint8_t WaitKey() {
    while (!KeyWaiting()) SleepSeconds(0.01);
    return ReadKey();
}

}  // namespace platform
