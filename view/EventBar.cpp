#include "view/EventBar.h"

#include <string>

namespace {

// Set while a bar asks its handler; cleared however the handler ends (also when it throws).
class TSelectionGuard {
public:
    explicit TSelectionGuard(bool& flag) : flag(flag) { flag = true; }
    ~TSelectionGuard() { flag = false; }
    TSelectionGuard(const TSelectionGuard&) = delete;
    TSelectionGuard& operator=(const TSelectionGuard&) = delete;

private:
    bool& flag;
};

} // namespace

TRefEventBar::TRefEventBar() = default;

TRefEventBar::~TRefEventBar() { ClearEventList(); }

TRefEventMark* TRefEventBar::AddMark(const TRefEventMark& mark) {
    Marks.push_back(std::make_unique<TRefEventMark>(mark));
    return Marks.back().get();
}

void TRefEventBar::Assign(const TRefEventBar& source) {
    if (&source == this) return;
    ActiveMarkColor = source.ActiveMarkColor;
    Height = source.Height;
    ImageList = source.ImageList;
    MarkColor = source.MarkColor;
    MarkAlign = source.MarkAlign;
    Visible = source.Visible;
    OnEventMarkSelected = source.OnEventMarkSelected;
}

void TRefEventBar::ClearEventList() {
    if (ActiveMark >= 0) {
        XorSelectionForMark(ActiveMark);
        ActiveMark = -1;
    }
    Marks.clear();
}

void TRefEventBar::SetVisiblePos(int min, int max) {
    VisibleMin = min;
    VisibleMax = max;
}

// Differences in 64 bits and the scaling in extended precision: a window of several million
// positions on a wide surface stays exact.
int TRefEventBar::PosToPix(int position) const {
    int64_t range = int64_t(VisibleMax) - VisibleMin;
    if (range == 0) return 1;
    int width = Surface ? Surface->ClientWidth : 0;
    return TruncToInt32((long double)width * (long double)(int64_t(position) - VisibleMin) / (long double)range + 0.5L);
}

int TRefEventBar::PixToPos(int x) const {
    int width = Surface ? Surface->ClientWidth : 0;
    if (width == 0) return 1;
    return TruncToInt32((long double)x * (long double)(int64_t(VisibleMax) - VisibleMin) / width + VisibleMin + 0.5L);
}

TRect TRefEventBar::GetEventMarkRect(int i) const {
    if (!ImageList || i < 0 || i >= int(Marks.size())) return TRect{};
    const TRefEventMark& m = *Marks[size_t(i)];
    // In 64 bits: the column of a mark far outside a narrow window is held at the end of the
    // 32-bit range, and the icon's edges beyond it are held there too.
    const int64_t x = PosToPix(m.Position);
    int64_t h = int64_t(ImageList->Height) + m.Lift;
    if (h > Height) h = Height;
    const int64_t top = int64_t(Surface ? Surface->ClientHeight : 0) - h;
    int64_t left = x;
    switch (MarkAlign) {
    case emaRight: left = x - ImageList->Width; break;
    case emaCenter: left = x - ImageList->Width / 2; break;
    default: break;
    }
    return TRect{ClampToInt32(left), ClampToInt32(top), ClampToInt32(left + ImageList->Width),
                 ClampToInt32(top + ImageList->Height)};
}

std::vector<TPoint> TRefEventBar::RectToPolyline(const TRect& r) {
    return {TPoint{r.Left, r.Top}, TPoint{r.Right, r.Top}, TPoint{r.Right, r.Bottom}, TPoint{r.Left, r.Bottom},
            TPoint{r.Left, r.Top}};
}

void TRefEventBar::EventMarkPaint(int i) {
    if (!CanDrawMarks() || !Surface->Canvas || i < 0 || i >= int(Marks.size())) return;
    const TRefEventMark& m = *Marks[size_t(i)];
    if (m.Position < VisibleMin || m.Position > VisibleMax) return;
    TCanvas* canvas = Surface->Canvas;
    TBrush saved = canvas->Brush;
    canvas->Brush.Style = bsClear;
    TRect r = GetEventMarkRect(i);
    ImageList->Draw(canvas, r.Left, r.Top, m.ImageIndex);
    canvas->Brush = saved;
}

// The frame goes only where the icons go: a bar that draws no icons (hidden, or without an
// image list) draws no frame either, so that a full repaint and a later deselection never
// leave a stray frame on the surface.
void TRefEventBar::XorSelectionForMark(int i) {
    if (!CanDrawMarks() || !Surface->Canvas || i < 0 || i >= int(Marks.size())) return;
    TCanvas* canvas = Surface->Canvas;
    TPen saved = canvas->Pen;
    canvas->Pen.Color = ColorToRGB(Surface->Color) ^ ColorToRGB(ActiveMarkColor);
    canvas->Pen.Mode = pmXor;
    canvas->Pen.Width = 3;
    canvas->Polyline(RectToPolyline(GetEventMarkRect(i)));
    int partner = Marks[size_t(i)]->Partner;
    if (partner >= 0) canvas->Polyline(RectToPolyline(GetEventMarkRect(partner)));
    canvas->Pen = saved;
}

void TRefEventBar::Paint() {
    if (!Surface || !Visible) return;
    for (int i = 0; i < int(Marks.size()); ++i) EventMarkPaint(i);
    if (ActiveMark >= 0) XorSelectionForMark(ActiveMark);
}

void TRefEventBar::SetActiveMark(int i) {
    if (i >= int(Marks.size())) return;
    pendingMark = i;
    if (selecting) return; // called from this bar's handler: the outer call takes the new index
    TSelectionGuard guard(selecting);
    bool canDraw = true;
    if (OnEventMarkSelected) OnEventMarkSelected(pendingMark, canDraw);
    if (ActiveMark >= 0) {
        XorSelectionForMark(ActiveMark);
        ActiveMark = -1;
    }
    // The handler may have emptied the list: only a mark that exists becomes active.
    if (canDraw && pendingMark >= 0 && pendingMark < int(Marks.size())) {
        ActiveMark = pendingMark;
        XorSelectionForMark(ActiveMark);
    }
}

bool TRefEventBar::DoMouseDown(TMouseButton, int X, int Y) {
    if (!Visible || !ImageList || !Surface) return false;
    if (Y < Surface->ClientHeight - Height) return false;
    for (int i = 0; i < int(Marks.size()); ++i) {
        TRect r = GetEventMarkRect(i);
        if (X >= r.Left && X <= r.Right && Y >= r.Top && Y <= r.Bottom) {
            SetActiveMark(i);
            return true;
        }
    }
    return false;
}

// ---- the trace window's icons ------------------------------------------------------------------

namespace {

// Rows 8 to 15 of every event icon: a stem down to the bottom edge at the event's column.
std::vector<std::string> WithStem(std::vector<std::string> head) {
    for (int r = 0; r < 8; ++r) head.push_back(".......KK.......");
    return head;
}

std::vector<std::string> Bracket(bool begin) {
    std::vector<std::string> rows;
    for (int r = 0; r < 16; ++r) {
        std::string row(16, '.');
        row[7] = row[8] = 'M';
        if (r < 2 || r > 13) {
            for (int c = 7; c < 14 && begin; ++c) row[size_t(c)] = 'M';
            for (int c = 2; c < 9 && !begin; ++c) row[size_t(c)] = 'M';
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TImageList* EventMarkImages() {
    static TImageList images = [] {
        TImageList list(16, 16);
        const std::map<char, TColor> colours = {{'K', clBlack},  {'W', clWhite}, {'R', clRed},
                                                {'G', 0x008000}, {'B', clBlue},  {'M', clPurple}};
        list.Add(WithStem({".......RR.......", "......RRRR......", "......RRRR......", ".....RRRRRR.....",
                           ".....RRRRRR.....", "....RRRRRRRR....", "....RRRRRRRR....", "...RRRRRRRRRR..."}),
                 colours);
        list.Add(WithStem({".KKKKKKKKKKKKKK.", ".KWWWWWWWWWWWWK.", ".KWWWWWWWGGGGWK.", ".KWWWWWWWGWWWWK.",
                           ".KWWWWWWWGWWWWK.", ".KWGGGGGGGWWWWK.", ".KWWWWWWWWWWWWK.", ".KKKKKKKKKKKKKK."}),
                 colours);
        list.Add(WithStem({".KKKKKKKKKKKKKK.", ".KWWWWWWWWWWWWK.", ".KWBBBBBBWWWWWK.", ".KWWWWWWBWWWWWK.",
                           ".KWWWWWWBWWWWWK.", ".KWWWWWWBBBBBWK.", ".KWWWWWWWWWWWWK.", ".KKKKKKKKKKKKKK."}),
                 colours);
        list.Add(Bracket(true), colours);
        list.Add(Bracket(false), colours);
        list.Add(WithStem({".KKKKKKKKKKKKKK.", ".KKKKKKKKKKKKKK.", ".KKWWWWWWKKKKKK.", ".KKKKKKKWKKKKKK.",
                           ".KKKKKKKWKKKKKK.", ".KKKKKKKWWWWWKK.", ".KKKKKKKKKKKKKK.", ".KKKKKKKKKKKKKK."}),
                 colours);
        list.Add(WithStem({".KKKKKKKKKKKKKK.", ".KKKKKKWWKKKKKK.", ".KKKKKWWWWKKKKK.", ".KKKKKWWWWKKKKK.",
                           ".KKKKWWWWWWKKKK.", ".KKKWWWWWWWWKKK.", ".KKKKKKKKKKKKKK.", ".KKKKKKKKKKKKKK."}),
                 colours);
        list.Add(WithStem({".KKKKKKKKKKKKKK.", ".KKKKKWWWWKKKKK.", ".KKKKWWKKWWKKKK.", ".KKKKWKKKKWKKKK.",
                           ".KKKKWKKKKWKKKK.", ".KKKKWWKKWWKKKK.", ".KKKKKWWWWKKKKK.", ".KKKKKKKKKKKKKK."}),
                 colours);
        return list;
    }();
    return &images;
}
