#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts programs without waiting for them.
class CProcessLauncher {
public:
    virtual ~CProcessLauncher() = default;
    // Starts `program` with `args` (argv[1] on). A program name without "/"
    // is looked up in PATH. True when the process was created; *pid gets its
    // id when asked for.
    virtual bool Launch(const std::string& program, const std::vector<std::string>& args,
                        pid_t* pid = nullptr) = 0;
};
