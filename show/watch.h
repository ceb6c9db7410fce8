// What the show measures about itself for watchers and makers: frame times per part (--bench),
// a hash of each part's presented pictures (--hash) and the window's frame pacing (--pacing).
#pragma once

#include <cstdint>

namespace video {
struct ScanPicture;
}

// Frame times: each part's frames, from its start to each presented frame.
void BenchPartStart();
void BenchFrame();
void BenchPartEnd(const char* name);
// Prints the table (per part frames, mean wall and processor time a frame, worst frame time,
// frames a second, beside a memcpy of one 320 x 200 frame) and the whole run's wall and
// processor time to standard output.
void BenchReport(int fps);

// 64-bit FNV-1a over the picture's size and bytes, folded into the part's running hash.
uint64_t PictureHash(const video::ScanPicture& picture);
void HashPartStart();
void HashPicture(const video::ScanPicture& picture);
uint64_t HashPartValue();
int HashPartPictures();

// Pacing: the time each frame reached the screen, and for each frame that first shows a new
// sync value, the time from when the sound of that mark's row was heard.
void PacingFrame(double presentedAt, bool newMark, double markHeardAt);
// Prints the spread of the frame intervals and the sync offsets to standard output.
void PacingReport(double refreshHz, const char* renderer, bool vsync);
