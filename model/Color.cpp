#include "model/Color.h"

TColor ColorToRGB(TColor color) {
    if (!(color & clSystemColor)) return color & 0xFFFFFF;
    switch (color & 0xFF) {
    case 5: return clWhite;             // window background
    case 8: return clBlack;             // window text
    case 13: return RGB(0, 120, 215);   // selection
    case 14: return clWhite;            // selected text
    case 15: return RGB(240, 240, 240); // button face
    case 18: return clBlack;            // button text
    default: return RGB(240, 240, 240);
    }
}
