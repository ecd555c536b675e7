// The trace and trace holder that the tests hand to the fake information library: the holder's
// first member points to the trace, as the program's TRef does.
#pragma once

#include <cstring>

struct TFakeTrace {
    enum { Confirm = 0, CancelAfterEdit = 1, Raise = 2 };
    char CID[32] = "original";
    int Points = 10;        // not a descriptive field: never copied back
    int Behaviour = Confirm; // what the fake dialog does with the copy
    int InfoFlag = -1;      // the flag AssignInfo was called with
};

// AssignInfo taking the other trace by reference.
struct TFakeSorData : TFakeTrace {
    void AssignInfo(const TFakeSorData& other, int flag) {
        std::memcpy(CID, other.CID, sizeof CID);
        InfoFlag = flag;
    }
};

// AssignInfo taking the other trace by pointer.
struct TFakeSorDataP : TFakeTrace {
    void AssignInfo(const TFakeSorDataP* other, int flag) {
        std::memcpy(CID, other->CID, sizeof CID);
        InfoFlag = flag;
    }
};

template <class TSor>
struct TFakeRef {
    TSor* SorData = new TSor; // first member
    int Pasted = 0;

    TFakeRef() = default;
    TFakeRef(const TFakeRef&) = delete;
    TFakeRef& operator=(const TFakeRef&) = delete;
    ~TFakeRef() { delete SorData; }
    void Assign(const TFakeRef& other) {
        *SorData = *other.SorData;
        Pasted = other.Pasted;
    }
    TSor* GetSorData() { return SorData; }
};
