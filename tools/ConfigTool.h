#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The vigilo-config command line, callable in-process:
//   dump FILE          print the configuration in FILE as JSON
//   write JSON FILE    write FILE from JSON ("-" reads standard input);
//                      members the JSON leaves out keep their defaults
//   default FILE       write a default FILE
//   mqtt FILE [KEY=VALUE ...]   print or set mqtt.json beside FILE
// Defaults that are folders lie in FILE's folder. FILE is replaced as a
// whole or not at all. write and default refuse the SysData.dat of a running
// Vigilo (it stores its settings at exit) unless --force comes first.
class CConfigTool {
public:
    enum EExit {
        exitOk = 0,
        exitFailed = 1,  // FILE could not be read or written, or is not a configuration
        exitRefused = 2, // bad usage, or JSON that does not fit; nothing written
        exitRunning =
            3, // FILE belongs to a running Vigilo, which would overwrite it; nothing written
    };

    // args excludes the program name.
    static int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);
};
