// The noise and dynamic-range window on screen: its chart drawn, and every line of its figures
// whole, none hidden under its button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/base/Ref.h"
#include "host/forms/sd_AVR.h"
#include "model/SorData.h"
#include "synth/SynthTrace.h"

namespace {

// A trace of 30000 points with levels, distances and an averaging table whose figures take as
// many characters as a long measurement gives them.
void LongTrace(TSorData& trace) {
    std::vector<double> levels(30000, -44.444);
    for (int i = 0; i < 20000; ++i) levels[size_t(i)] = -11.111 - 0.0013 * i;
    BuildLevelTrace(levels, trace, {.SampleTime = 1000, .MinLevel = -60});
    TSorBlockQZVParameters& q = *trace.QZVParams;
    q.NASF = 100;
    q.NLSF = 100;
    q.SNL = 22222;
    q.NAVRSNR = {{100, 0}, {100, 15}, {100, 15}, {100, 11}, {120, 12}, {120, 9}};
    q.TNL = 6;
    q.LFPO = 111;
}

} // namespace

TEST(AVRWindow, ShowsTheChartAndEveryLineWhole) {
    TRef ref("long.sor");
    LongTrace(*ref.SorData);
    TfrmAVR avr(nullptr, &ref, ref.SorData->PointToDistance(100), ref.SorData->PointToDistance(15000));
    avr.show();
    QApplication::processEvents();
    const QRect button = avr.btnOk->geometry();
    for (QLabel* label : {avr.lblX, avr.lblY, avr.lblDB, avr.lblDR98}) {
        SCOPED_TRACE(label->objectName().toStdString() + ": " + label->text().toStdString());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_FALSE(label->geometry().intersects(button));
        EXPECT_LE(label->geometry().right(), avr.panBottom->width());
    }
    // The chart: lines other than the white background.
    const QImage chart = avr.Image->pixmap().toImage();
    ASSERT_FALSE(chart.isNull());
    int drawn = 0;
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x)
            if (chart.pixelColor(x, y) != Qt::white) ++drawn;
    EXPECT_GT(drawn, 500);
}
