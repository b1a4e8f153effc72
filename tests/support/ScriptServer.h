#pragma once

// A server script of tests/ (support/rtsp_server.py, net/smtp_server.py, ...)
// run by /usr/bin/python3 as a child process on 127.0.0.1. The script takes
// its port as its first argument (0: a free one), prints the port it listens
// on as its first output line and serves until its standard input closes, so
// it also ends with the test process. Kill and Start again on the same port
// play a camera that dies and comes back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

class CScriptServer {
public:
    // script: its path under tests/; arguments: what follows the port on its
    // command line; errorLog: a file for its standard error (empty: the test's).
    CScriptServer(std::string script, std::vector<std::string> arguments, std::string errorLog = {})
        : m_script(std::move(script)), m_arguments(std::move(arguments)),
          m_errorLog(std::move(errorLog)) {}
    ~CScriptServer() { Kill(); }
    CScriptServer(const CScriptServer&) = delete;
    CScriptServer& operator=(const CScriptServer&) = delete;

    // Starts the script on port (0: a free one); true once it listens.
    bool Start(int port = 0) {
        Kill();
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> words = {"/usr/bin/python3",
                                          std::string(VIGILO_SOURCE_DIR) + "/tests/" + m_script,
                                          std::to_string(port)};
        words.insert(words.end(), m_arguments.begin(), m_arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (!m_errorLog.empty())
            posix_spawn_file_actions_addopen(&actions, 2, m_errorLog.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        if (rc != 0) {
            m_pid = -1;
            ::close(out[0]);
            return false;
        }
        // The port line, or nothing when the script failed to start.
        std::string line;
        pollfd entry{out[0], POLLIN, 0};
        char c = 0;
        while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 20000) > 0 &&
               ::read(out[0], &c, 1) == 1)
            line += c;
        ::close(out[0]);
        m_port = std::atoi(line.c_str());
        return m_port > 0;
    }

    // Ends the server at once, as a camera losing its power does.
    void Kill() {
        if (m_stdin >= 0) {
            ::close(m_stdin);
            m_stdin = -1;
        }
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    int Port() const { return m_port; }

private:
    std::string m_script;
    std::vector<std::string> m_arguments;
    std::string m_errorLog;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};
