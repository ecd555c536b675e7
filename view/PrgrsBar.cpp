/*
 * Paints a flat bar whose coloured width follows the position, fills the rest with the background
 * colour, and can XOR the formatted position over both parts. Each setter stores its field and
 * invalidates the control, so the next Paint picks up every change at once. BarWidth and
 * FormatText are static and depend only on their arguments, and Paint feeds them the current
 * fields. The number is drawn into an off-screen bitmap, created on the first paint and resized on
 * every paint, and that bitmap is then combined with the bar.
 */
#include "view/PrgrsBar.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/base/DialogTexts.h"

TQProgressBar::TQProgressBar() { Color = clBtnFace; }

void TQProgressBar::SetClrBackground(TColor c) {
    clrBackground = c;
    Invalidate();
}

void TQProgressBar::SetClrForeground(TColor c) {
    clrForeground = c;
    Invalidate();
}

void TQProgressBar::SetClrText(TColor c) {
    clrText = c;
    Invalidate();
}

void TQProgressBar::SetMax(int v) {
    Max = v;
    Invalidate();
}

void TQProgressBar::SetMin(int v) {
    Min = v;
    Invalidate();
}

void TQProgressBar::SetPosition(int v) {
    Position = v;
    Invalidate();
}

void TQProgressBar::SetShowText(bool v) {
    ShowText = v;
    Invalidate();
}

void TQProgressBar::SetTextMask(const TString& mask) {
    TextMask = mask;
    Invalidate();
}

// The product is taken in 64 bits so that a wide control times a large position cannot overflow.
// Example: clientWidth 200, position 50, range 0..100 gives 200 * 50 / 100 = 100 pixels. A result
// above clientWidth is clamped to clientWidth, and a negative one to 0.
int TQProgressBar::BarWidth(int clientWidth, int position, int min, int max) {
    int64_t range = int64_t(max) - min;
    if (range == 0 || clientWidth <= 0) return 0;
    int64_t w = int64_t(clientWidth) * position / range;
    return int(w < 0 ? 0 : (w > clientWidth ? clientWidth : w));
}

namespace {
// The mask as a format for one int argument, or empty when it is not one.
std::string SafeIntFormat(const char* mask) {
    // The mask is rebuilt conversion by conversion: literal characters are copied, "%%" is kept,
    // and each conversion is reduced to flags, width, precision and its letter, with length
    // modifiers dropped. Example: "%5.2ld%%" becomes "%5.2d%%".
    std::string out;
    int conversions = 0;
    for (const char* p = mask; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (p[1] == '%') {
            out += "%%";
            ++p;
            continue;
        }
        std::string conversion = "%";
        ++p;
        while (*p && std::strchr("-+ #0", *p)) conversion += *p++;
        for (int digits = 0; std::isdigit((unsigned char)*p); ++digits, ++p) {
            // A fourth width digit rejects the whole mask, so "%1234d" gives an empty result and
            // widths stay within 999; the precision has the same limit.
            if (digits == 3) return "";
            conversion += *p;
        }
        if (*p == '.') {
            conversion += *p++;
            for (int digits = 0; std::isdigit((unsigned char)*p); ++digits, ++p) {
                if (digits == 3) return "";
                conversion += *p;
            }
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p; // the argument is an int whatever the mask says
        // Rejects a '%' at the end of the text (such as "%" or "%5"), any letter outside diouxX
        // (such as 's' or 'f'), and a second conversion, where the counter reaches 2.
        if (!*p || !std::strchr("diouxX", *p) || ++conversions > 1) return "";
        conversion += *p;
        out += conversion;
    }
    return out;
}
} // namespace

std::string TQProgressBar::FormatText(int position, const char* mask) {
    // A null mask, an empty mask and a rejected mask all end up as "%d".
    std::string format = mask && *mask ? SafeIntFormat(mask) : "";
    if (format.empty()) format = "%d";
    // The first call only measures: with a null buffer snprintf returns the length without the
    // terminator. Example: "%05d" with 42 gives n = 5, a buffer of 6 bytes, and a final resize to
    // 5. An empty result or an error (n <= 0) gives an empty string.
    int n = std::snprintf(nullptr, 0, format.c_str(), position);
    if (n <= 0) return "";
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), position);
    text.resize(size_t(n));
    return text;
}

void TQProgressBar::Paint() {
    // Without a canvas the control has nothing to draw on, so nothing is painted.
    if (!Canvas) return;
    Canvas->CopyMode = cmSrcCopy;
    int w = BarWidth(ClientWidth, Position, Min, Max);
    Canvas->Brush.Style = bsSolid;
    Canvas->Brush.Color = clrForeground;
    Canvas->FillRect(TRect{0, 0, w, ClientHeight});
    Canvas->Brush.Color = clrBackground;
    Canvas->FillRect(TRect{w, 0, ClientWidth, ClientHeight});
    if (!ShowText) return;
    // The text bitmap is combined with the bar by XOR, so each glyph pixel changes the colour
    // beneath it on either part of the bar.
    Canvas->CopyMode = cmSrcInvert;
    // The mask is 8-bit text of code page 1251; the canvas takes UTF-8.
    const std::string text = TextToUtf8(TString(FormatText(Position, TextMask.c_str()).c_str()));
    // The bitmap comes from the canvas itself, so a recording canvas gets a recording bitmap.
    if (!TextBitmap) TextBitmap = Canvas->CreateBitmap();
    TextBitmap->SetSize(ClientWidth, ClientHeight);
    TCanvas* bc = TextBitmap->Canvas();
    bc->Font = Font;
    bc->Font.Color = clrText;
    bc->Font.Quality = fqNonAntialiased; // blended edges would XOR into stray colours
    bc->Brush.Style = bsSolid;
    bc->Brush.Color = clBlack;
    // Black is zero in XOR, so the filled background leaves the bar unchanged and only the glyphs
    // alter it.
    bc->FillRect(TRect{0, 0, ClientWidth, ClientHeight});
    TSize size = bc->TextExtent(text);
    // The text is centred. Example: client width 200 and text width 30 put it at x = 85.
    bc->TextOut((ClientWidth - size.cx) / 2, (ClientHeight - size.cy) / 2, text);
    Canvas->Draw(0, 0, *TextBitmap);
}
