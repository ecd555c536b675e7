// viewshot FILE OUT.png [WIDTHxHEIGHT]: renders, offscreen, the trace panel showing the trace of
// FILE in the length regime with its markers and event strip, and the whole-trace thumbnail of
// it, into one PNG. FILE "gen:N" stands for a generated trace of N points.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/sd_ChildCore.h"
#include "model/SorData.h"
#include "tools/ToolTrace.h"
#include "view/ImageCanvas.h"
#include "view/RefBox.h"
#include "view/Refdraw.h"
#include "view/Refoview.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: viewshot FILE|gen:POINTS OUT.png [WIDTHxHEIGHT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) return Usage();
    int width = 1000, height = 500;
    if (argc == 4 && (std::sscanf(argv[3], "%dx%d", &width, &height) != 2 || width < 50 || height < 50 ||
                      width > 8000 || height > 8000))
        return Usage();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);

    TRef ref(argv[1]);
    std::string error;
    if (!LoadToolTrace(*ref.SorData, argv[1], error)) {
        std::fprintf(stderr, "viewshot: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    TRefList list;
    list.Add(&ref); // for the common ranges; taken back before the end
    const TSorData& s = *ref.SorData;

    // The panel as the trace window sets it up, its event strip filled as the window fills it.
    TRefBox box;
    box.resize(width, height);
    TRefColors colours;
    TColor table[TRefColors::kCount];
    for (int i = 0; i < TRefColors::kCount; ++i) table[i] = TColor(colours.Colors[i]);
    box.ApproxLineWidth = 3;
    box.AutoMarkerJamp = true;
    box.SetMinMarkersSpace(1);
    for (TGridLines* g : {&box.Grid->HorLines, &box.Grid->VertLines}) {
        g->Pen.Color = 16512;
        g->Pen.Style = psDash;
        g->MarksSize = 1;
    }
    TRefEventBar& bar = *box.EventBar;
    bar.ImageList = EventMarkImages();
    bar.MarkAlign = emaCenter;
    bar.Height = 17;
    bar.Visible = true;
    box.SetRegime(rgLength);

    const int32_t points = s.GetPointCount();
    box.MaxZoomScaleX = ZoomLimitX(s, width);
    box.MaxZoomScaleY = ZoomLimitY(s, height);
    box.SetMinMaxValues(list.XMin, list.XMax, list.YMin, list.YMax);
    box.OnPaint = [&](TPaintControl*) {
        for (TRef* r : list.Items) DrawRefTrace(r, box.MarkersBox.get(), 10000, 1000, 0);
    };
    box.SetOnNeedValueForPosition([&](int32_t p) {
        double level = s.GetLevelAtDistance(p * 0.0001, 1) * 1000;
        return TruncToInt32(ref.OffsetY + list.YMin + list.YMax - level);
    });
    box.MarkersBox->SetMarkerPosition(1, box.GetXValueMin());
    box.MarkersBox->SetMarkerPosition(3, int32_t((int64_t(box.GetXValueMin()) + box.GetXValueMax()) / 2));
    box.SetReadyForDrawing(true);
    box.UpdateMarkersColors(TRefColors::kCount, table);
    for (const TRefEventMark& mark : BuildEventMarks(s)) bar.AddMark(mark);
    box.Zoom(zcAll, zcAll);
    box.show();
    QApplication::processEvents();
    const QImage panel = box.grab().toImage();

    // The thumbnail as the main window shows it, with the report's grid and event glyphs.
    const int thumbHeight = std::max(60, height / 4);
    TImageCanvas thumbCanvas(width, thumbHeight);
    thumbCanvas.Clear(clWhite);
    TRefOverview overview;
    overview.SetCanvas(&thumbCanvas, Rect(0, 0, width, thumbHeight));
    const TRect values = box.MarkersBox->GetValueRect(), window = box.MarkersBox->GetBorderRect();
    thumbCanvas.Brush.Color = clWhite;
    overview.DrawTrace(&ref, &values, &window, 10000, 1000, 0, true, true, true);
    overview.DrawGrid(9, 9, clGray);
    overview.DrawEvents(&ref, true, true);
    overview.DrawMarkers(box.GetMarker(1)->GetPosition(), box.GetMarker(3)->GetPosition(), true);

    // One picture: a caption, the panel, the thumbnail.
    const int caption = 22;
    QImage out(width, caption + panel.height() + 4 + thumbHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.setPen(Qt::black);
    char text[512];
    std::snprintf(text, sizeof text, "%s: %ld points, %.3f .. %.3f km, %.2f .. %.2f dB, %d key events", argv[1],
                  long(points), s.GetStartDistance(), s.GetEndDistance(), s.GetMinLevel(), s.GetShift(),
                  s.KeyEvents->Events->GetCount());
    p.drawText(QRect(4, 0, width - 8, caption), Qt::AlignVCenter | Qt::AlignLeft, QString::fromLocal8Bit(text));
    p.drawImage(0, caption, panel);
    p.drawImage(0, caption + panel.height() + 4, thumbCanvas.Image());
    p.end();
    list.Items.clear();                              // the trace is this function's
    QSaveFile file(QString::fromLocal8Bit(argv[2])); // a failed write leaves an old file alone
    if (!file.open(QIODevice::WriteOnly) || !out.save(&file, "PNG") || !file.commit()) {
        std::fprintf(stderr, "viewshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
