// What the report tests share: a prompter that records every box, poppler's tools reading back
// the PDFs the reports write (pdftotext, pdfinfo, pdftoppm), and a fixture with the report
// builder and what it reads of the program.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <string>
#include <vector>

#include "analysis/report/ModulePrint.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/RefPreferences.h"
#include "app/base/StringResource.h"
#include "model/LenUnit.h"

class TRecordingPrompter : public TPrompter {
public:
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon icon, TPromptButtons) override {
        Boxes.push_back({text, caption, icon});
        return prOk;
    }
    struct TBox {
        std::string Text, Caption;
        TPromptIcon Icon;
    };
    std::vector<TBox> Boxes;
};

inline bool HavePoppler() {
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty();
}

#define REQUIRE_POPPLER()                                                                                \
    do {                                                                                                 \
        if (!HavePoppler()) GTEST_SKIP() << "pdftotext, pdftoppm and pdfinfo not found (poppler-utils)"; \
    } while (0)

// The text of every page, laid out as printed.
inline std::string PdfText(const std::string& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput().toStdString();
}

// Page 1 at 96 dots per inch: one pixel per design pixel.
inline QImage PdfPage(const std::string& pdf) {
    const QString out = QString::fromStdString(pdf) + ".page";
    QProcess p;
    p.start("pdftoppm", {"-r", "96", "-png", "-f", "1", "-l", "1", "-singlefile", QString::fromStdString(pdf), out});
    p.waitForFinished(60000);
    return QImage(out + ".png");
}

inline int PageCount(const std::string& pdf) {
    QProcess p;
    p.start("pdfinfo", {QString::fromStdString(pdf)});
    p.waitForFinished(60000);
    const std::string info = p.readAllStandardOutput().toStdString();
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// How often what occurs in the text.
inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// The report builder with the program's built-in texts, a distance unit, preferences and
// colours, and a recording prompter; the traces and the view rectangles are the test's.
class TReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.LoadFromArray(kGeneralTexts, kGeneralTextCount);
        table.LoadFromArray(kMenuDialogTexts, kMenuDialogTextCount);
        table.LoadFromArray(kTraceInfoTexts, kTraceInfoTextCount);
        SetStringTable(&table);
        SetProcessLenUnit(&unit);
        SetPrompter(&prompter);
        print.Preferences = &preferences;
        print.Colors = &colors;
    }
    void TearDown() override {
        SetPrompter(nullptr);
        SetStringTable(nullptr);
        SetProcessLenUnit(nullptr);
    }
    // The view rectangles of the traces' whole range.
    void ViewWholeRange() {
        V = TRect{refs.XMin, refs.YMin, refs.XMax, refs.YMax};
        B = V;
    }
    // The report of the traces printed through a PDF writer at path, as the print command does;
    // the builder's answer.
    int PrintPdf(const std::string& path) {
        QPdfWriter writer(QString::fromStdString(path));
        print.OutputDevice = &writer;
        const int printed = print.PrintReport(&refs, &V, &B, 1);
        print.OutputDevice = nullptr;
        return printed;
    }

    TStringResource table;
    TLenUnit unit;
    TRefPreferences preferences;
    TRefColors colors;
    TRefList refs;
    TRecordingPrompter prompter;
    TModulePrint print;
    TRect V{}, B{};
};
