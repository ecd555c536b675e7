// The print set-up file ("._pe") as the report builder reads it, without the report: the page
// keys of section "report", the keys of a band section, the items of a band (memos filled from
// field templates and trace pictures), their font options and picture letters, and the lines a
// memo template gives for one trace. Nothing here adds a key or a section to the set-up it reads:
// the file is only ever read.
//
// An item is one line "geometry|content|options": the geometry "left, top, width, height" in
// millimetres (0 for an automatic width or height), the content "IMG" for a picture or else a
// memo template, and the options of a memo "styles|size|charset|R, G, B" or the letters of a
// picture.
#pragma once

#include <string>
#include <vector>

#include "model/SorString.h"
#include "view/Canvas.h"

class TIni;
class TRef;

// ---- text helpers ------------------------------------------------------------------------------

// Ends the text at the first c and returns a pointer to that position; null when c does not
// occur or the text is null.
char* CutAtChar(char* text, char c);
// Moves the part of text before the first c into part and deletes the text up to and including
// c; false (text and part unchanged) when c does not occur.
bool SplitAtChar(std::string& text, std::string& part, char c);
// "%d, %d, %d, %d" into a rectangle whose Left and Top are the item's left and top and whose
// Right and Bottom hold its width and height; missing numbers are 0, numbers beyond the range of
// int saturate.
TRect ParseRect(const char* text);
// "%d, %d, %d" as red, green and blue: R + 256 G + 65536 B from the low 8 bits of each; def when
// the text is null or holds fewer than three numbers.
int ParseColor(const char* text, int def);

// ---- sections ----------------------------------------------------------------------------------

// Section "report". Margins (millimetres) and orientation apply only when the section exists;
// the other keys take their defaults without it.
struct TPrintSetupPage {
    bool Present = false;
    int MarginLeft = 10;
    int MarginTop = 10;
    int MarginRight = 10;
    int MarginBottom = 10;
    int Portrait = 0; // non-zero: portrait, else landscape
    int Group = 0;    // non-zero: one block per trace, no event tables
    int Columns = 1;  // page columns, at least 1
    int EvTbl1 = 1;   // print the key event table
    int EvTbl2 = 1;   // print the vendor event table
};
TPrintSetupPage ReadPrintSetupPage(const TIni& setup);

// A band section.
struct TPrintSetupBand {
    int Color = 0;          // "Color", or the band's own colour when it holds fewer than three numbers
    int Height = 1;         // millimetres; 0 (or less): as high as the band's items need
    bool PageBreak = false; // the band starts a new page
    bool HasFrame = false;  // "Frame" is not empty: the four sides below replace the band's frame
    bool FrameTop = false, FrameBottom = false, FrameLeft = false, FrameRight = false;
    // The values of the keys "Item%02d" for i from 1 to "Items" that the section holds, in the
    // order of i (a missing key would add nothing). Only the keys present are visited, so a huge
    // "Items" costs nothing.
    std::vector<std::string> Items;
};
// False when the section does not exist. colour: the band's colour (R + 256 G + 65536 B).
bool ReadPrintSetupBand(const TIni& setup, const char* section, int colour, TPrintSetupBand& band);

// ---- items -------------------------------------------------------------------------------------

struct TPrintSetupItem {
    TRect Geometry{};    // as ParseRect gives it, in millimetres
    bool Image = false;  // content "IMG" exactly
    std::string Content; // the memo template
    std::string Options; // the memo's font options or the picture's letters
};
// False for an empty item and for one with fewer than two '|' (it adds nothing).
bool ParsePrintSetupItem(const char* text, TPrintSetupItem& item);

// The font options of a memo: the letters B, I, U and S anywhere add bold, italic, underline and
// strike-out; the number after the first '|' is the size in points, after the second the
// character set, after the third the colour ("R, G, B"). A part that is missing or not a number
// leaves the font's value (its Has... flag false).
struct TMemoFontOptions {
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool HasSize = false;
    int Size = 0;
    bool HasCharset = false;
    int Charset = 0;
    bool HasColor = false;
    int Color = 0;
};
TMemoFontOptions ParseMemoFontOptions(const char* options);

// The letters of a picture, each anywhere in the text.
struct TPictureLetters {
    bool AllTraces = false; // M: every trace of the window, the current one last, no background fill
    bool Overview = false;  // O: the whole range with the visible window as the view frame
    bool Colour = false;    // C: the traces' colours (when colour printing is on)
    bool Frame = false;     // R: the view frame (with O)
    bool Events = false;    // E: event marks of the tables that print
    bool Info = false;      // I: event information boxes
    bool Grid = false;      // G: a dotted 9 x 9 grid
};
TPictureLetters ParsePictureLetters(const char* letters);

// The lines of a memo template for the trace of ref (V and B: the trace view's value and border
// rectangles). Read from the left: a part in double quotes is literal text (without a closing
// quote the rest is); otherwise a token runs to the first ',' or blank, which is consumed; a
// token "*X" appends caption and value of field X, any other token its value, and a token that
// names no field nothing; a ',' that ends a token starts a new line. There is always one line.
std::vector<TString> MemoTemplateLines(const char* text, const TRef* ref, const TRect* V, const TRect* B);
