// The rows of the cable protocol without the report: the module groups of the fibre table and
// the rows that pair them, the rows of the fibre types with their refractive index, and the
// header texts (instrument settings, cable header, mean attenuation and its limit). The cable
// protocol form derives from this state and copies the texts into its labels; tests drive it
// directly.
//
// The fibre table (list order): a module group is a run of consecutive entries whose module
// numbers (field 0) are the same text, blanks and control characters at both ends and the case
// of A..Z aside. Even groups fill the left half of the rows and odd ones the right half, group 0
// beside group 1, group 2 beside group 3, ...; a group's first row carries the module number and
// colour. The fibre types: one row per distinct type (field 2, compared the same way) in the
// order of a stable sort on that key, with the refractive index of its first trace in list
// order; a list without types gives one empty row.
//
// Texts are code page 1251. Event counts are the smaller of the stored count and the events
// held (KeyEventCount).
#pragma once

#include <string>
#include <vector>

#include "model/SorString.h"

class TLenUnit;
class TSorData;

// One fibre of the cable: its batch entry's texts (0 module number, 1 module colour, 2 fibre
// type, 3 fibre colour) and its trace (not owned).
struct TProtocolEntry {
    std::vector<TString> Fields;
    const TSorData* Trace = nullptr;
    // Field index; the empty text outside the fields.
    const TString& Field(int index) const;
};

// A batch list as the cable protocol reads it.
struct TProtocolList {
    std::vector<TProtocolEntry> Entries; // in list order
    std::vector<TString> Titles;         // the cable header texts
    int Mode = 0;                        // 0 passport, 1 protocol
    TString Protocol;                    // the protocol name
};

// One half of a fibre table row, in the columns' order.
struct TProtocolHalfRow {
    std::string ModuleNo, ModuleColour, FibreType, FibreNo, FibreColour, Attenuation;
};
struct TProtocolRow {
    TProtocolHalfRow Left, Right;
};
struct TFibreTypeRow {
    std::string FibreType, RefractiveIndex;
};

// The header's values. Instrument is set when the list has entries (the first entry's trace
// gave the settings), Cable when it also has at least eight titles (titles, coil length, limit
// and mean filled); what is not set keeps the form's own texts, and so does an empty Limit (a
// wavelength that names neither window).
struct TProtocolHeader {
    bool Instrument = false;
    std::string Lmax, WaveLength, PulseWidth, OMID, OMSN;
    bool Cable = false;
    std::string Titles[7]; // brand, conditions, certificate, factory no., drum no., length, date
    std::string LengthNorm;
    std::string Limit;
    std::string Average;
};

class TPrintRRows {
public:
    // The rows of list (its traces borrowed); texts of numbers in unit (not owned; null: the
    // rows and the header hold no numbers).
    explicit TPrintRRows(TProtocolList list = {}, TLenUnit* unit = nullptr);

    const TProtocolList& List() const { return list; }
    int Count() const { return int(list.Entries.size()); }

    // Equal after trimming blanks and control characters at both ends, the case of A..Z aside.
    static bool SameTrimmedText(const TString& a, const TString& b);
    // The number of the module group that holds entry i, modulo 2 (0 for an empty list).
    int ModuleGroupParity(int i) const;
    // The start of the first group after the one holding entry i whose parity is p, at most two
    // groups ahead; -1 when there is none, for an index at or beyond the count and for an empty
    // list. For i below 0: 0 when p is 0, else the first group after the one holding entry 0.
    int NextModuleGroup(int i, int p) const;
    // In the fibre-type order: from -1 the first entry with a type, from an entry the first
    // later one whose type differs; -1 at the end. Positions are indexes of SortedByType.
    int NextFibreType(int position) const;
    // The mean attenuation coefficient (dB/km) of key event 2 over every entry; an entry whose
    // trace has fewer than three key events counts 0 (and counts in the divisor). 0 for an
    // empty list.
    double AverageAttenuation() const;
    // The attenuation coefficient of key event 2 as the table prints it: three decimals, "?"
    // when the trace has fewer than three key events.
    std::string AttenuationText(const TProtocolEntry& entry) const;

    // The header's values.
    TProtocolHeader Header() const;

    // The start of each generation of the fibre table, and its next row: false when there is
    // none (the row is then left as it was).
    void StartTableRows();
    bool NextTableRow(TProtocolRow& row);
    // The start of each generation of the fibre-type table, and its next row.
    void StartFibreTypeRows();
    bool NextFibreTypeRow(TFibreTypeRow& row);

    // Entry indexes sorted (stably) by fibre type, blanks and control characters at both ends
    // and the case of A..Z aside.
    std::vector<int> SortedByType;

    // ---- the row state (members of the protocol form) ----
    int L = 0, cL = 0;  // left group start and the rows printed from it
    int R = -1, cR = 0; // right group start and the rows printed from it
    bool FinishedL = false, FinishedR = false;
    int FibreType = -1;   // position in SortedByType of the type printed last
    bool FirstRow = true; // no fibre-type row printed yet

private:
    // One half: the row of entry start + printed of the group starting at start; false (and six
    // empty texts) when the half is finished.
    bool NextHalf(int start, int& printed, int groupEnd, bool& finished, TProtocolHalfRow& half) const;
    // The end (exclusive) of the run of entries with entry i's module number.
    int GroupEnd(int i) const;

    TProtocolList list;
    TLenUnit* unit;
    std::vector<int> group;    // module group of each entry
    std::vector<int> groupEnd; // end (exclusive) of the group of each entry
};
