// The command line of the instsim tool: where to serve, who the instrument is and which faults
// it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Rfc2217Server.h"
#include "sim/SimInstrument.h"
#include "sim/SimMeasure.h"
#include "sim/SimReflectometer.h"
#include "synth/SynthTrace.h"

// How the instrument is reached.
enum class TSimTransport {
    None,
    Tcp,     // --tcp PORT: plain TCP
    Rfc2217, // --rfc2217 PORT: a serial device server (Telnet, COM-PORT-OPTION)
    Pty,     // --pty: the master side of a pseudo-terminal
};

struct TSimOptions {
    TSimTransport Transport = TSimTransport::None; // exactly one is given
    int TcpPort = -1;                              // the port of --tcp or --rfc2217 (0: a free port)
    bool Verbose = false;
    bool Measure = false; // serve a reflectometer's measurement commands on the test fibre
    // The fibres of --measure: the test fibre of each laser's wavelength, or the one --fibre /
    // --fibre-file describe for every laser (Fibres empty then).
    TSynthDescription Fibre = SimTestFibre();
    std::vector<TSynthDescription> Fibres = SimTestFibres();
    TSimConfig Config;
    TRfc2217Knobs DeviceServer;      // the device server's knobs
    TSimMeasureFaults MeasureFaults; // the measurement side's (with --measure)
};

// The options, one line each, for --help.
extern const char* const kSimUsage;

// Parses the arguments after the program name. False with a message in error on anything it
// does not take (an unknown option, a missing or bad value).
bool ParseSimOptions(const std::vector<std::string>& args, TSimOptions& options, std::string& error);
