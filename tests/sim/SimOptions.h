// The command line of the instsim tool: where to listen, who the instrument is and which faults
// it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimInstrument.h"

struct TSimOptions {
    int TcpPort = -1; // --tcp PORT (0: a free port); required
    bool Verbose = false;
    TSimConfig Config;
};

// The options, one line each, for --help.
extern const char* const kSimUsage;

// Parses the arguments after the program name. False with a message in error on anything it
// does not take (an unknown option, a missing or bad value).
bool ParseSimOptions(const std::vector<std::string>& args, TSimOptions& options, std::string& error);
