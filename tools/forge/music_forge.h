// The forge's music step: a score and its timeline entry into XM module bytes with the sync
// marks on channel 0, checked by reading the module back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/timeline.h"

struct ForgedModule {
    std::vector<uint8_t> bytes;
    int patterns = 0, channels = 0, instruments = 0;
    std::vector<std::pair<int, std::string>> sections;  // (start row, name)
};

// Parses the score, arranges it over exactly timeline.rows rows, puts the timeline's sync
// values on channel 0 as effect S (1Ch) unless withSync is false, synthesizes the
// instruments, writes the XM bytes and verifies them with VerifyModuleSyncs.
bool ForgeModule(const std::string& scoreText, const std::string& scoreName,
                 const TimelineModule& timeline, bool withSync, ForgedModule& out, std::string& error);

// Reads the module bytes back with the show's sync reader and compares them with the
// timeline: tempo, speed, length in rows, every sync row and value on channel 0 (none when
// withSync is false) and no sync command on any other channel.
bool VerifyModuleSyncs(const std::vector<uint8_t>& bytes, const TimelineModule& timeline,
                       bool withSync, std::string& error);

// Every module of dataDir/timeline.txt from dataDir/music/<name without .xm>.txt.
struct ForgedMusic {
    std::string file;
    ForgedModule module;
};
bool ForgeAllMusic(const std::string& dataDir, bool withSync, std::vector<ForgedMusic>& out,
                   std::string& error);
