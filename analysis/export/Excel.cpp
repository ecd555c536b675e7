/*
 * Wraps a TExcelApplication. Each operation runs its call through Guarded, so a thrown exception
 * counts as false, and on failure it stores a fixed English text through Fail. The running and
 * bookOpen flags change only on success, except that a failed Start clears running. Only OpenBook
 * checks the running flag before calling the application.
 */
#include "analysis/export/Excel.h"

#include "analysis/export/XlsxApplication.h"

namespace {

// Runs one call of the application; an exception counts as a failure.
template <class F> bool Guarded(F&& call) {
    try {
        return call();
    } catch (...) {
        return false;
    }
}

} // namespace

// A null application is replaced by a TXlsxApplication.
TExcel::TExcel(std::unique_ptr<TExcelApplication> app)
    : application(app ? std::move(app) : std::make_unique<TXlsxApplication>()) {}

TExcel::~TExcel() = default;

bool TExcel::Fail(const std::string& text) {
    // Fail always returns false, so each operation can return its result directly.
    lastError = text.c_str();
    return false;
}

bool TExcel::Start(bool visible) {
    if (!Guarded([&] { return application->Start(visible); })) {
        running = false;
        return Fail("Error while opening Excel application");
    }
    running = true;
    return true;
}

bool TExcel::OpenBook(const std::string& fileName) {
    if (!running) return Fail("Error while opening Excel book " + fileName + ": Excel is not running.");
    if (!Guarded([&] { return application->OpenBook(fileName); }))
        return Fail("Error while opening Excel book " + fileName);
    bookOpen = true;
    return true;
}

bool TExcel::SaveBookAs(const std::string& fileName) {
    if (!Guarded([&] { return application->SaveBookAs(fileName); })) return Fail("Error while saving Excel book");
    return true;
}

bool TExcel::CloseBook() {
    if (!Guarded([&] { return application->CloseBook(); })) return Fail("Error while closing Excel book");
    bookOpen = false;
    return true;
}

bool TExcel::Quit() {
    if (!Guarded([&] { return application->Quit(); })) return Fail("Error while closing Excel application");
    running = false;
    return true;
}
