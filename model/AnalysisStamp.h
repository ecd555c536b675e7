// The stamp that every automatic analysis leaves at the end of a trace's software revision text
// (SupParams SR). The analysis library writes it; the program tells by it whether an analysis
// it asked for analysed the trace.
#pragma once

#include "model/SorString.h"

inline constexpr char kAnalysisStamp[] = " VA=070920";

// Removes the first earlier stamp from a software revision text: " VA=" and up to six digits (a
// bare " VA=" only at the very end); any other text is kept. Whether one was removed.
bool RemoveAnalysisStamp(TString& sr);
// Whether the text ends with the stamp.
bool HasAnalysisStamp(const TString& sr);
