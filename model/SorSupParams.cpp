/*
 * Holds the supplier parameters block as seven strings. Read takes them only after ReadHeader
 * succeeds. Write puts the block id first from revision 2.00 on, then the same seven strings in
 * the same order as Read. Assign copies the revision and the seven strings but not id.
 */
#include "model/SorSupParams.h"

#include <initializer_list>

// Each field starts as a single space, and that space is what Write puts out for a field never
// set.
TSorBlockSupplierParameters::TSorBlockSupplierParameters()
    : SN(" "), MFID(" "), OTDR(" "), OMID(" "), OMSN(" "), SR(" "), OT(" ") {
    revision = kSorSupportedRevision;
    id = "SupParams";
}

void TSorBlockSupplierParameters::Assign(const TSorBlockSupplierParameters& other) {
    if (this == &other) return;
    revision = other.revision;
    SN = other.SN;
    MFID = other.MFID;
    OTDR = other.OTDR;
    OMID = other.OMID;
    OMSN = other.OMSN;
    SR = other.SR;
    OT = other.OT;
}

void TSorBlockSupplierParameters::Read(TSorFile* f) {
    // When the header fails, nothing is read and every field keeps its previous value.
    if (!ReadHeader(f)) return;
    // This order must stay the same as the one in Write, or the fields would swap places when a
    // file is read back.
    for (TString* s : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT}) f->ReadString(*s);
}

void TSorBlockSupplierParameters::Write(TSorFile* f) {
    if (!f) return;
    // The id is written only for revision 200 (2.00) and up. Older blocks begin directly with the
    // first string.
    if (revision >= 200) f->WriteString(id);
    for (const TString* s : {&SN, &MFID, &OTDR, &OMID, &OMSN, &SR, &OT}) f->WriteString(*s);
}

void TSorBlockSupplierParameters::Dump(FILE* out) {
    DumpBanner(out, "SupplierParameters");
    std::fprintf(out, "BID  = '%s'\n", id.c_str());
    std::fprintf(out, "SN   = '%s'\n", SN.c_str());
    std::fprintf(out, "MFID = '%s'\n", MFID.c_str());
    std::fprintf(out, "OTDR = '%s'\n", OTDR.c_str());
    std::fprintf(out, "OMID = '%s'\n", OMID.c_str());
    std::fprintf(out, "OMSN = '%s'\n", OMSN.c_str());
    std::fprintf(out, "SR   = '%s'\n", SR.c_str());
    std::fprintf(out, "OT   = '%s'\n", OT.c_str());
}
