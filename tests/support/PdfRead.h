// Reads PDF files back for tests with poppler's command-line tools: the text as pdftotext lays
// it out, and the number of pages.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <string>

namespace pdfread {

inline bool HavePdfTools() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

inline std::string Text(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

inline int PageCount(const std::string& pdf) {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(pdf)});
    p.waitForFinished(60000);
    const std::string info = p.readAllStandardOutput().toStdString();
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

} // namespace pdfread
