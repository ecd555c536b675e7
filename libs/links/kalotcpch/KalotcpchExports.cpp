// The entry points of kalotcpch.so: the link driver frame over the device-server link.
#include "libs/links/common/LinkFrame.h"
#include "libs/links/kalotcpch/TcpChLink.h"

VANTREL_LINK_DRIVER_EXPORTS(kalotcpch::TTCP);
