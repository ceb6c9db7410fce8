// Where the show's data folder is: --data, then RU99_DATA, then the installed data (found from
// the program's own place, so an unpacked or relocated install works too), then, for a program
// run from its build tree, the build's data folder.
#pragma once

#include <string>

struct DataFolderPlaces {
    std::string option;           // --data DIR; "" when not given
    std::string environment;      // $RU99_DATA; "" when not set
    std::string executable;       // the running program's path; "" when unknown
    std::string installRelative;  // the installed data folder, relative to the program's folder
    std::string buildDir;         // the build tree the program was built in
    std::string buildData;        // the build tree's data folder
};

// The places for this program: `option` (--data), $RU99_DATA, /proc/self/exe and the folders
// fixed when the build was configured.
DataFolderPlaces ProgramDataPlaces(const std::string& option);

// The data folder: the first place that is given, in the order above. --data and RU99_DATA are
// final (a folder that is not there is an error, not a reason to look elsewhere); the installed
// and the build's folder are taken when they exist. false with a one-line reason that names
// every folder it looked in.
bool FindDataFolder(const DataFolderPlaces& places, std::string& folder, std::string& error);
