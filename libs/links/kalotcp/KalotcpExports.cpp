// The entry points of kalotcp.so: the link driver frame over the plain TCP link.
#include "libs/links/common/LinkFrame.h"
#include "libs/links/kalotcp/TcpLink.h"

VANTREL_LINK_DRIVER_EXPORTS(TTCP);
