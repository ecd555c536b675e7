/*
 * Checks what code using the shared records relies on at run time: their values after
 * construction, the numbers of their codes, and that SetRecordText keeps text inside a fixed
 * field.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/abi/AutoData.h"
#include "host/abi/DevInfo.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"

// The records' layouts are checked where they are declared; these add what users of the
// records rely on at run time.

TEST(SharedRecords, ConstructionValues) {
    TQZVDevInfo info;
    EXPECT_EQ(info.Model, 0);
    EXPECT_EQ(info.Serial, 0);
    EXPECT_EQ(info.DspStart, 256);
    EXPECT_EQ(info.DspVersion, 0);
    EXPECT_STREQ(info.MeasFile, "");
    EXPECT_STREQ(info.DspFile, "");
    EXPECT_STREQ(info.DspFileType, "");

    TRangeView view;
    EXPECT_EQ(view.Points, 500);
    EXPECT_EQ(view.Kind, 3);
    EXPECT_EQ(view.ViewStart, 0.0);

    TAutoData request;
    EXPECT_EQ(request.Trace, nullptr);
    EXPECT_EQ(request.Thresholds, nullptr);
    EXPECT_EQ(request.BaseTrace, nullptr);
    EXPECT_EQ(request.MonitorThresholds.dTHLoss, 0.2);
    EXPECT_EQ(request.MonitorThresholds.dTHRef, -60.0);
    EXPECT_EQ(request.MonitorThresholds.dTHdBkm, 0.25);
    EXPECT_STREQ(request.MonitorThresholds.FileName.c_str(), "Monitor.ini");
}

// Fixes the codes at these numbers, so any renumbering fails here.
TEST(SharedRecords, CodesMatchTheLibraries) {
    EXPECT_EQ(acAnalyse, 2);
    EXPECT_EQ(acAnalyseIfNoEnd, 5);
    EXPECT_EQ(acMonitorCompare, 8);
    EXPECT_EQ(icEdit, 1);
    EXPECT_EQ(icView, 2);
    EXPECT_EQ(msResult, 3);
    EXPECT_EQ(msCancel, 6);
    EXPECT_EQ(msDone, 7);
    EXPECT_EQ(dsBadBlocks, 11u);
    EXPECT_EQ(dsLoadDeviceIni, 17u);
}

TEST(SharedRecords, TextFieldsNeverOverflow) {
    TQZVDevInfo info;
    // 259 characters fit, so the field holds at most 259 characters plus its terminator.
    std::string fits(259, 'a');
    EXPECT_TRUE(SetRecordText(info.MeasFile, fits.c_str()));
    EXPECT_EQ(std::string(info.MeasFile), fits);
    std::string tooLong(260, 'b');
    // Text that is too long is refused, and the field is left empty rather than cut short. The
    // next field shows that nothing was written past the end.
    EXPECT_FALSE(SetRecordText(info.MeasFile, tooLong.c_str()));
    EXPECT_STREQ(info.MeasFile, "");
    EXPECT_EQ(info.DspFile[0], '\0'); // the next field is untouched

    // DspFileType takes three characters. DspStart stays 256 after the failed four-character
    // write.
    EXPECT_TRUE(SetRecordText(info.DspFileType, "abc"));
    EXPECT_STREQ(info.DspFileType, "abc");
    EXPECT_FALSE(SetRecordText(info.DspFileType, "abcd"));
    EXPECT_STREQ(info.DspFileType, "");
    EXPECT_EQ(info.DspStart, 256);
    // A null text empties the field and counts as success.
    EXPECT_TRUE(SetRecordText(info.DspFile, nullptr));
    EXPECT_STREQ(info.DspFile, "");
}
