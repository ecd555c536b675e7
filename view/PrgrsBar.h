// The flat progress bar of the status bar: a coloured part proportional to the position, the
// rest in the background colour, and optionally the number centred over both, drawn by XOR so
// that it stays readable on either part.
#pragma once

#include <memory>
#include <string>

#include "model/SorString.h"
#include "view/Control.h"

class TQProgressBar : public TPaintControl {
public:
    TQProgressBar();

    TColor GetClrBackground() const { return clrBackground; }
    TColor GetClrForeground() const { return clrForeground; }
    TColor GetClrText() const { return clrText; }
    int GetMax() const { return Max; }
    int GetMin() const { return Min; }
    int GetPosition() const { return Position; }
    bool GetShowText() const { return ShowText; }
    const TString& GetTextMask() const { return TextMask; }

    // Each setter stores its value and repaints the control.
    void SetClrBackground(TColor c);
    void SetClrForeground(TColor c);
    void SetClrText(TColor c);
    void SetMax(int v);
    void SetMin(int v);
    void SetPosition(int v);
    void SetShowText(bool v);
    void SetTextMask(const TString& mask);

    void Paint() override;

    // Pixels of the coloured part: clientWidth x position div (max - min), within 0 .. clientWidth;
    // 0 (an empty bar) when max equals min.
    static int BarWidth(int clientWidth, int position, int min, int max);
    // The position formatted with the mask: "%d" for an empty mask; a mask may hold literal text,
    // "%%" and at most one integer conversion (flags, width and precision up to 3 digits); any
    // other mask shows the position with "%d".
    static std::string FormatText(int position, const char* mask);

    std::unique_ptr<TBitmap> TextBitmap; // off-screen image of the number

private:
    TColor clrBackground = clBtnFace;
    TColor clrForeground = clBlue;
    TColor clrText = clWhite;
    int Max = 100;
    int Min = 0;
    int Position = 10;
    bool ShowText = true;
    TString TextMask;
};
