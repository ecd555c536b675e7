// The USB devices through libusb-1.0: one library context per back-end, the device list with
// its descriptors, an open device's first interface that has a bulk IN and a bulk OUT endpoint,
// a kernel driver detached while the link holds that interface, bulk transfers.
#pragma once

#include "libs/links/kalousb/UsbBackend.h"

// A back-end with its own libusb context; a context that cannot be made lists no devices.
std::unique_ptr<TUsbBackend> MakeLibusbBackend();
