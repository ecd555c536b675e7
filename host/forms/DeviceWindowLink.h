// What the instrument dialogs need of the main window: the few calls back into it. The main
// window fills one link with its own handlers and hands it to the connection and port dialogs;
// a call left empty does nothing (CanReconnect: reconnecting is allowed).
#pragma once

#include <functional>

struct TDeviceWindowLink {
    // The device is connected: the window sets its connected flag and runs its state hook.
    std::function<void()> DeviceConnected;
    // The window's connect operation (a new device object, the connection procedure and the
    // connection dialog).
    std::function<void()> Reconnect;
    // Whether a connection may start now: not while a measurement or a connection runs.
    std::function<bool()> CanReconnect;
};
