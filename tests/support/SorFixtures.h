// Traces made by our own code for the tests, the benchmarks and the fuzzer's seeds: a realistic
// fibre trace with every block kind filled, and helpers to write and read traces in memory.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "model/SorData.h"
#include "model/SorSave.h"

namespace sorfix {

using Bytes = std::vector<uint8_t>;

// The trace as TSorData::Write writes it.
inline Bytes WriteBytes(TSorData& trace) {
    TSorFile f(nullptr, "m");
    trace.Write(&f);
    return Bytes(f.buffer, f.buffer + f.size);
}

// Reads a trace file whole; false when it cannot be opened or read.
inline bool ReadTraceFile(const std::string& path, TSorData& trace) {
    TSorFile f(path.c_str(), "rb");
    try {
        trace.Read(&f);
    } catch (...) {
        return false;
    }
    return f.status == sfOk;
}

// Reads bytes into the trace; returns the stream status (exceptions pass to the caller).
inline int ReadBytes(TSorData& trace, const Bytes& bytes) {
    TSorFile f(nullptr, "m");
    f.LoadBytes(bytes.data(), bytes.size());
    trace.Read(&f);
    return f.status;
}

// Fills the data points with a fibre's backscatter: a slope of 0.35 dB/km at n 1.468, a
// reflective connector a third of the way, a splice at two thirds, the fibre end with its
// reflection, then the noise floor. Deterministic.
inline void FillPoints(TSorData& t, int32_t points) {
    TSorBlockFixedParameters& fx = *t.FxdParams;
    fx.SetTPW(1);
    fx.PWU[0] = 1000;
    fx.DS[0] = 100000; // 10 time units = 1 ns between points
    fx.NPPW[0] = points;
    fx.GI = 146800;
    fx.AO = 0;
    fx.NAV = 3000;
    fx.AT = 300;
    fx.AR = points * 10;
    delete t.DataPts;
    t.DataPts = new TSorBlockDataPoints;
    TSorBlockDataPoints1SF* set = t.DataPts->AddSet(points, 1000);
    const double km = fx.TimeToDistance(10.0); // per point
    const int32_t connector = points / 3, splice = 2 * points / 3, end = points * 9 / 10;
    uint32_t noise = 12345;
    for (int32_t i = 0; i < points; ++i) {
        noise = noise * 1103515245u + 12345u;
        double jitter = double((noise >> 16) & 0x3FF) / 1023.0 - 0.5;
        double level;
        if (i < end) {
            level = -3.0 - 0.35 * km * i - (i >= connector ? 0.5 : 0.0) - (i >= splice ? 0.2 : 0.0);
            if (i >= connector && i < connector + 8) level += 2.5;
            if (i >= end - 8) level += 4.0;
            level += 0.02 * jitter * (1.0 + i / double(points) * 10);
        } else {
            level = -30.0 + 0.6 * jitter;
        }
        set->DSF[size_t(i)] = uint16_t(std::lround(std::min(65.535, std::max(0.0, -level)) * 1000));
    }
}

// A trace with every block kind filled; nested adds one embedded trace (itself without
// embedded data) and an embedded RFTS events block and raw bytes.
inline void MakeTrace(TSorData& t, int32_t points, bool nested = true) {
    t.Revision = 200;
    TSorBlockGeneralParameters& g = *t.GenParams;
    g.LC = "EN";
    g.CID = "Cable 7";
    g.FID = "Fibre 12";
    g.OL = "Station A";
    g.TL = "Station B";
    g.CCD = "G652D";
    g.CDF = "BC";
    g.OP = "Operator";
    g.CMT = "made by the test fixtures";
    g.NW = 1550;
    g.UO = 0;
    TSorBlockSupplierParameters& s = *t.SupParams;
    s.SN = "Vantrel";
    s.MFID = "R-1";
    s.OTDR = "0001";
    s.OMID = "M-1550";
    s.OMSN = "0002";
    s.SR = "1.0";
    s.OT = "fixture";
    t.FxdParams->DTS = 1700000000;
    t.FxdParams->UD = "mt";
    t.FxdParams->AW = 15500;
    t.FxdParams->TT = "ST";
    FillPoints(t, points);

    const int32_t ends[3] = {0, points / 3 * 10, points * 9 / 10 * 10};
    for (int k = 0; k < 3; ++k) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EN = int16_t(k + 1);
        e->EPT = ends[k];
        e->EC = k == 2 ? "1E9999" : "1F9999";
        e->EL = int16_t(k * 250);
        e->ER = -45000 + k * 1000;
        e->ACI = 350;
        e->CMT = " ";
        t.KeyEvents->Events->Add(e);
    }
    t.KeyEvents->TNKE = 3;
    t.KeyEvents->EEL = 12345;
    t.KeyEvents->ORL = 32000;

    auto* lm = new TSorBlockLinkParamLandmark;
    lm->LMN = 1;
    lm->LML = ends[1];
    lm->REN = 2;
    lm->CMT = "manhole";
    t.LnkParams->Landmarks->Add(lm);
    t.LnkParams->TNL = 1;

    t.QZVParams->MAX = 32000;
    t.QZVParams->SNL = 1200;
    t.QZVParams->NASF = 100;
    t.QZVParams->ATP0 = 0;
    t.QZVParams->COMM = "fixture";
    auto* section = new TSorBlockQZVEvents1E;
    section->EL = 420;
    section->ML[0] = ends[1];
    section->ML[1] = ends[2];
    t.QZVEvents->Events->Add(section);
    t.QZVEvents->TNE = 1;

    auto* level = new TRFTSLevel;
    level->Enabled = 1;
    level->LevelName = "Minor";
    for (int k = 0; k < 3; ++k) level->InsertThresholdSet(new TThresholdsRFTSSet, k);
    t.RFTSParams->Levels->Add(level);
    t.RFTSParams->TNL = 1;
    t.RFTSParams->ActiveLevel = 0;
    t.RFTSEvents->LevelName = "Minor";
    t.RFTSEvents->BaseSorName = "base.sor";
    t.RFTSEvents->MonitorVersion = "1";
    for (int k = 0; k < 3; ++k) t.RFTSEvents->InsertEvent(new TSorBlockRFTSEvents1E, int16_t(k));

    auto* vendor = new TSorBlockSpecial;
    const char body[] = "Vendor\0\x01\x02\x03\x04";
    vendor->SetBytes(body, int32_t(sizeof body - 1));
    vendor->Name = "Vendor";
    vendor->revision = 231;
    t.Specials->Add(vendor);
    t.SpecialsCount = 1;

    if (nested) {
        TSorData inner;
        MakeTrace(inner, 200, false);
        auto* rec = new TEmbData1E;
        rec->ID = "base";
        rec->Comment = "the base trace";
        rec->SetTrace(inner);
        rec->Description = "SOR";
        t.EmbData->Add(rec);
        rec = new TEmbData1E;
        rec->ID = "result";
        rec->SetRFTSEvents(*t.RFTSEvents);
        rec->Description = "RFTSEVENTS";
        t.EmbData->Add(rec);
        rec = new TEmbData1E;
        rec->ID = "bytes";
        const uint8_t raw[] = {0x01, 0x7F, 0x80, 0xFF};
        rec->SetRawData(raw, 4);
        rec->Description = "BIN";
        t.EmbData->Add(rec);
    }
    t.ResetLevels();
}

// The trace of MakeTrace written to a file as the program saves it; false when it could not be.
inline bool WriteTraceFile(const std::string& path, int32_t points, bool nested = true) {
    TSorData t;
    MakeTrace(t, points, nested);
    return WriteSorFile(t, path.c_str());
}

// Descriptive fields of a route, none of them empty, as a report prints them: the cable and
// fibre, both ends, the operator and a comment of several words, and the instrument.
inline void FillRouteFields(TSorData& t) {
    using G = TSorBlockGeneralParameters;
    const std::pair<TString G::*, const char*> general[] = {
        {&G::CID, "CAB-12 Riverside"}, {&G::FID, "F-07"},       {&G::OL, "Exchange North"},
        {&G::TL, "Cabinet 4"},         {&G::OP, "A. Operator"}, {&G::CMT, "after repair of the duct"}};
    for (const auto& [field, text] : general) t.GenParams->*field = text;
    t.SupParams->MFID = "OTDR-650";
    t.SupParams->OTDR = "123456";
}

} // namespace sorfix
