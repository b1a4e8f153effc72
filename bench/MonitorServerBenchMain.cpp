// The monitoring web server alone, serving a folder, for the side-by-side
// benchmark with nginx (bench/web-server-vs-nginx): prints its port, then
// serves until its standard input closes.
#include "base/Clock.h"
#include "monitor/MonitorServer.h"
#include "monitor/MonitorView.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vigilo-web-bench-server HOME [PORT [THREADS]]\n");
        return 2;
    }
    CRealClock clock;
    CMonitorServer server(clock, nullptr,
                          argc > 3 ? std::atoi(argv[3]) : CMonitorServer::kDefaultMaxThreads);
    SMonitorView view;
    view.homeDir = argv[1];
    view.monitoredSlots = 1;
    view.availableCameras = 1;
    server.SetView(view);
    std::string error;
    if (!server.StartServer(argc > 2 ? std::atoi(argv[2]) : 0, &error)) {
        std::fprintf(stderr, "cannot listen: %s\n", error.c_str());
        return 1;
    }
    std::printf("%d\n", server.Port());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    server.StopServer();
    return 0;
}
