// The GUI's wait for a worker thread: the event loop keeps running (timers, painting) while the
// worker finishes, so the window never freezes; input to the windows waits until it is done.
// Once the program was told to end, when event loops no longer run, it sleeps between its looks.
#pragma once

#include "host/device/WorkerWait.h"

class TQtWorkerWait : public TWorkerWait {
public:
    void Until(const std::function<bool()>& done) override;
};
