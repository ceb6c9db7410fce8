// --record: the show written as a video file with its sound through the ffmpeg program.
//
// The pictures are the scan-out of the chosen screen format, scaled to the record size with
// nearest-neighbour sampling, turned into 4:2:0 BT.709 video levels here (from the small
// picture: 16 times fewer pixels to convert than ffmpeg would at 1280 x 960) and piped raw to
// one ffmpeg that encodes them into a temporary video-only file beside the output. The sound is
// what the music kit renders in step with the fixed clock, padded with silence where no module
// plays so that after every frame it covers exactly as much time as the pictures, piped to a
// second ffmpeg that encodes it into a temporary sound-only file. Each encoder reads one pipe
// and waits for nothing else, so writing to them in turn cannot deadlock (one ffmpeg reading
// two live pipes could block on one while we block on the other). When the show ends, a third
// ffmpeg copies both streams into the output (no re-encoding) and the temporary files are
// removed; on any failure they are removed with the partial output.
#pragma once

#include <cstdint>
#include <string>

namespace video {
struct ScanPicture;
}

// Checks the output, creates the temporary files and starts the encoder; a ShowFailure with
// one line naming the cause when ffmpeg is missing or the file cannot be written.
void StartRecording(const std::string& file, int width, int height, int fps);
bool Recording();
// The frame sink: one presented picture.
void RecordPicture(const video::ScanPicture& picture);
// The kit's capture: sound rendered by the fixed clock.
void RecordSound(const int16_t* samples, int frames);
// After each presented frame's clock step: pads the sound, shows the progress line.
void RecordFrameDone(const char* partName, double showTime);
// Ends the encoder, muxes the output and removes the temporary files; a ShowFailure on error
// (the partial output removed).
void FinishRecording();
// Stops the encoder and removes the temporary and partial files (failures, Escape).
void AbortRecording();

// Nearest-neighbour scaling of an RGB picture (3 bytes a pixel, rows top down) to an even
// dstWidth x dstHeight, written as 4:2:0 planes (Y, then U, then V; limited range, BT.709):
// each Y sample from the source pixel its position maps to (x * srcWidth / dstWidth), each
// chroma sample from the mean colour of the four pixels of its 2 x 2 block.
void ScaleToYuv420(const uint8_t* rgb, int srcWidth, int srcHeight, uint8_t* yuv, int dstWidth,
                   int dstHeight);
// The BT.709 limited-range values of one colour.
uint8_t LumaOf(int r, int g, int b);
uint8_t BlueDifferenceOf(int r, int g, int b);
uint8_t RedDifferenceOf(int r, int g, int b);
