/*
 * Builds a TProtocolList from a batch list: one protocol entry per list entry in list order, with
 * its fields and its trace's SOR data as GetSorData gives it, then every title, the mode and the
 * protocol name.
 */
#include "analysis/batch/BatchProtocol.h"

#include "analysis/batch/Refbatch.h"
#include "app/base/Ref.h"

TProtocolList ProtocolListOf(const TBatchDataList& list) {
    TProtocolList p;
    for (const TBatchData* entry : list.GetItems()) {
        TProtocolEntry e;
        e.Fields = entry->GetFields();
        e.Trace = entry->GetRef()->GetSorData();
        p.Entries.push_back(std::move(e));
    }
    for (int i = 0; i < list.GetTitleCount(); ++i) p.Titles.push_back(list.GetTitle(i));
    p.Mode = list.GetMode();
    p.Protocol = list.GetProtocol();
    return p;
}
