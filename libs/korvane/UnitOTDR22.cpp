/*
 * Fills a module record from its EEPROM text: defaults for a module not yet read first, then the
 * text parsed as an ini once its CRC matches.
 */
#include "libs/korvane/UnitOTDR22.h"

#include "libs/korvane/SM24.h"
#include "model/Ini.h"

TUnitOTDR22::TUnitOTDR22() { SetDefaults22(); }

TUnitOTDR22::~TUnitOTDR22() { FreeLasers(); }

void TUnitOTDR22::SetDefaults22() {
    SetDefaults();
    ID = "Unit22 ?";
    VH = 3000;
    VL = 0;
    GainSwitches = 0;
    Rkom = 165;
    BW = 1000;
}

int TUnitOTDR22::ReadFromDevice(TPort* link, int kind) {
    char text[TSM24::kTextSize];
    const int result = TSM24(link, kind).ReadText(text);
    // With 0 or -1 nothing is taken, and RawText keeps its value.
    if (result != 1) return result;
    RawText = text;
    TIni ini(nullptr);
    ini.LoadFromText(text);
    ReadIni(ini);
    return 1;
}
