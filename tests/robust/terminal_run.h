// Starts the program on a pseudo-terminal, as a viewer's shell would.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Forks the program (with the test data and the dummy video and sound drivers) on a new
// pseudo-terminal of columns x rows; returns its pid and the terminal's master side in `master`.
pid_t StartOnTerminal(unsigned short columns, unsigned short rows, std::vector<std::string> args, int& master);
