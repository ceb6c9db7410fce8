// zrqpack's entry point: hands the command line to RunZrqpack.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zrqpack/commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunZrqpack(args, std::cout, std::cerr);
}
