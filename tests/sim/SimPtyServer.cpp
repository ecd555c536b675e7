/*
 * Creates a pseudo-terminal pair and serves its master side as the only connection, passing bytes
 * to the instrument unchanged. Start opens and unlocks the master, opens the slave by its name and
 * keeps a duplicate of the master so the slave's settings can be read after the server owns the
 * master.
 */
#include "sim/SimPtyServer.h"

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// A serial line adds nothing to the instrument's bytes.
class TSimLineFrontEnd final : public TSimFrontEnd {
public:
    TSimOutput Receive(TSimInstrument& instrument, std::span<const uint8_t> bytes) override {
        return instrument.Receive(bytes);
    }
};

} // namespace

TSimPtyServer::TSimPtyServer(TSimConfig config, TInstrumentSetup setup)
    : TSimServer(std::move(config), std::move(setup), [] { return std::make_unique<TSimLineFrontEnd>(); }) {}

TSimPtyServer::~TSimPtyServer() {
    // The server thread is stopped before these descriptors are closed.
    Stop();
    for (int* fd : {&slaveHold, &settingsFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool TSimPtyServer::Start() {
    // A second Start is refused while the duplicate from the first is still held.
    if (settingsFd >= 0) return false;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Serve takes the master and closes it when the connection ends, so the settings are read
    // through this duplicate instead.
    settingsFd = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
    if (slaveHold < 0 || settingsFd < 0) {
        ::close(master);
        return false;
    }
    slavePath = name;
    return Serve(-1, master);
}

bool TSimPtyServer::SlaveSettings(termios& settings) const {
    // The master answers for the slave's settings.
    return settingsFd >= 0 && ::tcgetattr(settingsFd, &settings) == 0;
}
