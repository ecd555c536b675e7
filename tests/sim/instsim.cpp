// instsim: a simulated instrument on a loopback TCP port, to point the program or a script at.
//
//     instsim --tcp 20000 --model 26 --serial 300
//     instsim --tcp 0 --silent-wakes 1 --verbose
//
// Serves one connection after another (a fresh instrument each) until SIGTERM or SIGINT, then
// closes everything and exits 0.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <vector>

#include "sim/SimOptions.h"
#include "sim/SimTcpServer.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kSimUsage, stdout);
            return 0;
        }
    }
    TSimOptions options;
    std::string error;
    if (!ParseSimOptions(args, options, error)) {
        std::fprintf(stderr, "instsim: %s\n%s", error.c_str(), kSimUsage);
        return 2;
    }
    // Only sigwait below takes the stop signals: block them before the server thread starts, so
    // it inherits the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    TSimTcpServer server(options.Config);
    if (options.Verbose) {
        server.SetConnectionHook([](int connection, bool opened, const TSimInstrument& instrument) {
            if (opened) {
                std::fprintf(stderr, "instsim: connection %d opened\n", connection);
                return;
            }
            std::fprintf(stderr, "instsim: connection %d ended; received %zu bytes:", connection,
                         instrument.Log().size());
            for (uint8_t b : instrument.Log()) std::fprintf(stderr, " %02X", b);
            std::fputc('\n', stderr);
        });
    }
    if (!server.Start(uint16_t(options.TcpPort))) {
        std::fprintf(stderr, "instsim: cannot listen on 127.0.0.1:%d\n", options.TcpPort);
        return 1;
    }
    std::printf("instsim: listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
