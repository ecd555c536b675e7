// The scaling the zero and noise tests measure with.
#pragma once

#include "host/abi/Port.h"
#include "libs/korvane/RelmoBase.h"

// A device on the link whose sums have full scale 1000 and Offset 1100, levels 16 times that.
inline void ZeroScaling(TRelmoBase& d, TPort& link) {
    d.Link = &link;
    d.Protocol = 1;
    d.Scaling.FullScale = 1000;
    d.Scaling.Offset = 1100;
    d.Scaling.UpShift = 4;
    d.Scaling.Top = 16000;
}
