// The keyboard as the show reads it: a queue of key bytes, as a PC keyboard BIOS delivers them.
// A plain key is its character code (Escape 27, Return 13); an extended key is the byte 0
// followed by its scan code (cursor up 48h, cursor down 50h). Windows and the terminal push
// into the queue through input pumps, which are polled whenever the queue is asked.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint8_t kKeyEscape = 27;
constexpr uint8_t kKeyReturn = 13;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanDown = 0x50;

using InputPump = void (*)();

void AddInputPump(InputPump pump);      // polled by KeyWaiting and WaitKey; added once each
void RemoveInputPump(InputPump pump);
void PushKey(uint8_t code);             // a plain key
void PushExtendedKey(uint8_t scan);     // 0, then the scan code
void ClearKeys();
bool KeyWaiting();                      // polls the pumps, then tells whether a byte is queued
uint8_t ReadKey();                      // next queued byte; 0 when none (check KeyWaiting first)
uint8_t WaitKey();                      // waits until a byte is queued and returns it

}  // namespace platform
