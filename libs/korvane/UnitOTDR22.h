// The optical module's own description, read from its EEPROM: a TUnitOTDR filled from the
// module's text as from "unit.ini". The device classes read one from the instrument and copy it
// into their module record (Assign).
#pragma once

#include "host/abi/UnitOTDR.h"

class TPort;

// Adds no members to TUnitOTDR, whose destructor is not virtual: never deleted through a
// TUnitOTDR pointer.
class TUnitOTDR22 : public TUnitOTDR {
public:
    // The record's construction, then SetDefaults22.
    TUnitOTDR22();
    ~TUnitOTDR22();

    // SetDefaults, then the values of a module not read yet: ID "Unit22 ?", VH 3000, VL 0,
    // GainSwitches 0, Rkom 165, BW 1000.
    void SetDefaults22();
    // Reads the description from the module's EEPROM (kind 2 linear, else paged): 1 when it was
    // read and taken (RawText := the text, the record read from it as from "unit.ini"), 0 when
    // its CRC did not match, -1 when the EEPROM holds none or its first read failed. With 0 and
    // -1 the record keeps its values.
    int ReadFromDevice(TPort* link, int kind);
};
