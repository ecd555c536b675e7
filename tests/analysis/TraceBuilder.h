// A small builder of test traces: pulse-width segments with their spacing, the level of every
// point, key events, vendor sections and the maker's blocks, all made with the trace model.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "model/SorData.h"

class TTraceBuilder {
public:
    // A segment of n points spaced `spacing` time units apart, measured with a pulse of `pulseNs`.
    TTraceBuilder& Segment(int32_t n, double spacing, int16_t pulseNs = 10) {
        segments.push_back({n, spacing, pulseNs});
        return *this;
    }
    TTraceBuilder& GroupIndex(double n) {
        gi = n;
        return *this;
    }
    // Bottom of the raw data's scale (vendor parameters' minimum level).
    TTraceBuilder& MinLevel(double level) {
        minLevel = level;
        return *this;
    }
    // n points of fibre from `start` dB falling by `dropPerPoint` dB from point to point.
    TTraceBuilder& Fibre(int32_t n, double start, double dropPerPoint = 0) {
        for (int32_t i = 0; i < n; ++i) levels.push_back(start - dropPerPoint * i);
        return *this;
    }
    // n points at one level.
    TTraceBuilder& Flat(int32_t n, double level) { return Fibre(n, level, 0); }
    // Every point from `at` on lies `loss` dB lower.
    TTraceBuilder& Step(int32_t at, double loss) {
        for (size_t i = size_t(at); i < levels.size(); ++i) levels[i] -= loss;
        return *this;
    }
    // The points [at, at + width) raised to `level` dB.
    TTraceBuilder& Peak(int32_t at, int32_t width, double level) {
        for (int32_t i = at; i < at + width && size_t(i) < levels.size(); ++i) levels[size_t(i)] = level;
        return *this;
    }
    TTraceBuilder& Level(int32_t at, double level) {
        levels[size_t(at)] = level;
        return *this;
    }

    // The trace: one segment over all points (spacing 1, pulse 10 ns) unless segments were given;
    // levels are stored with scale factor 1000, rounded to the nearest 0.001 dB.
    std::unique_ptr<TSorData> Build() const {
        auto s = std::make_unique<TSorData>();
        TSorBlockFixedParameters* f = s->FxdParams;
        std::vector<Seg> segs = segments;
        if (segs.empty()) segs.push_back({int32_t(levels.size()), 1.0, 10});
        f->SetTPW(int(segs.size()));
        for (size_t k = 0; k < segs.size(); ++k) {
            f->PWU[k] = segs[k].pulse;
            f->DS[k] = int32_t(std::lround(segs[k].spacing * 10000));
            f->NPPW[k] = segs[k].n;
        }
        f->SetGI(gi);
        TSorBlockDataPoints1SF* set = s->DataPts->AddSet(int32_t(levels.size()), 1000);
        for (size_t i = 0; i < levels.size(); ++i) {
            long raw = std::lround(-levels[i] * 1000);
            set->DSF[i] = uint16_t(raw < 0 ? 0 : raw > 65535 ? 65535 : raw);
        }
        s->QZVParams->SetMinLevel(minLevel);
        s->ResetLevels();
        return s;
    }

    std::vector<double> levels;

private:
    struct Seg {
        int32_t n;
        double spacing;
        int16_t pulse;
    };
    std::vector<Seg> segments;
    double gi = 1.468;
    double minLevel = -60;
};

// Appends a key event with the given time, code and markers (the list and TNKE grow together).
inline TSorBlockKeyEvents1E* AddKeyEvent(TSorData* s, int32_t ept, const char* code,
                                         std::initializer_list<int32_t> markers = {}) {
    auto* e = new TSorBlockKeyEvents1E;
    e->EPT = ept;
    e->EC = code;
    int k = 0;
    for (int32_t m : markers) e->ML[k++] = m;
    s->KeyEvents->Events->Add(e);
    s->KeyEvents->TNKE = int16_t(s->KeyEvents->Events->GetCount());
    e->EN = s->KeyEvents->TNKE;
    return e;
}

// Appends a vendor section.
inline TSorBlockQZVEvents1E* AddSection(TSorData* s, int32_t ml0, int32_t ml1, const char* technique = "2P") {
    auto* e = new TSorBlockQZVEvents1E;
    e->ML[0] = ml0;
    e->ML[1] = ml1;
    e->LMT = technique;
    s->QZVEvents->Events->Add(e);
    s->QZVEvents->TNE = int16_t(s->QZVEvents->Events->GetCount());
    return e;
}

// Levels of all data points.
inline std::vector<double> PointLevels(const TSorData* s) {
    std::vector<double> v;
    for (int32_t i = 0; i < s->DataPts->TNDP; ++i) v.push_back(s->GetLevel(i));
    return v;
}
