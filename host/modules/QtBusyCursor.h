// The hourglass of the module host, shown through the GUI's override cursor: Show pushes the
// wait cursor, Restore brings back whatever was shown before it.
#pragma once

#include "host/modules/Modules.h"

class TQtBusyCursor : public TBusyCursor {
public:
    void Show() noexcept override;
    void Restore() noexcept override;
};
