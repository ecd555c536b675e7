// The entry points of kalocom.so: the link driver frame over the serial COM link.
#include "libs/links/common/LinkFrame.h"
#include "libs/links/kalocom/ComLink.h"

VANTREL_LINK_DRIVER_EXPORTS(TCom);
