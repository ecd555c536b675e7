// What the trace information dialog shows and takes back, without widgets: the items of its
// three lists and the codes they stand for, the texts of its read-only fields, the averaging row
// it shows, its caption, the integer rule of its number boxes, its built-in texts and the
// clipboard file "Vantrel._sv".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/SorString.h"

class TLenUnit;
class TSorBlockQZVParameters;
class TSorData;
class TStringResource;

// ---- The lists ------------------------------------------------------------------------------

// cbxFT: fibre types 651, 652, 653 and 654 or 655, with the texts 20111 .. 20114.
inline constexpr int kFiberTypeItemCount = 4;
extern const int kFiberTypeTextIds[kFiberTypeItemCount];
// The item that shows a fibre type: 3 for 654 and 655, else FT - 651; -1 (no selection) for a
// type outside 651 .. 655.
int FiberTypeItem(int ft);
// The fibre type an item stands for: 655 for item 3, else item + 651.
int FiberTypeOfItem(int item);

// One item of cbxCDF or cbxTT: the code written into the trace and the id of its text.
struct TCodeItem {
    const char* Code;
    int TextId;
};
// cbxCDF: as-built, as-repaired, other.
inline constexpr int kConditionItemCount = 3;
extern const TCodeItem kConditionItems[kConditionItemCount];
// cbxTT: standard, reverse, difference trace, reference.
inline constexpr int kTraceTypeItemCount = 4;
extern const TCodeItem kTraceTypeItems[kTraceTypeItemCount];
// The item whose code equals the trace's code in upper case; 0 when none does.
int CodeItem(const TCodeItem* items, int count, const TString& code);

// ---- What the tabs show ---------------------------------------------------------------------

// The one of the three averaging rows that the measurement tab shows.
enum TAveragingRow : int {
    arAverages = 0, // EditNAV: neither flag set
    arTime = 1,     // EditTime: averaging by time (QZVParams bit 15) in an averaged run
    arRefresh = 2,  // EditRefresh: a fast run (QZVParams bit 0)
};
TAveragingRow AveragingRow(const TSorBlockQZVParameters& q);

// The texts of the number fields (code page 1251), distances in the unit in force.
struct TInfoTexts {
    std::string DTS;        // date and time, empty when it cannot be converted
    std::string NW, UO;     // the hidden number rows of the general tab
    std::string AW;         // empty when AW is 10 x NW, else AW x 0.1 with one decimal
    std::string GI;         // group index, 5 decimals
    std::string Lmax;       // acquisition range, rounded by magnitude
    std::string L1, L2;     // acquisition offset and the trace's end
    std::string Lres;       // point spacing in metres (feet for the imperial units), "%.2lg"
    std::string Pulse;      // pulse width at the acquisition offset, ns
    std::string NAV;        // number of averages
    std::string Time;       // averaging time "mm:ss"
    std::string Refresh;    // averaging time in seconds, one decimal
    std::string BC;         // backscatter coefficient, dB
    std::string LT, RT, ET; // thresholds, dB
    std::string CT;         // fibre loss threshold, dB/km
};
TInfoTexts InfoTexts(const TSorData& trace, TLenUnit& unit);

// ---- What goes back -------------------------------------------------------------------------

// The fields whose controls the user changed from what the dialog showed: only these go back
// into the trace, so OK without edits leaves every byte of the trace as it was (a fibre type
// that no item stands for, a code that no item has, texts that a line edit cannot carry).
struct TInfoEdits {
    std::optional<TString> CID, FID, OL, TL, CCD, OP, CMT, OMSN;
    std::optional<int> FiberTypeItem, ConditionItem, TraceTypeItem;
    std::optional<int32_t> UO;
};
// Writes the set fields: the texts as they are, FT of the item (an item outside the list leaves
// FT), CDF and FxdParams TT the code of the item (likewise), UO.
void TakeBackEdits(TSorData& trace, const TInfoEdits& edits);

// The number a text begins with as "%d" reads it (blanks, a sign, digits), held to the 32-bit
// range; 0 when the text begins with no number.
int32_t LeadingInteger(const char* text);
// What a number box holds after it lost the focus: LeadingInteger written with "%i".
std::string IntValueText(const char* text);

// ---- Caption and texts ----------------------------------------------------------------------

// The name of the trace shown in the caption and beside the clipboard buttons: the display
// name without blanks at its ends, or, when that is empty, the file-name part of the path.
TString ShownName(const TString& displayName, const TString& filePath);
// The caption: format (text 20000) with ShownName. A format that is not the built-in one's form
// (exactly one "%s", as a language file may break it) gives way to the built-in format.
TString InfoCaption(const TString& format, const TString& displayName, const TString& filePath);

// Clears the table and loads the dialog's built-in English texts: the program's general table
// without its entry 26205, then the trace information table. Charset and font name go back to
// those of the built-in texts.
void LoadBuiltInTexts(TStringResource& table);

// ---- The clipboard file ---------------------------------------------------------------------

inline constexpr char kClipboardFileName[] = "Vantrel._sv";
inline constexpr char kClipboardSection[] = "melidra.save";

// Reads section melidra.save into the clipboard trace's general parameters: CID, FID, OL, TL,
// CCD, OP, CMT (empty when missing), FT and CDF (the trace's own when missing; FT held to
// 16 bits), and fileName := key FileName. A missing file reads as an empty section.
void ReadClipboardFile(const std::string& path, TSorData& clipboard, TString& fileName);
// Writes a file that holds exactly section melidra.save with its ten keys (the general
// parameters above and FileName) through the whole-file save. Returns the ini save result
// (0 done).
int WriteClipboardFile(const std::string& path, const TSorData& clipboard, const TString& fileName);
