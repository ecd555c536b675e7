// The entry points of kalousb.so: the link driver frame over the USB link.
#include "libs/links/common/LinkFrame.h"
#include "libs/links/kalousb/UsbLink.h"

VANTREL_LINK_DRIVER_EXPORTS(TUsb);
