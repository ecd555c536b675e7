// The test build of a link driver: one more entry point that shortens the time-outs, so fault
// cases that wait for them end quickly.
#include "host/abi/ModuleApi.h"
#include "libs/links/common/LinkTimeouts.h"

VANTREL_EXPORT void LinkTestTimeouts(int connectMs, int transferMs) { SetLinkTimeouts(connectMs, transferMs); }
