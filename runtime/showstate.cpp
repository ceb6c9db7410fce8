// The program's and parts' shared records, the random generator and the show's message output.
#include "runtime/showstate.h"

#include <cstdio>
#include <cstring>

uint32_t* SecondBuffer = nullptr;
uint8_t Has3DNow = 0;
uint32_t ShowRandomState = 1;
int ShowFrames = 0;

int ShowRandom() {
    ShowRandomState = ShowRandomState * 1103515245u + 12345u;
    return static_cast<int>((ShowRandomState >> 16) & 0x7FFF);
}

void ShowPrint(const char* text) {
    std::fwrite(text, 1, std::strlen(text), stdout);
    std::fflush(stdout);
}

void EndShow(int status) { throw ShowEnd{status}; }
