// The entry points of the trace information library: the log the program hands over, the dialog
// for a trace the program holds, the dialog for a file (the viewer's call), the form as data,
// and the end of the library's use.
//
// The library may be loaded before the program has made its application object and is let go
// of (or the process ends) after it: widgets can exist only in between. So the one form of the
// process is made by the first call that shows it, and goes (writing the clipboard file) when
// the library is freed, when the application is about to quit, or when the application object
// is destroyed, whichever comes first; after that no widget is touched. Nothing raised inside
// leaves an entry point.
#include <QApplication>
#include <QThread>
#include <memory>

#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "host/abi/ModuleApi.h"
#include "libs/melidra/ml_Dlg.h"
#include "model/LogFile.h"
#include "platform/ExeDir.h"

// The form, for callers that drive the dialog themselves; null until the first show. (The
// braces keep the definition from reading as an extern declaration.)
extern "C" {
__attribute__((visibility("default"))) TfrmMelidra* _frmMelidra = nullptr;
}

namespace {

// A show is going on: the dialog's calls must not overlap. The form and these flags are touched
// only on the thread of the application object (GuiThread).
bool g_showing = false;
bool g_postRoutineAdded = false;

// Whether widgets can be made, shown and deleted here: a GUI application object exists and this
// is its thread.
bool GuiThread() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void DestroyFormAtExit();

void DestroyForm() {
    TfrmMelidra* form = _frmMelidra;
    if (!form || g_showing || !GuiThread()) return;
    _frmMelidra = nullptr;
    if (g_postRoutineAdded) {
        qRemovePostRoutine(&DestroyFormAtExit);
        g_postRoutineAdded = false;
    }
    delete form; // its end writes the clipboard file
}

// Called while the application object is destroyed: the program may have deleted the log it
// handed over before.
void DestroyFormAtExit() {
    g_postRoutineAdded = false;
    SetModelLog(nullptr);
    DestroyForm();
}

// The form, made on first use. Only on the GUI thread.
TfrmMelidra* Form() {
    if (_frmMelidra) return _frmMelidra;
    auto* form = new TfrmMelidra(nullptr);
    _frmMelidra = form;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, [] { DestroyForm(); });
    qAddPostRoutine(&DestroyFormAtExit);
    g_postRoutineAdded = true;
    return form;
}

// One show of the form: no other may start meanwhile, and the trace shown is let go after it.
class TShowScope {
public:
    explicit TShowScope(TfrmMelidra* form) : form(form) { g_showing = true; }
    ~TShowScope() {
        g_showing = false;
        form->EndShow();
    }
    TShowScope(const TShowScope&) = delete;
    TShowScope& operator=(const TShowScope&) = delete;

private:
    TfrmMelidra* form;
};

// The log of a _ShowMelidra call made without _DllInit: "Vantrel.log" next to the executable,
// for the length of the call.
class TTemporaryLog {
public:
    TTemporaryLog() {
        if (ModelLog()) return;
        log = std::make_unique<TLogFile>((ExecutableDir() + "Vantrel.log").c_str());
        SetModelLog(log.get());
    }
    ~TTemporaryLog() {
        if (log && ModelLog() == log.get()) SetModelLog(nullptr);
    }
    TTemporaryLog(const TTemporaryLog&) = delete;
    TTemporaryLog& operator=(const TTemporaryLog&) = delete;

private:
    std::unique_ptr<TLogFile> log;
};

} // namespace

VANTREL_EXPORT TLogFile* _DllInit(TLogFile* log) {
    SetModelLog(log);
    return log;
}
VANTREL_CHECK_EXPORT(_DllInit, TDllInitProc);

VANTREL_EXPORT int _ServiceFunction(int command, void*, TRef* ref) {
    try {
        if (command != icEdit && command != icView) return 0;
        if (!ref || !ref->SorData || !GuiThread() || g_showing) return 0;
        TfrmMelidra* form = Form();
        TShowScope show(form);
        form->ShowTrace(ref, command == icView ? 1 : 0);
        return form->exec() == mrOk ? 1 : 0;
    } catch (...) {
        LogError('M', "MelidraD: the information dialog failed", "");
        return 0;
    }
}
VANTREL_CHECK_EXPORT(_ServiceFunction, TInfoServiceProc);

VANTREL_EXPORT int _ShowMelidra(const char* path, const char* displayName, int readOnly, int toolWindow) {
    if (!path || !GuiThread() || g_showing) return 0;
    std::unique_ptr<TTemporaryLog> log; // lives until the error below is logged
    try {
        log = std::make_unique<TTemporaryLog>();
        TfrmMelidra* form = Form();
        TShowScope show(form);
        if (!form->ShowFile(path, displayName ? displayName : "", readOnly)) return 0; // it has told why
        if (toolWindow) form->SetToolWindow();
        form->exec();
        return form->Changed;
    } catch (...) {
        LogError('M', "MelidraD: the information dialog failed", path);
        return 0;
    }
}
VANTREL_CHECK_EXPORT(_ShowMelidra, TShowMelidraProc);

VANTREL_EXPORT void _DllDetach() {
    try {
        // The program may have deleted the log it handed over; the next load starts without one.
        SetModelLog(nullptr);
        DestroyForm();
    } catch (...) {
    }
}
VANTREL_CHECK_EXPORT(_DllDetach, TDllDetachProc);
