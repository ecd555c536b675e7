#include "analysis/report/PrintRows.h"

#include "analysis/math/EventCode.h"
#include "analysis/math/EventCount.h"
#include "model/LenUnit.h"
#include "model/SorData.h"
#include "platform/GccFalseWarnings.h"

TReportUnitTexts ReportUnitTexts(TLenUnit& unit) {
    TReportUnitTexts t;
    t.Location = unit.GetName();
    t.Level = unit.GetLevelUnitName();
    t.Attenuation = t.Level + "/" + unit.GetNameOf(0);
    return t;
}

int TPrintRows::KeyEventRows() const { return SorData ? KeyEventCount(SorData) : 0; }

int TPrintRows::SectionRows() const { return SorData ? SectionCount(SorData) : 0; }

void TPrintRows::StartRows() {
    KeyEventsPass = 1;
    RowIndex = 0;
    CumulativeLoss = 0.0;
}

TTableTitles TPrintRows::RecordTitles() const {
    const int r = RowIndex;
    TTableTitles t;
    t.KeyEvents = (!Portrait || KeyEventsPass == 1) && r < KeyEventRows() && EvTbl1;
    t.Sections = (!Portrait || KeyEventsPass == 0) && r < SectionRows() && EvTbl2;
    return t;
}

bool TPrintRows::MoreRecords() const { return RowIndex <= KeyEventRows() && RowIndex <= SectionRows(); }

bool TPrintRows::NextRow() {
    const int r = RowIndex;
    if (!Portrait) {
        FillKeyEventRow(true);
        FillVendorEventRow(true);
        RowIndex = r + 1;
        return (r < KeyEventRows() && EvTbl1) || (r < SectionRows() && EvTbl2);
    }
    if (KeyEventsPass == 1) {
        FillVendorEventRow(false);
        const bool more = FillKeyEventRow(true);
        if (!more && SectionRows() > 0 && EvTbl2) {
            // The key event table is done: the report's next record prints the vendor table.
            KeyEventsPass = 0;
            RowIndex = 0;
            return false;
        }
        ++RowIndex;
        return more;
    }
    FillKeyEventRow(false);
    const bool more = FillVendorEventRow(true);
    ++RowIndex;
    return more;
}

VANTREL_GCC12_FALSE_WARNING_BEGIN("-Wrestrict")
bool TPrintRows::FillKeyEventRow(bool more) {
    const int r = RowIndex;
    if (more) more = r >= 0 && r < KeyEventRows() && EvTbl1 && RowUnit;
    KeyRow = TKeyEventRowTexts();
    if (!more) return false;
    TLenUnit& u = *RowUnit;
    const TSorData& s = *SorData;
    const TSorBlockKeyEvents1E& e = *s.KeyEvents->Events->GetItem(r);
    const double km = s.TimeToDistance(e.EPT);
    KeyRow.No = std::to_string(r);
    KeyRow.Location = DistanceText(u, km);
    const char kind = CodeChar(e.EC, 0), how = CodeChar(e.EC, 1);
    if (kind == '0') {
        KeyRow.Kind = "S";
    } else {
        KeyRow.Kind = "R";
        KeyRow.Reflectance = (kind == '2' ? ">" : "") + LevelText(u, e.GetReflectance());
    }
    if (r > 0) {
        KeyRow.Loss = how == 'E' || how == 'D' ? ">" + LevelText(u, s.FxdParams->GetEndThreshold())
                                               : LevelText(u, e.GetLoss());
        const double attenuation = e.GetAttenuation();
        const char* mark = attenuation > s.QZVParams->GetAttenuationThreshold() ? "*" : "";
        KeyRow.Attenuation = mark + LevelText(u, attenuation);
        const double previousKm = s.TimeToDistance(s.KeyEvents->Events->GetItem(r - 1)->EPT);
        CumulativeLoss += attenuation * (km - previousKm);
        KeyRow.CumulativeLoss = LevelText(u, CumulativeLoss);
        CumulativeLoss += e.GetLoss();
    }
    if (how) KeyRow.Code = std::string(1, how);
    return true;
}

bool TPrintRows::FillVendorEventRow(bool more) {
    const int r = RowIndex;
    if (more) more = r >= 0 && r < SectionRows() && EvTbl2 && RowUnit;
    SectionRow = TSectionRowTexts();
    if (!more) return false;
    TLenUnit& u = *RowUnit;
    const TSorData& s = *SorData;
    const TSorBlockQZVEvents1E& e = *s.QZVEvents->Events->GetItem(r);
    const double begin = s.TimeToDistance(e.ML[0]), end = s.TimeToDistance(e.ML[1]);
    SectionRow.No = std::to_string(r + 1);
    SectionRow.Technique = e.LMT.c_str();
    SectionRow.Begin = DistanceText(u, begin);
    SectionRow.End = DistanceText(u, end);
    SectionRow.Loss = LevelText(u, e.EL * 0.001);
    const double length = end - begin;
    if (!(length > 0)) {
        SectionRow.Attenuation = "?";
    } else {
        const double perKm = e.EL * 0.001 / length;
        SectionRow.Attenuation = (perKm > s.QZVParams->GetAttenuationThreshold() ? "*" : "") + LevelText(u, perKm);
    }
    return true;
}
VANTREL_GCC12_FALSE_WARNING_END
