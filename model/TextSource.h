// Where the model takes user-visible texts from: the program's language table implements it,
// so that the model needs nothing of the application.
#pragma once

#include "model/SorString.h"

class ITextSource {
public:
    // The 8-bit (code page 1251) text of a text id; empty when the id is unknown.
    virtual TString Get(int id) = 0;

protected:
    ~ITextSource() = default;
};
