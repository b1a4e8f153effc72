/*
 * Runs CConfigTool on the arguments after the program name, with the standard streams.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/ConfigTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return CConfigTool::Run(args, std::cin, std::cout, std::cerr);
}
