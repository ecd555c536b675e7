// The connection procedure: load the link driver that Vantrel.ini names, let it open a link,
// identify the instrument, initialise the device object (which loads the measurement library)
// and ask the library for the device's name and serial, with up to 7 retries. It publishes its
// outcome in the device object as ConnectionState (1 connected, 2 failed) and StatusText, and
// shows no message itself. "Model.ini" takes the instrument's model only after a successful
// connection.
//
// The procedure runs on a thread of its own, so the connection dialog keeps running and can
// cancel it: Terminate asks it to end, and it ends without publishing anything at the next
// check (before each attempt, after each step, and after the pause between attempts). A step in
// progress is bounded by the link driver's own time-outs.
#pragma once

#include <atomic>
#include <thread>

class TOTDR;

class TDeviceConnectionThread {
public:
    // Attempts after the first one.
    static constexpr int kRetries = 7;
    // Pause between attempts, on the link (ms).
    static constexpr int kRetryDelayMs = 100;

    // Created suspended: nothing runs until Start.
    explicit TDeviceConnectionThread(TOTDR* device);
    // Asks a running procedure to end and waits for its thread.
    ~TDeviceConnectionThread();
    TDeviceConnectionThread(const TDeviceConnectionThread&) = delete;
    TDeviceConnectionThread& operator=(const TDeviceConnectionThread&) = delete;

    // Runs Execute on the object's own thread (once).
    void Start();
    // The procedure itself, on the calling thread.
    void Execute();
    // Unless asked to terminate: the device's StatusText := the text of code, then its
    // ConnectionState := state (in that order, so a reader that sees the state sees the text).
    void Finish(int state, int code);
    // A failed connection: the device's model and paths are read again from "Model.ini", which
    // the procedure left as it was, then Finish(2, code).
    void Fail(int code);

    // Asks the procedure to end at its next check.
    void Terminate() { terminated.store(true, std::memory_order_release); }
    bool Terminated() const { return terminated.load(std::memory_order_acquire); }
    // True once the thread's procedure has returned, or when it was never started.
    bool Finished() const { return finished.load(std::memory_order_acquire); }
    // Waits for the thread to end (blocking; returns at once when it has ended or never ran).
    void WaitFor();

    TOTDR* Device; // not owned

private:
    std::atomic<bool> terminated{false};
    std::atomic<bool> finished{true};
    std::thread thread;
};
