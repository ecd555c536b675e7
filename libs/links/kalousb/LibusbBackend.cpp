/*
 * Puts the USB device interface on libusb-1.0. A back-end makes one library context and shares it
 * by pointer with each device it opens, so the context ends only after the last handle is closed.
 * List and Open both walk the current device list. Open matches vendor, product and usbfs path,
 * finds the first interface whose alternate setting 0 has a bulk IN and a bulk OUT endpoint, and
 * opens the device. A device is claimed before its transfers, and destroying it releases the
 * interface and gives it back to a kernel driver it was detached from.
 */
#include "libs/links/kalousb/LibusbBackend.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <libusb.h>

namespace {

// One libusb context, kept by the back-end and by every device opened through it.
struct TLibusbContext {
    libusb_context* context = nullptr;
    TLibusbContext() {
        // A failed init leaves the context null; ForEachDevice then walks nothing, so List is
        // empty and Open gives null.
        if (libusb_init(&context) != 0) context = nullptr;
    }
    ~TLibusbContext() {
        if (context) libusb_exit(context);
    }
    // Copying would let two objects exit the same context, so the context is shared only through
    // shared_ptr.
    TLibusbContext(const TLibusbContext&) = delete;
    TLibusbContext& operator=(const TLibusbContext&) = delete;
};

// The device's node under usbfs: bus and address name it while it stays plugged in.
std::string DevicePath(libusb_device* device) {
    // Bus and address are each at most 255 and are padded to three digits, e.g. bus 1 and address
    // 7 give /dev/bus/usb/001/007, well within the 64 bytes.
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", unsigned(libusb_get_bus_number(device)),
                  unsigned(libusb_get_device_address(device)));
    return path;
}

// The first interface (alternate setting 0) with a bulk IN and a bulk OUT endpoint.
struct TBulkInterface {
    // -1 means no interface found yet; FindBulkInterface stops its loop as soon as this is set.
    int number = -1;
    uint8_t in = 0, out = 0;
    // The bulk IN packet size kept when the endpoint's descriptor reports 0.
    size_t packet = 64;
};

// Sets found only from a candidate that has both endpoints. A found that already has a number
// makes the loop skip every interface, so callers pass a fresh one.
bool FindBulkInterface(libusb_device* device, TBulkInterface& found) {
    libusb_config_descriptor* config = nullptr;
    // The active configuration first; when it cannot be read, configuration index 0. When both
    // fail the result is false and found is untouched.
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0)
        return false;
    // Ends after the first interface that yields both endpoints.
    for (int i = 0; i < config->bNumInterfaces && found.number < 0; ++i) {
        const libusb_interface& in = config->interface[i];
        if (in.num_altsetting < 1) continue;
        const libusb_interface_descriptor& alt = in.altsetting[0];
        TBulkInterface candidate;
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            const libusb_endpoint_descriptor& ep = alt.endpoint[e];
            // The low two bits of bmAttributes are the transfer type, so control, isochronous and
            // interrupt endpoints are skipped.
            if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK) continue;
            if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                // Only the first bulk endpoint of each direction in an interface counts.
                if (candidate.in) continue;
                candidate.in = ep.bEndpointAddress;
                // The low 11 bits hold the packet size and the bits above them can carry extra
                // transactions per microframe, e.g. 0x1400 masks to 0x400, which is 1024 bytes.
                if (ep.wMaxPacketSize > 0) candidate.packet = ep.wMaxPacketSize & 0x7FF;
            } else if (!candidate.out) {
                candidate.out = ep.bEndpointAddress;
            }
        }
        // A candidate that lacks either direction is dropped, and the next interface is tried.
        if (candidate.in && candidate.out) {
            candidate.number = alt.bInterfaceNumber;
            found = candidate;
        }
    }
    libusb_free_config_descriptor(config);
    return found.number >= 0;
}

// e.g. -3 and 0 both become 1 ms, and 250 stays 250.
unsigned TimeoutOf(int timeoutMs) { return unsigned(std::max(timeoutMs, 1)); } // 0 would wait for ever

class TLibusbDevice final : public TUsbDevice {
public:
    TLibusbDevice(std::shared_ptr<TLibusbContext> context, libusb_device_handle* handle, TBulkInterface bulk)
        : context(std::move(context)), handle(handle), bulk(bulk) {}
    // Undoes Claim in reverse order: the interface is released before the kernel driver is
    // attached again, then the handle is closed. The context member is declared first, so it is
    // destroyed after this body and libusb_exit can only follow libusb_close.
    ~TLibusbDevice() override {
        if (claimed) libusb_release_interface(handle, bulk.number);
        if (detached) libusb_attach_kernel_driver(handle, bulk.number);
        libusb_close(handle);
    }

    bool Claim() override {
        if (claimed) return true;
        // A result of 1 means a kernel driver holds the interface; 0 or an error code goes
        // straight to the claim.
        if (libusb_kernel_driver_active(handle, bulk.number) == 1) {
            int r = libusb_detach_kernel_driver(handle, bulk.number);
            if (r != 0) return Failed(r);
            // Recorded before the claim, so the destructor attaches the driver again even when the
            // claim below fails.
            detached = true;
        }
        int r = libusb_claim_interface(handle, bulk.number);
        if (r != 0) return Failed(r);
        claimed = true;
        return true;
    }

    size_t PacketSize() const override { return bulk.packet; }

    long BulkOut(const uint8_t* data, size_t size, int timeoutMs) override {
        // libusb takes a non-const buffer for both directions; an OUT transfer only reads from it.
        return Transfer(bulk.out, const_cast<uint8_t*>(data), size, timeoutMs);
    }

    long BulkIn(uint8_t* data, size_t size, int timeoutMs) override { return Transfer(bulk.in, data, size, timeoutMs); }

    const char* ErrorName() const override { return error; }

private:
    // Keeps libusb's name of the error for ErrorName and always returns false, so that Claim can
    // return its result directly.
    bool Failed(int r) {
        error = libusb_error_name(r);
        return false;
    }

    long Transfer(uint8_t endpoint, uint8_t* data, size_t size, int timeoutMs) {
        int transferred = 0;
        // libusb lengths are int, so a larger size moves at most INT_MAX bytes in this one
        // transfer.
        int length = int(std::min<size_t>(size, INT_MAX));
        int r = libusb_bulk_transfer(handle, endpoint, data, length, &transferred, TimeoutOf(timeoutMs));
        // A time-out keeps what was transferred before it.
        if (r == 0 || r == LIBUSB_ERROR_TIMEOUT) return transferred;
        Failed(r);
        return -1;
    }

    std::shared_ptr<TLibusbContext> context; // outlives the handle
    libusb_device_handle* handle;
    TBulkInterface bulk;
    bool claimed = false;
    bool detached = false;
    // Until a failure happens, ErrorName gives the success name rather than null.
    const char* error = "LIBUSB_SUCCESS";
};

class TLibusbBackend final : public TUsbBackend {
public:
    // Every device this back-end opens holds a share of this context.
    TLibusbBackend() : context(std::make_shared<TLibusbContext>()) {}

    // Each device with a readable descriptor, in the order libusb lists them; the visitor returns
    // false so the walk goes on to the end.
    std::vector<TUsbCandidate> List() override {
        std::vector<TUsbCandidate> found;
        ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
            found.push_back({d.idVendor, d.idProduct, DevicePath(device)});
            return false;
        });
        return found;
    }

    std::unique_ptr<TUsbDevice> Open(const TUsbCandidate& candidate) override {
        std::unique_ptr<TUsbDevice> opened;
        ForEachDevice([&](libusb_device* device, const libusb_device_descriptor& d) {
            // The path keeps apart two instruments that have the same vendor and product.
            if (d.idVendor != candidate.Vendor || d.idProduct != candidate.Product ||
                DevicePath(device) != candidate.Path)
                return false;
            TBulkInterface bulk;
            libusb_device_handle* handle = nullptr;
            // The first matching device ends the walk even when it has no bulk interface or will
            // not open; opened then stays null.
            if (FindBulkInterface(device, bulk) && libusb_open(device, &handle) == 0)
                opened = std::make_unique<TLibusbDevice>(context, handle, bulk);
            return true;
        });
        return opened;
    }

private:
    // Calls visit for each present device with its descriptor until it returns true.
    template <class F> void ForEachDevice(F visit) {
        // A back-end whose context failed to initialise has no device list to read.
        if (!context->context) return;
        libusb_device** list = nullptr;
        // A negative count is an error code, and the loop then does not run.
        ssize_t count = libusb_get_device_list(context->context, &list);
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor d{};
            // A device whose descriptor cannot be read is left out of both List and Open.
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            if (visit(list[i], d)) break;
        }
        // Unreferences the listed devices; a handle opened during the walk keeps its own reference
        // to its device.
        if (list) libusb_free_device_list(list, 1);
    }

    std::shared_ptr<TLibusbContext> context;
};

} // namespace

std::unique_ptr<TUsbBackend> MakeLibusbBackend() { return std::make_unique<TLibusbBackend>(); }
