// instsim: a simulated instrument on a loopback TCP port, behind a simulated serial device server,
// or on a pseudo-terminal, to point the program or a script at.
//
//     instsim --tcp 20000 --model 26 --serial 300
//     instsim --tcp 0 --silent-wakes 1 --verbose
//     instsim --rfc2217 2217 --negotiate --notify
//     instsim --pty
//     instsim --tcp 20000 --measure
//     instsim --tcp 20000 --measure --bad-checksum 3
//     instsim --tcp 0 --measure --fibre 'att=0.35 event=2,0.2 event=6,0.8,-40 end=9,-20'
//
// Serves one connection after another (a fresh instrument each) until SIGTERM or SIGINT, then
// closes everything and exits 0. The first line of output names the port or the slave's path.
#include <csignal>
#include <memory>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <vector>

#include "sim/Rfc2217Server.h"
#include "sim/SimOptions.h"
#include "sim/SimPtyServer.h"
#include "sim/SimReflectometer.h"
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

    TServedReflectometers reflectometers;
    reflectometers.Faults = options.MeasureFaults;
    reflectometers.Fibre = options.Fibre;
    reflectometers.Fibres = options.Fibres;
    const TSimServer::TInstrumentSetup setup = options.Measure ? reflectometers.Setup()
                                                               : TSimServer::TInstrumentSetup();
    std::unique_ptr<TSimPtyServer> pty;
    std::unique_ptr<TSimTcpServer> tcp;
    if (options.Transport == TSimTransport::Pty)
        pty = std::make_unique<TSimPtyServer>(options.Config, setup);
    else if (options.Transport == TSimTransport::Rfc2217)
        tcp = std::make_unique<TRfc2217Server>(options.Config, options.DeviceServer, setup);
    else
        tcp = std::make_unique<TSimTcpServer>(options.Config, setup);
    TSimServer& server = pty ? static_cast<TSimServer&>(*pty) : *tcp;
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
    if (pty) {
        if (!pty->Start()) {
            std::fprintf(stderr, "instsim: cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("instsim: serving on %s\n", pty->SlavePath().c_str());
    } else {
        if (!tcp->Start(uint16_t(options.TcpPort))) {
            std::fprintf(stderr, "instsim: cannot listen on 127.0.0.1:%d\n", options.TcpPort);
            return 1;
        }
        std::printf("instsim: listening on 127.0.0.1:%u\n", unsigned(tcp->Port()));
    }
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
