// The simulated instrument on a serial line: a pseudo-terminal pair whose master side the
// simulator's server engine (SimServer.h) serves, the bytes passing to the instrument as they are;
// the link opens the slave by its absolute path as it opens a serial port. A pseudo-terminal has no
// modem lines, so an RTS pulse cannot reach the instrument this way (a test that needs one uses a
// fake port).
//
// The server keeps a descriptor of the slave open itself, so the master does not see a hang-up
// while no link has the slave open; it leaves the slave's settings as a new terminal has them
// (line editing, echo, flow control), so a link that does not set raw transfer shows it.
#pragma once

#include <string>
#include <termios.h>

#include "sim/SimServer.h"

class TSimPtyServer : public TSimServer {
public:
    explicit TSimPtyServer(TSimConfig config = {}, TInstrumentSetup setup = {});
    ~TSimPtyServer() override;

    // Opens a pseudo-terminal pair and serves the instrument on its master side; false when none
    // could be had.
    bool Start();
    // The slave's absolute path (/dev/pts/N) after Start: the port name for the link.
    const std::string& SlavePath() const { return slavePath; }
    // The slave's terminal settings as they are now; false before Start.
    bool SlaveSettings(termios& settings) const;

private:
    std::string slavePath;
    int slaveHold = -1;  // keeps the slave open while no link has it
    int settingsFd = -1; // a second descriptor of the master, for SlaveSettings
};
