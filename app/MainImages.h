// The main window's image list: the pictures of its actions, tool buttons and status bar,
// drawn by the program itself (no picture files ship with it).
#pragma once

#include <QIcon>
#include <QPixmap>

#include "app/MainActions.h"

// The picture at size x size pixels (transparent around it); empty for imNone or an index
// outside the list.
QPixmap MainImagePixmap(TMainImage image, int size);
// The picture at 16, 24 and 32 pixels; a null icon for imNone.
QIcon MainImageIcon(TMainImage image);
