/*
 * Turns field tokens into codes, and codes into captions and value texts for one trace.
 * ReportFieldCode first tries an exact match in the fixed table, then a family prefix followed by
 * an index. ReportFieldValue sends codes 1100 to 1499 to EventValue and codes 1 to 1099 to
 * FixedValue. Both read the trace's SOR data and format with the process length unit. Language
 * texts come from the loaded string table, or from the dialog texts when no table is loaded, and
 * ReportFieldText puts a caption in front of the value.
 */
#include "analysis/report/ReportFields.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/math/EventCode.h"
#include "analysis/math/EventCount.h"
#include "analysis/math/EventRows.h"
#include "app/base/DialogTexts.h"
#include "app/base/Ref.h"
#include "app/base/StringResource.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/GccFalseWarnings.h"

namespace {

// A token with its code; for an event family the code is the family's base, to which the index is
// added.
struct TFixedField {
    const char* token;
    int code;
};

// Matched by exact comparison only, so the order of entries does not change any result.
const TFixedField kFixedFields[] = {
    {"FN", rfFN},
    {"FFN", rfFFN},
    {"CID", rfCID},
    {"FID", rfFID},
    {"FT", rfFT},
    {"OL", rfOL},
    {"TL", rfTL},
    {"CDF", rfCDF},
    {"TT", rfTT},
    {"OP", rfOP},
    {"CMT", rfCMT},
    {"VRX", rfVRX},
    {"VRXS", rfVRXS},
    {"VRY", rfVRY},
    {"VRYS", rfVRYS},
    {"MFID", rfMFID},
    {"OTDR", rfOTDR},
    {"SOB", rfSOB},
    {"MFIDOTDR", rfMFIDOTDR},
    {"DTS", rfDTS},
    {"RI", rfRI},
    {"NW", rfNW},
    {"NAV", rfNAV},
    {"L1", rfL1},
    {"L2", rfL2},
    {"LMAX", rfLMAX},
    {"DL", rfDL},
    {"TP", rfTP},
    {"BC", rfBC},
    {"LT", rfLT},
    {"RT", rfRT},
    {"ET", rfET},
    {"CT", rfCT},
    {"EEL", rfEEL},
    {"ORL", rfORL},
};

// Tested in this order: the longer prefixes first.
const TFixedField kEventFamilies[] = {
    {"EV_EPL", rfEventLocation}, {"EV_ACI", rfEventAttenuation}, {"EV_EL", rfEventLoss}, {"EV_ER", rfEventReflectance}};

// "№" in code page 1251.
const char kNumeroSign[] = "\xB9";

// The same id serves both sources, so a caption exists even before a language table is loaded.
std::string Text(int id) {
    TStringResource* table = StringTable();
    return table ? table->Get(id).c_str() : DialogText(id).c_str();
}

// The buffer is four times the unit's text size; snprintf cuts a longer result short instead of
// writing past it.
template <class... A> std::string Format(const char* format, A... args) {
    char text[TLenUnit::kTextSize * 4];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Converts through unsigned char so that bytes above 127 never reach toupper as negative values;
// this makes the CDF and TT code comparisons case-insensitive.
std::string Upper(const TString& s) {
    std::string text = s.c_str();
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The index of the highest entry from count - 1 down to 1 that equals text, else 0.
int CodeIndex(const std::string& text, const char* const* codes, int count) {
    // Entry 0 is never compared, so it shares index 0 with every unknown text. Example: "RC"
    // against {"BC", "RC", "OT"} checks "OT" (no), then "RC" (yes), giving 1; both "BC" and "XX"
    // give 0.
    for (int i = count - 1; i >= 1; --i)
        if (text == codes[i]) return i;
    return 0;
}

// The file name without its folder: after the last '/', and after a '\' or ':' as well, so that
// names that came from Windows lose their folder too.
std::string FileNameOnly(const TString& path) {
    // Example: "C:\dir/x.sor" moves the start past ':', then past '\', then past '/', leaving
    // "x.sor".
    const char* p = path.c_str();
    const char* name = p;
    for (const char* c = p; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':') name = c + 1;
    return name;
}

// A value followed by one blank and its unit; nothing for a value the trace does not hold.
std::string WithUnit(const std::string& value, const std::string& unit) {
    // Checking for empty keeps a missing value from showing a bare unit.
    return value.empty() ? value : value + " " + unit;
}

std::string FiberTypeText(int ft) {
    // 651 to 653 give ids 20111 to 20113; 654 and 655 both give 20114; any other value gives no
    // text.
    if (ft < 651 || ft > 655) return std::string();
    return Text(20111 + (ft == 655 ? 3 : ft - 651));
}

// Dereferences GenParams and FxdParams without checking them, so the SOR data must hold both
// blocks; SupParams and QZVParams are needed only by the codes that read them.
std::string FixedValue(int code, const TRef& ref, const TSorData& s, TLenUnit& u, const TRect* V, const TRect* B) {
    const TSorBlockGeneralParameters& g = *s.GenParams;
    const TSorBlockFixedParameters& f = *s.FxdParams;
    const std::string unitName = u.GetName(), dB = u.GetLevelUnitName();
    switch (code) {
    case rfFN: return FileNameOnly(ref.FileName);
    case rfFFN: return ref.FileName.c_str();
    case rfCID: return g.CID.c_str();
    case rfFID: return g.FID.c_str();
    case rfOL: return g.OL.c_str();
    case rfTL: return g.TL.c_str();
    case rfOP: return g.OP.c_str();
    case rfCMT: return g.CMT.c_str();
    case rfFT: return FiberTypeText(g.FT);
    case rfCDF: {
        static const char* const codes[] = {"BC", "RC", "OT"};
        // Ids run from 2601: "RC" gives 2602, "OT" gives 2603, and "BC" or anything else gives
        // 2601.
        return Text(2601 + CodeIndex(Upper(g.CDF), codes, 3));
    }
    case rfTT: {
        static const char* const codes[] = {"ST", "RT", "DT", "RF"};
        // Ids run from 2611: "RT" 2612, "DT" 2613, "RF" 2614, and "ST" or anything else 2611.
        return Text(2611 + CodeIndex(Upper(f.TT), codes, 4));
    }
    case rfVRX:
    case rfVRXS: {
        if (!B) return std::string();
        // B holds distances in km x 10000. Example: Left 0 and Right 250000 give 0 and 25 km, and
        // the step is a tenth of that span, 2.5 km per text 2501.
        const std::string left = PlaceText(u, B->Left * 0.0001), right = PlaceText(u, B->Right * 0.0001);
        if (code == rfVRX) return Format("[%s, %s] %s", left.c_str(), right.c_str(), unitName.c_str());
        const std::string step = DistanceText(u, (double(B->Right) - B->Left) * 0.0001 * 0.1);
        return Format("[%s, %s] %s; %s %s/%s", left.c_str(), right.c_str(), unitName.c_str(), step.c_str(),
                      unitName.c_str(), Text(2501).c_str());
    }
    case rfVRY:
    case rfVRYS: {
        if (!V || !B) return std::string();
        // Levels are mirrored about V.Top + V.Bottom and are in thousandths. Example: V.Top 0,
        // V.Bottom 40000 and B.Top 5000 give (40000 - 5000) x 0.001 = 35.
        const double sum = double(V->Top) + V->Bottom;
        const std::string top = LevelText(u, (sum - B->Top) * 0.001), bottom = LevelText(u, (sum - B->Bottom) * 0.001);
        if (code == rfVRY) return Format("[%s, %s] %s", top.c_str(), bottom.c_str(), dB.c_str());
        const std::string step = LevelText(u, (double(B->Bottom) - B->Top) * 0.001 * 0.1);
        return Format("[%s, %s] %s; %s %s/%s", top.c_str(), bottom.c_str(), dB.c_str(), step.c_str(), dB.c_str(),
                      Text(2501).c_str());
    }
    case rfMFID: return s.SupParams->MFID.c_str();
    case rfOTDR: return std::string(kNumeroSign) + s.SupParams->OTDR.c_str();
    case rfSOB: {
        char text[TLenUnit::kTextSize];
        u.FormatFiberType(text, sizeof text, g.FT, g.NW);
        return text;
    }
    case rfMFIDOTDR: return std::string(s.SupParams->MFID.c_str()) + " " + kNumeroSign + s.SupParams->OTDR.c_str();
    case rfDTS: return f.GetDateTimeText().c_str();
    case rfRI: return Format("%.5lf", f.GetGroupIndex());
    case rfNW: return Format("%0.2lf", g.NW * 0.001);
    case rfNAV: {
        const int32_t t = s.GetAveragingTime();
        // t is in tenths of a second. In the time mode, t = 1234 gives 1234 / 600 = 2 minutes and
        // (1234 / 10) % 60 = 3 seconds, shown as "Time=02:03"; the fast mode shows 123.4.
        if (s.QZVParams->IsFast()) return Format("Time=%02.1f", t * 0.1);
        if (s.QZVParams->IsTime()) return Format("Time=%02d:%02d", int(t / 600), int((t / 10) % 60));
        return Format("Nav=%d", int(s.GetAveragesCount()));
    }
    // The start and end are times in the data, turned into distances before formatting.
    case rfL1: return PlaceText(u, s.TimeToDistance(s.GetStartTime())) + " " + unitName;
    case rfL2: return PlaceText(u, s.TimeToDistance(s.GetEndTime())) + " " + unitName;
    case rfLMAX: {
        char text[TLenUnit::kTextSize];
        // AR is converted to a distance and then into the unit before rounding.
        u.FormatRounded(text, sizeof text, u.FromKm(s.TimeToDistance(f.AR)));
        return std::string(text) + " " + unitName;
    }
    case rfDL: return Format("%.2lg %s", u.KmToShortUnit(f.GetSampleDistance()), u.GetShortUnitName());
    // The pulse width is the one in force at distance 0.
    case rfTP: return Format("%d %s", f.GetPulseWidthAtTime(s.DistanceToTime(0.0)), u.GetTimeUnitName());
    case rfBC: return Format("%.1lf %s", f.GetBackscatter(), dB.c_str());
    // A trace without an analysis threshold holds 0 for it (no reflectance is 0 dB or more, no
    // loss or end is found above 0 dB): a threshold not given reads as not given, as the
    // end-to-end and the return loss do.
    case rfLT: return f.LT == 0 ? std::string() : LevelText(u, f.GetLossThreshold()) + " " + dB;
    case rfRT: return f.RT == 0 ? std::string() : LevelText(u, f.GetReflectanceThreshold()) + " " + dB;
    case rfET: return f.ET == 0 ? std::string() : LevelText(u, f.GetEndThreshold()) + " " + dB;
    case rfCT: return LevelText(u, s.QZVParams->GetAttenuationThreshold()) + " " + dB + "/" + u.GetNameOf(0);
    case rfEEL: return WithUnit(EndToEndLossText(s, u), dB);
    case rfORL: return WithUnit(ReturnLossText(s, u), dB);
    default: return std::string();
    }
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
std::string EventValue(int code, const TSorData& s, TLenUnit& u) {
    // Example: 1307 gives family 1300 (loss) and n = 7. An index at or beyond the key event count
    // gives empty text, so GetItem below only sees held events.
    const int family = code / 100 * 100, n = code % 100;
    if (n >= KeyEventCount(&s)) return std::string();
    const TSorBlockKeyEvents1E& e = *s.KeyEvents->Events->GetItem(n);
    const std::string dB = u.GetLevelUnitName();
    switch (family) {
    case rfEventLocation: return DistanceText(u, s.TimeToDistance(e.EPT)) + " " + u.GetName();
    case rfEventAttenuation: {
        const std::string a = EventAttenuationText(s, u, n);
        // An empty attenuation stays empty rather than showing a bare unit.
        return a.empty() ? a : a + " " + dB + "/" + u.GetNameOf(0);
    }
    case rfEventLoss: return WithUnit(EventLossText(s, u, n), dB);
    case rfEventReflectance: return WithUnit(EventReflectanceText(s, u, n), dB);
    default: return std::string();
    }
}
VANTREL_GCC12_FALSE_WARNING_END

} // namespace

int ReportFieldCode(const char* token) {
    // A null token maps to 0 in the same way as an unknown one.
    if (!token) return rfNone;
    for (const TFixedField& f : kFixedFields)
        if (std::strcmp(token, f.token) == 0) return f.code;
    for (const TFixedField& f : kEventFamilies) {
        const size_t length = std::strlen(f.token);
        // The first family whose prefix matches decides. Its number must parse, or the result is 0
        // and no later family is tried. Example: "EV_EL12" gives 1300 + 12 = 1312, "EV_EL5x" gives
        // 1305, and "EV_EL" alone gives 0.
        if (std::strncmp(token, f.token, length) != 0) continue;
        const char* rest = token + length;
        char* end = nullptr;
        // errno is cleared so that ERANGE can only come from this strtol.
        errno = 0;
        const long n = std::strtol(rest, &end, 10);
        if (end == rest || errno == ERANGE || n < 0 || n > 99) return rfNone;
        return f.code + int(n);
    }
    return rfNone;
}

TString ReportFieldCaption(int code) {
    // Every code of a family takes the family's caption. Example: 1307 becomes 1300 and reads id
    // 8300, while the fixed code 36 reads id 7036.
    for (const TFixedField& f : kEventFamilies)
        if (code >= f.code && code < f.code + 100) code = f.code;
    // The upper bound keeps code + 7000 within int.
    if (code > INT_MAX - 7000 || code < INT_MIN + 7000) return TString();
    return TString(Text(code + 7000).c_str());
}

TString ReportFieldValue(int code, const TRef* ref, const TRect* V, const TRect* B) {
    TLenUnit* unit = ProcessLenUnit();
    // A missing trace, missing data or no unit gives an empty value, and these are checked before
    // any field is read.
    if (!ref || !ref->GetSorData() || !unit) return TString();
    const TSorData& s = *ref->GetSorData();
    // Only FixedValue receives V and B, and it returns empty text for codes in 1 to 1099 that it
    // does not handle.
    if (code >= rfEventLocation && code < rfEventReflectance + 100) return TString(EventValue(code, s, *unit).c_str());
    if (code > rfNone && code < rfEventLocation) return TString(FixedValue(code, *ref, s, *unit, V, B).c_str());
    return TString();
}

TString ReportFieldText(int code, const TRef* ref, const TRect* V, const TRect* B) {
    // Nothing is placed between caption and value, so any separator must be part of the caption
    // text.
    TString text = ReportFieldCaption(code);
    text += ReportFieldValue(code, ref, V, B).c_str();
    return text;
}
