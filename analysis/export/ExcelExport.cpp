#include "analysis/export/ExcelExport.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "analysis/export/Excel.h"
#include "model/LogFile.h"
#include "model/SorData.h"
#include "platform/TempFile.h"

namespace {

// Appends the number as "%ld" and "%lf" write it, whatever the locale.
void AppendInteger(std::string& out, long v) {
    char text[24];
    auto r = std::to_chars(text, text + sizeof text, v);
    out.append(text, r.ptr);
}

void AppendFixed(std::string& out, double v) {
    char text[400];
    auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
    if (r.ec == std::errc())
        out.append(text, r.ptr);
    else
        out += "0.000000";
}

// The points the trace window shows, [first, last]: those from the trace's start time to its
// end time. Points that lie before the start (an acquisition that begins before the time base's
// zero) are not on the window's axis and not in the workbook. first > last: none.
void ShownPoints(const TSorData& trace, long& first, long& last) {
    const long count = trace.GetPointCount();
    const double start = trace.GetStartTime(), end = trace.GetEndTime();
    first = 0;
    while (first < count && trace.PointToTime(int32_t(first)) < start) ++first;
    last = count - 1;
    while (last >= first && trace.PointToTime(int32_t(last)) > end) --last;
}

// Writes the lines in pieces of about 64 KB; false when a write failed. Each point keeps its
// number in the trace.
bool WriteTraceText(std::FILE* f, const TSorData& trace) {
    long first = 0, last = -1;
    ShownPoints(trace, first, last);
    std::string text = "TNDP\t";
    AppendInteger(text, last - first + 1);
    // The unit of the distance column, which holds kilometres whatever unit the trace keeps
    // its distances in.
    text += "\n#\tkm\tdB\n";
    for (long i = first; i <= last; ++i) {
        AppendInteger(text, i);
        text += '\t';
        AppendFixed(text, trace.PointToDistance(int32_t(i)));
        text += '\t';
        AppendFixed(text, trace.GetLevel(int32_t(i)));
        text += '\n';
        if (text.size() >= (1u << 16)) {
            if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) return false;
            text.clear();
        }
    }
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

} // namespace

std::string SpreadsheetFileName(const std::string& target) {
    const size_t n = target.size();
    if (n >= 4 && strcasecmp(target.c_str() + n - 4, ".xls") == 0) return target + "x";
    return target;
}

TExcelExport::TExcelExport(TExcelExportLink* link) : link(link) {}

TExcelExport::~TExcelExport() = default;

void TExcelExport::OpenExcel() {
    TNotices notices;
    {
        std::lock_guard<std::mutex> hold(lock);
        Open(notices);
    }
    Deliver(notices);
}

bool TExcelExport::ExportToExcel(const TSorData* trace, const std::string& target) {
    TNotices notices;
    bool saved;
    {
        std::lock_guard<std::mutex> hold(lock);
        saved = Export(trace, target, notices);
    }
    Deliver(notices);
    return saved;
}

void TExcelExport::CloseExcel() {
    std::lock_guard<std::mutex> hold(lock);
    Close();
}

bool TExcelExport::ExportTrace(const TSorData* trace, const std::string& target) {
    TNotices notices;
    bool saved;
    {
        std::lock_guard<std::mutex> hold(lock);
        Open(notices);
        saved = Export(trace, target, notices);
        Close();
    }
    Deliver(notices);
    return saved;
}

bool TExcelExport::WriteTextFile(const TSorData* trace, const std::string& name) {
    TNotices notices;
    const bool written = WriteText(trace, name, notices);
    Deliver(notices);
    return written;
}

void TExcelExport::Open(TNotices& notices) {
    if (excel) return;
    std::unique_ptr<TExcelApplication> application = MakeApplication ? MakeApplication() : nullptr;
    excel = std::make_unique<TExcel>(std::move(application));
    if (!excel->Start(false)) {
        LogError('M', excel->GetLastError().c_str(), "");
        notices.push_back({false, excel->GetLastError().c_str()});
    }
}

bool TExcelExport::Export(const TSorData* trace, const std::string& target, TNotices& notices) {
    if (!trace) return false;
    if (!excel) {
        LogError('M', "spreadsheet export without the spreadsheet application", target.c_str());
        return false;
    }
    const std::string temp = MakeTempFile("ttemp", ".txt");
    if (temp.empty()) {
        const std::string why = std::string("no temporary file: ") + std::strerror(errno);
        LogError('M', "spreadsheet export failed", why.c_str());
        notices.push_back({true, target});
        return false;
    }
    bool saved = false;
    if (WriteText(trace, temp, notices)) {
        const std::string book = SpreadsheetFileName(target);
        bool ok = excel->OpenBook(temp);
        if (ok) {
            ok = excel->SaveBookAs(book);
            saved = ok;
            // The workbook is closed whether or not it was saved; a close that fails after a
            // good save still leaves a whole workbook.
            if (!excel->CloseBook()) ok = false;
        }
        if (!ok) {
            LogError('M', excel->GetLastError().c_str(), book.c_str());
            notices.push_back({false, excel->GetLastError().c_str()});
        }
    }
    ::unlink(temp.c_str());
    return saved;
}

void TExcelExport::Close() {
    if (!excel) return;
    if (!excel->Quit()) LogError('M', excel->GetLastError().c_str(), "");
    excel.reset();
}

bool TExcelExport::WriteText(const TSorData* trace, const std::string& name, TNotices& notices) {
    bool written = false;
    if (trace) {
        if (std::FILE* f = std::fopen(name.c_str(), "w")) {
            written = WriteTraceText(f, *trace);
            if (std::fclose(f) != 0) written = false;
        }
    }
    if (!written) {
        LogError('M', "error writing file", name.c_str());
        notices.push_back({true, name});
    }
    return written;
}

void TExcelExport::Deliver(const TNotices& notices) {
    if (!link) return;
    for (const TNotice& n : notices) {
        if (n.WriteError)
            link->ShowWriteError(n.Text);
        else
            link->ShowStatus(n.Text);
    }
}
