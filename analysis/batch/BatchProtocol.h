// The cable protocol's view of a batch list: every entry's texts and trace (the traces stay the
// list's), the titles, the mode and the protocol name. The protocol reads the list only while
// it is made, printed or exported, on the GUI thread that alone changes the list.
#pragma once

#include "analysis/report/PrintRRows.h"

class TBatchDataList;

TProtocolList ProtocolListOf(const TBatchDataList& list);
