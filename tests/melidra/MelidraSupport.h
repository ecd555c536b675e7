// What the tests of the trace information library share: the built library loaded as the program
// loads it, the dialog's controls found by name, answers to its modal windows, and the files the
// library keeps next to the executable.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "host/abi/ModuleApi.h"
#include "model/SorData.h"
#include "platform/DynamicLibrary.h"
#include "platform/ExeDir.h"
#include "support/TestData.h"
#include "tests/model/TraceTestUtil.h"

namespace melidratest {

// The text dump of a whole trace.
inline std::string Dump(TSorData& t) { return TraceDump(t); }

template <class W> W* Child(QWidget* form, const char* name) {
    W* w = form ? form->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The files the library reads and writes next to the executable of the process.
inline void RemoveFilesNextToExecutable() {
    for (const char* name : {"Vantrel._sv", "ref_user.ini", "Vantrel.log", "melidra_test.lng"})
        std::remove((ExecutableDir() + name).c_str());
}

// Whether w is the information dialog (and not a message box it shows).
inline bool IsInfoForm(const QWidget* w) { return w && w->objectName() == QLatin1String("frmMelidra"); }

// Runs answer once the information dialog is the visible modal window, then closes it as
// cancelled if the answer left it open.
inline void AnswerForm(std::function<void(QDialog*)> answer, int tries = 2000) {
    QTimer::singleShot(tries == 2000 ? 0 : 5, [answer, tries] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (IsInfoForm(d) && d->isVisible()) {
            answer(d);
            if (d->isVisible()) d->reject();
        } else if (tries > 0) {
            AnswerForm(answer, tries - 1);
        }
    });
}

// While it lives, rejects every information dialog that shows and counts them.
class TFormWatch {
public:
    TFormWatch() : state(std::make_shared<TState>()) { Poll(state); }
    ~TFormWatch() { state->alive = false; }
    TFormWatch(const TFormWatch&) = delete;
    TFormWatch& operator=(const TFormWatch&) = delete;
    int Shown() const { return state->shown; }

private:
    struct TState {
        bool alive = true;
        int shown = 0;
    };
    static void Poll(std::shared_ptr<TState> s) {
        QTimer::singleShot(5, [s] {
            if (!s->alive) return;
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (IsInfoForm(d) && d->isVisible()) {
                ++s->shown;
                d->reject();
            }
            Poll(s);
        });
    }
    std::shared_ptr<TState> state;
};

// The built library, loaded and bound by name as the program and the viewer do.
class TMelidraLibrary {
public:
    bool Load() {
        if (!Library.Load(VANTREL_MELIDRA_LIBRARY)) return false;
        Init = reinterpret_cast<TDllInitProc>(Library.Symbol(kExportDllInit));
        Service = reinterpret_cast<TInfoServiceProc>(Library.Symbol(kExportServiceFunction));
        Show = reinterpret_cast<TShowMelidraProc>(Library.Symbol(kExportShowMelidra));
        form = static_cast<QDialog**>(Library.Symbol(kExportFrmMelidra));
        return Init && Service && Show && form;
    }
    // The exported form; null until the first show.
    QDialog* Form() const { return form ? *form : nullptr; }

    TDynamicLibrary Library;
    TDllInitProc Init = nullptr;
    TInfoServiceProc Service = nullptr;
    TShowMelidraProc Show = nullptr;

private:
    QDialog** form = nullptr;
};

} // namespace melidratest
