// A spreadsheet application that never starts (and so opens, saves and closes nothing), for
// the tests of what the export does and says when the application is not there.
#pragma once

#include <string>

#include "analysis/export/Excel.h"

class TDeadApplication : public TExcelApplication {
public:
    bool Start(bool) override { return false; }
    bool OpenBook(const std::string&) override { return false; }
    bool SaveBookAs(const std::string&) override { return false; }
    bool CloseBook() override { return false; }
    bool Quit() override { return true; }
};
