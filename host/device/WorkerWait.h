// How the GUI waits for a worker thread to end without blocking: the caller gives a test that
// tells when the worker is done, and the wait returns once it holds. The GUI's wait runs its
// event loop meanwhile; without one a plain wait polls.
#pragma once

#include <functional>

class TWorkerWait {
public:
    virtual ~TWorkerWait() = default;
    // Returns once done() is true.
    virtual void Until(const std::function<bool()>& done) = 0;
};
