/*
 * Reads, writes, copies and prints the general parameters block. Read and Write walk the same
 * field order, so a change to one must be made in the other too. FT and UOD exist only from
 * revision 200 on, and only then does Write put the block name in front. Assign copies the
 * revision and every data field but not id, so the target keeps its own name.
 */
#include "model/SorGenParams.h"

// LC and CDF get two characters for their fixed two bytes; every other string starts as a single
// space rather than empty.
TSorBlockGeneralParameters::TSorBlockGeneralParameters()
    : LC("EN"), CID(" "), FID(" "), OL(" "), TL(" "), CCD(" "), CDF("BC"), OP(" "), CMT(" ") {
    revision = kSorSupportedRevision;
    id = "GenParams";
}

void TSorBlockGeneralParameters::Assign(const TSorBlockGeneralParameters& other) {
    if (this == &other) return;
    revision = other.revision;
    LC = other.LC;
    CID = other.CID;
    FID = other.FID;
    FT = other.FT;
    NW = other.NW;
    OL = other.OL;
    TL = other.TL;
    CCD = other.CCD;
    CDF = other.CDF;
    UO = other.UO;
    UOD = other.UOD;
    OP = other.OP;
    CMT = other.CMT;
}

// Reads nothing when ReadHeader fails. The revision in effect after ReadHeader decides whether FT
// and UOD are present in the stream.
void TSorBlockGeneralParameters::Read(TSorFile* f) {
    if (!ReadHeader(f)) return;
    f->ReadFixedString(LC, 2);
    f->ReadString(CID);
    f->ReadString(FID);
    if (revision >= 200) f->ReadShort(&FT);
    f->ReadShort(&NW);
    f->ReadString(OL);
    f->ReadString(TL);
    f->ReadString(CCD);
    f->ReadFixedString(CDF, 2);
    f->ReadLong(&UO);
    if (revision >= 200) f->ReadLong(&UOD);
    f->ReadString(OP);
    f->ReadString(CMT);
}

// Unlike Read, there is no header check here: a null file writes nothing, and the block name goes
// out only for revision 200 and above.
void TSorBlockGeneralParameters::Write(TSorFile* f) {
    if (!f) return;
    if (revision >= 200) f->WriteString(id);
    f->WriteFixedString(LC, 2);
    f->WriteString(CID);
    f->WriteString(FID);
    if (revision >= 200) f->WriteShort(&FT);
    f->WriteShort(&NW);
    f->WriteString(OL);
    f->WriteString(TL);
    f->WriteString(CCD);
    f->WriteFixedString(CDF, 2);
    f->WriteLong(&UO);
    if (revision >= 200) f->WriteLong(&UOD);
    f->WriteString(OP);
    f->WriteString(CMT);
}

// FT and UOD are printed whatever the revision, so a revision 100 block shows their defaults.
void TSorBlockGeneralParameters::Dump(FILE* out) {
    DumpBanner(out, "GeneralParameters");
    std::fprintf(out, "BID = '%s'\n", id.c_str());
    std::fprintf(out, "LC  = '%s'\n", LC.c_str());
    std::fprintf(out, "CID = '%s'\n", CID.c_str());
    std::fprintf(out, "FID = '%s'\n", FID.c_str());
    std::fprintf(out, "FT  = %hd\n", FT);
    std::fprintf(out, "NW  = %hd\n", NW);
    std::fprintf(out, "OL  = '%s'\n", OL.c_str());
    std::fprintf(out, "TL  = '%s'\n", TL.c_str());
    std::fprintf(out, "CCD = '%s'\n", CCD.c_str());
    std::fprintf(out, "CDF = '%s'\n", CDF.c_str());
    std::fprintf(out, "UO  = %ld\n", long(UO));
    std::fprintf(out, "UOD = %ld\n", long(UOD));
    std::fprintf(out, "OP  = '%s'\n", OP.c_str());
    std::fprintf(out, "CMT = '%s'\n", CMT.c_str());
}
