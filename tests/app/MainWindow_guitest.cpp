// The main window (offscreen) in a folder of its own: the process-wide objects made and deleted
// in order, the first activation with its command line, the actions with and without trace
// windows, the measurement proxies, the language switch, opening traces and linked groups,
// dropped files, and closing.
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <sys/stat.h>

#include "analysis/EventsBehindEndTrace.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/events/sd_EvMov.h"
#include "analysis/events/sd_EvTbl.h"
#include "analysis/math/EventMath.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/StringResource.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/CommandLine.h"
#include "app/MainActionList.h"
#include "app/Program.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/device/OTDR.h"
#include "host/forms/sd_Conn.h"
#include "host/modules/Modules.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "model/LogFile.h"
#include "model/SorSave.h"
#include "support/FrameControls.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "support/WorkbookCells.h"
#include "synth/SynthTrace.h"
#include "tests/app/SaveAnswers.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"
#include "tests/host/SaveFault.h"

namespace {

// Answers the boxes from a queue (Yes, then No ... as given; OK/No when the queue is empty)
// and keeps "caption|text" of each.
class TAnswers : public TPrompter {
public:
    TAnswers() { SetPrompter(this); }
    ~TAnswers() override { SetPrompter(nullptr); }
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons buttons) override {
        Boxes.push_back(caption + "|" + text);
        if (!Queue.empty()) {
            int a = Queue.front();
            Queue.pop_front();
            return a;
        }
        return buttons == pbOk ? prOk : prNo;
    }
    std::deque<int> Queue;
    std::vector<std::string> Boxes;
};

// Answers the trace windows' close questions from a list while it lives and counts them.
class TCloseQuestions {
public:
    explicit TCloseQuestions(std::deque<int> list) : answers(std::move(list)) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = dynamic_cast<TfrmCloseConfirm*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            Captions.push_back(d->windowTitle().toStdString());
            int a = mrCancel;
            if (!answers.empty()) {
                a = answers.front();
                answers.pop_front();
            }
            d->done(a);
        });
        timer.start(2);
    }
    std::vector<std::string> Captions;

private:
    std::deque<int> answers;
    QTimer timer;
};

void PumpEvents(int ms = 30) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < ms);
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::copy(std::begin(RefColors), std::end(RefColors), palette);
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini",
                                  "[common]\nloglevel=7\n[modules]\nauto=" + TestBinDir() + "/automat.so\n"));
        // No placement from an earlier run; new windows not maximised; no connection at start.
        ASSERT_TRUE(WriteFileText(
            dir + "ref_user.ini",
            "[preferences]\nDistanceUnit=km\nKeepPosSize=0\nMaximizeNew=0\nKeepWorkDir=0\nCheckDevice=0\n"));
        // A connection dialog is closed once it shows its result.
        QObject::connect(&connectionCloser, &QTimer::timeout, [this] {
            auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d->Timer1->isActive()) return;
            ConnectionResults.push_back(d->lblStatus->text().toStdString());
            d->close();
        });
        connectionCloser.start(20);
    }
    void TearDown() override {
        main.reset();
        std::copy(std::begin(palette), std::end(palette), RefColors);
    }
    TfrmMain* Make() {
        main = std::make_unique<TfrmMain>(nullptr, dir);
        main->ProcessCommandLine = "Vantrel";
        main->resize(1000, 760);
        return main.get();
    }
    // Shows the window and lets its first activation run.
    void ShowAndActivate() {
        main->show();
        QElapsedTimer t;
        t.start();
        while (main->FirstActivation == 1 && t.elapsed() < 5000) PumpEvents(10);
        PumpEvents();
    }
    // A trace file of the fixtures at path with nominal wavelength nw.
    std::string Trace(const std::string& name, int nw = 1550, const std::vector<std::string>& linked = {}) {
        TSorData t;
        sorfix::MakeTrace(t, 1500, false);
        t.GenParams->NW = int16_t(nw);
        if (!linked.empty()) {
            t.QZVParams->SetTNWL(int(linked.size()));
            for (size_t i = 0; i < linked.size(); ++i) {
                t.QZVParams->Names[i] = linked[i].c_str();
                t.QZVParams->WideNames[i] = NarrowToWide(TString(linked[i].c_str()));
            }
        }
        std::string path = dir + name;
        EXPECT_TRUE(WriteSorFile(t, path.c_str()));
        return path;
    }
    // A 6 km trace (10 ns pulse, 0.5 m spacing) whose first splice lies 11 m behind its start,
    // its key events stored without marker places as other makers store them: markers on that
    // splice stand metres apart, and the view of the whole trace has 10 m to a pixel.
    std::string CloseEventTrace(const std::string& name) {
        TSorData t;
        std::string error;
        EXPECT_TRUE(BuildSynthTrace("pulse=10 spacing=0.5 points=12000 event=0.011,0.4 end=5.5,-30", t, &error))
            << error;
        const struct {
            double km;
            const char* code;
        } events[] = {{0, "1F9999"}, {0.011, "0F9999"}, {5.5, "1E9999"}};
        for (const auto& e : events) {
            auto* event = new TSorBlockKeyEvents1E;
            event->EPT = int32_t(t.DistanceToTime(e.km));
            event->EC = e.code;
            event->LMT = "LS";
            event->CMT = " ";
            t.KeyEvents->Events->Add(event);
        }
        t.KeyEvents->TNKE = 3;
        const std::string path = dir + name;
        EXPECT_TRUE(WriteSorFile(t, path.c_str()));
        return path;
    }
    // A 10 km trace of an 8 km fibre (10 ns pulse) behind a launch connector whose reflection
    // the receiver takes some 20 pulses to recover from, without key events.
    std::string SlowRecoveryTrace(const std::string& name) {
        TSorData t;
        std::string error;
        EXPECT_TRUE(BuildSynthTrace("pulse=10 spacing=0.5 points=20000 front=-35 level=-20 att=0.35 end=8,-30 "
                                    "recovery=500,15",
                                    t, &error))
            << error;
        const std::string path = dir + name;
        EXPECT_TRUE(WriteSorFile(t, path.c_str()));
        return path;
    }
    // A main window shown with the trace of SlowRecoveryTrace open (analysed as it opens).
    void OpenTheSlowRecoveryTrace() {
        Make();
        ShowAndActivate();
        main->OpenFile(SlowRecoveryTrace("launch.sor"));
    }
    // The active window's markers 1 and 3 at the start and the end of its trace, in the ORL
    // mode: the return loss of the whole link.
    TfrmChild* ReturnLossOfTheWholeLink() {
        TfrmChild* c = main->ActiveChild();
        if (!c) return nullptr;
        TMarkersBox& markers = *c->RefBox->MarkersBox;
        markers.SetMarkerPosition(3, markers.XValueMax);
        markers.SetMarkerPosition(1, markers.XValueMin);
        main->ActionExecute(Action("actModeORL"));
        return c;
    }
    // Saves the active window's trace as revision 1.00 (which keeps no marker places) under the
    // name in the test's folder and opens that file.
    void SaveAsRevision100AndOpen(const std::string& name) {
        TAnsweringDialogs dialogs;
        dialogs.Answer = 3; // revision 1.00
        dialogs.Typed = dir + name;
        main->Modules->Files->Init(&dialogs);
        main->ActionExecute(Action("actFileSaveAs"));
        main->Modules->Files->Init(main->FileDialogs.get());
        ASSERT_EQ(FileRevision(dir + name), 100);
        main->OpenFile(dir + name);
    }
    // Moves the active window's end event with the event table's Move, confirming the dialog as
    // it opens; the end-to-end loss the table shows then.
    std::string EndToEndLossAfterMovingTheEnd() {
        main->ActionExecute(Action("actModeTable"));
        TfrmEventsTable* table = main->EventsTableForm;
        const TSorData* s = main->ActiveChild() ? main->ActiveChild()->CurrentSorData() : nullptr;
        if (!table || !s || s->KeyEvents->TNKE < 2) return std::string();
        // The end event, wherever it is listed (other makers list events behind it).
        int end = s->KeyEvents->TNKE - 1;
        while (end > 0 && !s->KeyEvents->GetEvent(end)->IsEndEvent()) --end;
        if (end == 0) return std::string();
        table->grdEventsSOR->setCurrentCell(end, 0);
        QTimer::singleShot(0, [] {
            if (auto* dialog = dynamic_cast<TfrmEventMove*>(QApplication::activeModalWidget())) dialog->btnOk->click();
        });
        table->EventMove();
        return table->lblEELvalue->text().toStdString();
    }
    std::string Shown(const char* label) const { return FrameControl<QLabel>(*main, label)->text().toStdString(); }
    TAction* Action(const char* name) const { return main->ActionTable().Find(name); }
    QMenu* Menu(const char* name) const { return main->ActionTable().Menus.at(name); }
    std::vector<std::string> WindowTitles() const {
        std::vector<std::string> titles;
        for (QMdiSubWindow* w : FrameControl<QMdiArea>(*main, "MdiArea")->subWindowList(QMdiArea::CreationOrder))
            titles.push_back(w->windowTitle().toStdString());
        return titles;
    }

    TColor palette[kRefListCapacity];
    std::string dir;
    std::unique_ptr<TfrmMain> main;
    QTimer connectionCloser;
    std::vector<std::string> ConnectionResults; // status texts of the connection dialogs
};

std::vector<TMainObject> Made(const TMainLifetime& life, bool created) {
    std::vector<TMainObject> out;
    for (const auto& e : life.History)
        if (e.Created == created) out.push_back(e.Object);
    return out;
}

} // namespace

TEST_F(MainWindowTest, ObjectsAreMadeInOrderAndDeletedInTheCloseOrder) {
    TAnswers answers;
    Make();
    std::vector<TMainObject> order;
    for (int i = 0; i < kMainObjectCount; ++i) order.push_back(TMainObject(i));
    EXPECT_EQ(Made(main->Lifetime, true), order);
    EXPECT_TRUE(Made(main->Lifetime, false).empty());
    EXPECT_EQ(StringTable(), main->Strings.get());
    EXPECT_EQ(ModelLog(), main->Log.get());
    ASSERT_NE(main->EventsTableForm, nullptr);
    EXPECT_EQ(main->EventsTable.Window, main->EventsTableForm);
    EXPECT_EQ(main->BufferRef->Empty, 1);
    EXPECT_EQ(main->TemplateRef->Empty, 1);
    EXPECT_TRUE(main->Modules->Dll->AutoModule.IsLoaded());
    EXPECT_EQ(main->FirstActivation, 1);
    EXPECT_STREQ(main->TraceNameFormat.c_str(), "meas%02d.sor");
    EXPECT_EQ(main->windowTitle().toStdString(), "Qirel");
    // Vantrel.ini is only read.
    EXPECT_EQ(ReadFileText(dir + "Vantrel.ini").find("excel"), std::string::npos);

    ShowAndActivate();
    main->close();
    ASSERT_TRUE(main->Closed());
    EXPECT_EQ(Made(main->Lifetime, false),
              (std::vector<TMainObject>(std::begin(kMainObjectDeleteOrder), std::end(kMainObjectDeleteOrder))));
    EXPECT_EQ(ModelLog(), nullptr);
    EXPECT_EQ(StringTable(), nullptr);
    EXPECT_EQ(main->Modules, nullptr);
    EXPECT_EQ(main->EventsTableForm, nullptr);
    EXPECT_NE(ReadFileText(dir + "Vantrel.log").find("module loaded:"), std::string::npos);
    // The preferences were saved at the close, every key of them.
    EXPECT_NE(ReadFileText(dir + "ref_user.ini").find("Add2BatchMode=1104"), std::string::npos);
    EXPECT_TRUE(answers.Boxes.empty());
}

TEST_F(MainWindowTest, WithoutTheAnalysisLibraryNothingOfTheFirstActivationHappens) {
    std::string trace = Trace("a b.sor");
    ASSERT_TRUE(WriteFileText(dir + "junk.so", "not a library"));
    ASSERT_TRUE(WriteFileText(dir + "empty.so", ""));
    // Whatever keeps the library from loading, the user is told which one and why, and which
    // files of the command line stay closed (the first activation does not run: the command line
    // is not read).
    const struct {
        const char* setting;
        std::string library;
        const char* reason; // part of the loader's words (which follow the user's language)
    } cases[] = {
        {"no-such-library.so", dir + "no-such-library.so", "no-such-library.so:"},
        {"junk.so", dir + "junk.so", "junk.so"},
        {"empty.so", dir + "empty.so", "empty.so"},
        {"", dir + "Vantrel.ini", "This settings file names no analysis library (key auto of section [modules])."},
        {"ref_user.ini", dir + "ref_user.ini", "ref_user.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        TAnswers answers;
        const std::string ini = std::string("[common]\nloglevel=1\n[modules]\nauto=") + c.setting + "\n";
        ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", ini));
        Make();
        EXPECT_EQ(main->FirstActivation, 0);
        EXPECT_EQ(main->ConnectTried, 1);
        const char* argv[] = {"Vantrel", "-h", "Lab", trace.c_str(), "/AUTO"};
        main->ProcessCommandLine = CommandLineText(5, argv);
        ShowAndActivate();
        EXPECT_EQ(main->ChildCount(), 0);
        EXPECT_EQ(main->windowTitle().toStdString(), "Qirel");
        EXPECT_FALSE(main->acceptDrops());
        ASSERT_EQ(answers.Boxes.size(), 1u);
        const std::string& box = answers.Boxes[0];
        EXPECT_EQ(box.rfind("Error!|The analysis library could not be loaded:\n" + c.library + "\n", 0), 0u) << box;
        EXPECT_NE(box.find(c.reason), std::string::npos) << box;
        EXPECT_NE(box.find("stay closed:\n" + trace + "\n"), std::string::npos) << box;
        EXPECT_EQ(box.find("/AUTO"), std::string::npos) << box;
        // A library that did not load is logged by the loader, a settings file naming none as such.
        const std::string logged = *c.setting ? "error loading module: " + c.library + " ("
                                              : "settings file names no analysis library: " + c.library + ": ";
        EXPECT_NE(ReadFileText(dir + "Vantrel.log").find(logged), std::string::npos);
        // The unattended run the command line asked for cannot happen: it ends, as failed.
        for (int i = 0; i < 500 && !main->Closed(); ++i) PumpEvents(10);
        EXPECT_TRUE(main->Closed());
        EXPECT_NE(ReadFileText(dir + "Vantrel.log").find("the unattended run ends as failed"), std::string::npos);
        // The end was asked for with no main loop running: a short one takes the request.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        main.reset();
    }
}

// A settings file that cannot give the analysis library's name is named in the message, with
// what is wrong with it, and logged so.
TEST_F(MainWindowTest, ABrokenSettingsFileIsNamedWithItsFault) {
    const std::string ini = dir + "Vantrel.ini";
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += char((i * 131 + 7) & 0xFF);
    const struct {
        const char* name;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"empty", [&] { ASSERT_TRUE(WriteFileText(ini, "")); }, "is empty"},
        {"binary", [&] { ASSERT_TRUE(WriteFileText(ini, binary)); }, "is not a text file"},
        {"97 MB",
         [&] {
             ASSERT_TRUE(WriteFileText(ini, "[modules]\nauto=automat.so\n"));
             ASSERT_EQ(::truncate(ini.c_str(), 97l << 20), 0);
         },
         "is larger than 8 MiB"},
        {"missing", [&] { ::unlink(ini.c_str()); }, "is missing"},
        {"a comment only", [&] { ASSERT_TRUE(WriteFileText(ini, "; settings\n")); }, "names no analysis library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        TAnswers answers;
        Make();
        ShowAndActivate();
        ASSERT_EQ(answers.Boxes.size(), 1u);
        const std::string& box = answers.Boxes[0];
        EXPECT_EQ(
            box.rfind("Error!|The analysis library could not be loaded:\n" + ini + "\nThis settings file " + c.why, 0),
            0u)
            << box;
        EXPECT_NE(box.find("names no analysis library (key auto of section [modules])."), std::string::npos) << box;
        EXPECT_EQ(box.find("no library is named"), std::string::npos) << box;
        EXPECT_NE(ReadFileText(dir + "Vantrel.log").find("settings file names no analysis library: " + ini + ": "),
                  std::string::npos);
        main.reset();
    }
}

TEST_F(MainWindowTest, CommandLineAtTheFirstActivation) {
    TAnswers answers;
    std::string trace = Trace("first.sor");
    Make();
    main->ProcessCommandLine = "/opt/Vantrel -n 10.0.0.5 -p 4001 -h Lab " + trace + " /auto";
    ShowAndActivate();
    EXPECT_EQ(main->FirstActivation, 0);
    EXPECT_EQ(main->windowTitle().toStdString(), "OTDR Lab");
    TIni ini((dir + "Vantrel.ini").c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "tcpS");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "10.0.0.5");
    EXPECT_STREQ(ini.ReadString("hardware", "port_speed", ""), "4001");
    EXPECT_EQ(main->Preferences.CheckDevice, 1);
    EXPECT_EQ(main->ConnectTried, 1);
    // "-n" connects: port type "tcpS" names no link driver here.
    EXPECT_EQ(ConnectionResults, std::vector<std::string>{"Can't load file.\nSome features are disabled."});
    EXPECT_EQ(main->Connected, 0);
    EXPECT_EQ(main->Otdr->ConnectionState, csFailed);
    EXPECT_EQ(main->AutoStart, 0);
    // The trace opened; "/auto" is a file name, which cannot be read.
    EXPECT_EQ(WindowTitles(), std::vector<std::string>{"first.sor"});
    ASSERT_EQ(answers.Boxes.size(), 1u);
    EXPECT_EQ(answers.Boxes[0], "/auto|Error reading file.\nNo such file.");
    EXPECT_TRUE(main->acceptDrops());
    EXPECT_TRUE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_TRUE(main->ActionTable().ToolBar->isVisible());
    EXPECT_FALSE(main->ActionTable().ToolBarSmall->isVisible());
    // Later activations do nothing.
    main->FirstActivation = 0;
    main->FormActivate();
    EXPECT_EQ(main->ChildCount(), 1);
}

TEST_F(MainWindowTest, ACommandLineCaptionBeyondAsciiKeepsItsLetters) {
    Make();
    // The command line holds the program's arguments in the user's (UTF-8) encoding.
    const QString lab = QString::fromUtf8("\u041b\u0430\u0431\u043e\u0440\u0430\u0442\u043e\u0440\u0438\u044f");
    main->ProcessCommandLine = "/opt/Vantrel -h " + lab.toStdString();
    ShowAndActivate();
    EXPECT_EQ(main->windowTitle(), QStringLiteral("OTDR ") + lab);
}

TEST_F(MainWindowTest, ActionsWithoutAndWithTraceWindows) {
    Make();
    ShowAndActivate();
    main->UpdateActions();
    for (TAction* a : main->ActionTable().Actions)
        if (a->Def->Update == auProxy) {
            EXPECT_FALSE(a->isEnabled()) << a->Def->Name;
        }
    for (const char* usable :
         {"actFileOpen", "actFileExit", "actWindowCascade", "actWindowList", "actCmpRefSelect", "actModeAVR",
          "actSetupPort", "actFilePrintSetup", "actSetupPreferences", "actSetupColors", "actHelpAbout", "actMeasSetup"})
        EXPECT_TRUE(Action(usable)->isEnabled()) << usable;
    // Commands whose dialog or help file this build does not have are disabled with their normal
    // caption instead of doing nothing.
    for (const char* dead : {"actHelpHelp", "actMeasProxy1", "actMeasProxy2"}) {
        EXPECT_FALSE(Action(dead)->isEnabled()) << dead;
        EXPECT_FALSE(Action(dead)->text().isEmpty()) << dead;
    }
    EXPECT_FALSE(Action("actHelpContents")->isEnabled());
    EXPECT_FALSE(Action("actMeasAverStart")->isEnabled()); // no connection
    EXPECT_FALSE(Action("actBatchAddAll")->isEnabled());

    // The active trace window decides the trace commands; every copy of a tag does the same.
    main->OpenFile(Trace("w.sor"));
    TfrmChild* w = main->ActiveChild();
    ASSERT_NE(w, nullptr);
    main->UpdateActions();
    for (const char* on : {"actFileClose", "actFileSave", "actFileSaveAs", "actSaveAs", "actModeP", "actModePI",
                           "actCmpRefCopy", "actCmpRefCopyI", "actBatchAddAll"})
        EXPECT_TRUE(Action(on)->isEnabled()) << on;
    for (const char* off : {"actCmpRefPaste", "actCmpRefPasteI", "actCmpRefDelete", "actCmpTemplateClear", "actZoom",
                            // no information library in this folder's settings
                            "actModeInfo"})
        EXPECT_FALSE(Action(off)->isEnabled()) << off;
    // Preview and print have their report builder.
    EXPECT_TRUE(Action("actFilePreview")->isEnabled());
    EXPECT_TRUE(Action("actFilePrint")->isEnabled());
    EXPECT_TRUE(Action("actModeP")->isChecked());
    EXPECT_TRUE(Action("actModePI")->isChecked());
    EXPECT_FALSE(Action("actModeD")->isChecked());

    Action("actModeDI")->trigger(); // the touch-panel copy of 402: the same command
    EXPECT_TRUE(Action("actModeD")->isChecked());
    EXPECT_FALSE(Action("actModeP")->isChecked());
    Action("actCmpRefCopy")->trigger();
    EXPECT_EQ(main->BufferRef->Empty, 0);
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblRefBufferName")->text().toStdString(), "w.sor");
    EXPECT_TRUE(Action("actCmpRefPaste")->isEnabled());
    Action("actCmpRefPasteI")->trigger();
    EXPECT_EQ(w->RefList->GetCount(), 2);

    // What the window raises while it runs or enables a command is dropped.
    w->RefList->Current = 7;
    EXPECT_NO_THROW(main->ActionExecute(Action("actCmpTemplateCopy")));
    EXPECT_NO_THROW(main->UpdateActions());
    w->RefList->Current = 0;
}

// Every key that reaches the main window: each action's shortcuts and each menu title's
// mnemonic, with who holds it.
std::map<QKeySequence, std::vector<std::string>> KeyHolders(TfrmMain& main) {
    std::map<QKeySequence, std::vector<std::string>> holders;
    for (QAction* a : main.findChildren<QAction*>())
        for (const QKeySequence& key : a->shortcuts()) holders[key].push_back(a->objectName().toStdString());
    for (QAction* m : main.menuBar()->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(m->text());
        if (!key.isEmpty()) holders[key].push_back("menu " + m->text().toStdString());
    }
    return holders;
}

TEST_F(MainWindowTest, EveryShortcutHasOneHolderAndFiresItsAction) {
    TAnswers answers;
    Make();
    auto walk = [this](const char* when) {
        for (const auto& [key, names] : KeyHolders(*main)) {
            std::string all;
            for (const std::string& n : names) all += n + " ";
            EXPECT_EQ(names.size(), 1u) << when << ": " << key.toString().toStdString() << " held by " << all;
        }
    };
    walk("built-in English");
    // The Help menu gives its letter to "Restore horizontal scale" (Alt+H), Mode does not share
    // the letter of Measurement.
    EXPECT_EQ(Menu("mnHelp")->title().toStdString(), "H&elp");
    EXPECT_EQ(Menu("mnMode")->title().toStdString(), "M&ode");
    EXPECT_EQ(Menu("mnFile")->title().toStdString(), "&File");
    // A language whose titles take the letters of the Alt shortcuts again.
    ASSERT_TRUE(WriteFileText(dir + "alt.lng", "version=1\n[texts]\n4900=&Hilfe\n4100=&Vorlagen\n4600=&&Zoom\n"));
    TRefPreferences p;
    p.Assign(main->Preferences);
    p.LanguageFile = "alt";
    main->TakePreferences(p);
    walk("language file");
    EXPECT_EQ(Menu("mnHelp")->title().toStdString(), "H&ilfe");
    EXPECT_EQ(Menu("mnFile")->title().toStdString(), "V&orlagen");
    EXPECT_EQ(Menu("mnZoom")->title().toStdString(), "&&Zoom");
    p.LanguageFile = "";
    main->TakePreferences(p);

    // The shortcuts fire: Alt+H and Alt+V restore the scales of the trace window.
    ShowAndActivate();
    main->OpenFile(Trace("keys.sor"));
    TfrmChild* w = main->ActiveChild();
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    std::map<std::string, int> fired;
    for (const char* name : {"actZoomXInLarge", "actZoomXOff", "actZoomYInLarge", "actZoomYOff"})
        QObject::connect(Action(name), &QAction::triggered, [&fired, name] { ++fired[name]; });
    main->UpdateActions();
    const int32_t fullWidth = w->RefBox->GetXBorderMax() - w->RefBox->GetXBorderMin();
    QTest::keyClick(main.get(), Qt::Key_H);
    PumpEvents();
    EXPECT_LT(w->RefBox->GetXBorderMax() - w->RefBox->GetXBorderMin(), fullWidth);
    QTest::keyClick(main.get(), Qt::Key_H, Qt::AltModifier);
    PumpEvents();
    EXPECT_EQ(w->RefBox->GetXBorderMax() - w->RefBox->GetXBorderMin(), fullWidth);
    QTest::keyClick(main.get(), Qt::Key_V);
    QTest::keyClick(main.get(), Qt::Key_V, Qt::AltModifier);
    PumpEvents();
    EXPECT_EQ(fired["actZoomXInLarge"], 1);
    EXPECT_EQ(fired["actZoomXOff"], 1);
    EXPECT_EQ(fired["actZoomYInLarge"], 1);
    EXPECT_EQ(fired["actZoomYOff"], 1);
}

TEST_F(MainWindowTest, MeasurementProxiesTakeTheLookOfTheirCommand) {
    Make();
    main->UpdateActions();
    TAction* proxy1 = Action("actMeasProxy1");
    TAction* proxy2 = Action("actMeasProxy2");
    EXPECT_EQ(proxy1->Tag, 200);
    EXPECT_EQ(proxy1->text(), Action("actMeasAverStart")->text());
    EXPECT_EQ(proxy2->Tag, 201);
    EXPECT_FALSE(proxy1->isEnabled());
    EXPECT_TRUE(proxy1->shortcuts().isEmpty());
    EXPECT_EQ(Action("actMeasFastStart")->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(Action("actStart")->toolTip().toStdString(), "Start");

    main->Connected = 1;
    main->UpdateActions();
    EXPECT_TRUE(proxy1->isEnabled());
    EXPECT_TRUE(proxy2->isEnabled());

    ASSERT_NE(main->Otdr, nullptr);
    main->Otdr->Averaging = 1;
    main->Measuring = 1; // an averaged run
    main->UpdateActions();
    EXPECT_EQ(proxy1->Tag, 202);
    EXPECT_EQ(proxy1->text(), Action("actMeasStop")->text());
    EXPECT_TRUE(proxy1->isEnabled());
    EXPECT_EQ(proxy2->Tag, 201);
    EXPECT_FALSE(proxy2->isEnabled());
    EXPECT_EQ(Action("actStart")->toolTip().toStdString(), "Stop");
    EXPECT_FALSE(Action("actMeasAverStart")->isEnabled());
    EXPECT_TRUE(Action("actMeasStop")->isEnabled());
    proxy1->trigger(); // a stop without a running thread: nothing to wait for, nothing breaks
    main->Measuring = 0;
    main->UpdateActions();
    EXPECT_EQ(proxy1->Tag, 200);
}

TEST_F(MainWindowTest, ZoomStepsReachEveryTraceWindow) {
    Make();
    auto* a = new TfrmChild(main.get());
    auto* b = new TfrmChild(main.get());
    Action("actZoomXSelect4")->trigger();
    EXPECT_EQ(main->Preferences.ZoomHorzValue, 500);
    EXPECT_EQ(main->Preferences.ZoomVertValue, 200);
    EXPECT_EQ(a->RefBox->ZoomScaleLargeHorz, 500);
    EXPECT_EQ(b->RefBox->ZoomScaleLargeHorz, 500);
    for (const char* name :
         {"actZoomXSelect1", "actZoomXSelect2", "actZoomXSelect3", "actZoomXSelect4", "actZoomXSelect5"})
        EXPECT_EQ(Action(name)->isChecked(), std::string(name) == "actZoomXSelect4") << name;
    // The popup of the horizontal zoom-in button shows the same items.
    EXPECT_TRUE(Menu("pmnZoomXSelect")->actions().contains(Action("actZoomXSelect4")));
    EXPECT_TRUE(Action("actZoomYSelect3")->isChecked());
    Action("actZoomYSelect1")->trigger();
    EXPECT_EQ(a->RefBox->ZoomScaleLargeVert, 110);
    EXPECT_FALSE(Action("actZoomYSelect3")->isChecked());
}

TEST_F(MainWindowTest, LanguageSwitchRetextsEveryCaptionAndComesBack) {
    TAnswers answers;
    Make();
    new TfrmChild(main.get());
    main->ShowFullToolbar(true);

    // A language of our own: every text id of the window gets "L" and its number.
    std::set<int> ids = {2500, 2501};
    for (int i = 0; i < kMainControlTextCount; ++i) ids.insert(kMainControlTexts[i].CaptionId);
    for (int i = 0; i < kMainActionCount; ++i) {
        if (kMainActions[i].CaptionId) ids.insert(kMainActions[i].CaptionId);
        if (kMainActions[i].HintId) ids.insert(kMainActions[i].HintId);
    }
    std::string lng = "version=1\ncharset=1251\nfontname=Liberation Serif\n[texts]\n2001=kmL\n2520=m%02d.sor\n";
    for (int id : ids) lng += std::to_string(id) + "=L" + std::to_string(id) + "\n";
    ASSERT_TRUE(WriteFileText(dir + "own.lng", lng));

    TRefPreferences p;
    p.Assign(main->Preferences);
    p.LanguageFile = "own";
    main->TakePreferences(p);
    EXPECT_TRUE(answers.Boxes.empty());
    auto L = [](int id) { return "L" + std::to_string(id); };
    for (int i = 0; i < kMainControlTextCount; ++i) {
        const TMainControlText& t = kMainControlTexts[i];
        auto menu = main->ActionTable().Menus.find(t.Name);
        std::string text = menu != main->ActionTable().Menus.end()
                               ? menu->second->title().toStdString()
                               : main->findChild<QLabel*>(QString::fromLatin1(t.Name))->text().toStdString();
        EXPECT_EQ(text, L(t.CaptionId)) << t.Name;
    }
    for (TAction* a : main->ActionTable().Actions) {
        if (a->Def->CaptionId) {
            EXPECT_EQ(a->text().toStdString(), L(a->Def->CaptionId)) << a->Def->Name;
        }
        if (a->Def->HintId) {
            EXPECT_EQ(a->toolTip().toStdString(), L(a->Def->HintId)) << a->Def->Name;
        }
        if (a->Def->FixedHint && a->Def->Tag != 1015) {
            EXPECT_EQ(a->toolTip().toStdString(), a->Def->FixedHint) << a->Def->Name;
        }
    }
    EXPECT_EQ(main->windowTitle().toStdString(), "Qirel");
    EXPECT_EQ(main->font().family().toStdString(), "Liberation Serif");
    EXPECT_STREQ(main->TraceNameFormat.c_str(), "m%02d.sor");
    EXPECT_TRUE(main->FullToolbarShown());
    EXPECT_TRUE(main->ActionTable().ToolBar->isVisibleTo(main.get()));
    EXPECT_STREQ(main->Children().front()->DivText.c_str(), "L2501");
    EXPECT_STREQ(main->LenUnit->GetName(), "kmL");
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblL1Unit")->text().toStdString(), "L, kmL");

    // A language that is not there: the message, then the English texts.
    p.LanguageFile = "de";
    main->TakePreferences(p);
    ASSERT_EQ(answers.Boxes.size(), 1u);
    EXPECT_EQ(answers.Boxes[0], dir + "de.lng|Error loading resource file");
    EXPECT_EQ(Menu("mnFile")->title().toStdString(), "&File");
    EXPECT_EQ(Action("actFileOpen")->toolTip().toStdString(), "Open Existing Trace");
    EXPECT_STREQ(main->LenUnit->GetName(), "km");
}

TEST_F(MainWindowTest, OpeningALinkedGroup) {
    TAnswers answers;
    Make();
    // Three traces saved as one group of linked files, each naming the two others.
    {
        TRefList list;
        for (int nw : {1310, 1550, 1625}) {
            auto* ref = new TRef((dir + "group.sor").c_str());
            sorfix::MakeTrace(*ref->SorData, 1500, false);
            ref->SorData->GenParams->NW = int16_t(nw);
            ASSERT_EQ(list.Add(ref), 1);
        }
        ASSERT_TRUE(main->Modules->Files->WriteLinkedGroup(&list, dir + "group.sor", true));
    }
    answers.Queue = {prYes};
    main->OpenFile("\"" + dir + "group_1310.sor\"");
    ASSERT_EQ(main->ChildCount(), 1);
    TfrmChild* w = main->ActiveChild();
    EXPECT_EQ(w->windowTitle().toStdString(), "group_1310.sor");
    ASSERT_EQ(w->RefList->GetCount(), 3);
    EXPECT_STREQ(w->RefList->GetRef(1)->FileName.c_str(), (dir + "group_1550.sor").c_str());
    EXPECT_STREQ(w->RefList->GetRef(2)->FileName.c_str(), (dir + "group_1625.sor").c_str());
    EXPECT_EQ(answers.Boxes, std::vector<std::string>{"group_1310.sor|Open with linked files"});

    // No opens only the chosen trace.
    main->OpenFile(dir + "group_1550.sor");
    ASSERT_EQ(main->ChildCount(), 2);
    EXPECT_EQ(main->ActiveChild()->RefList->GetCount(), 1);

    // A member named by a Windows path is looked for in the trace's folder; names that are too
    // short, missing, or not regular files are passed over.
    ASSERT_EQ(mkdir((dir + "folder.sor").c_str(), 0755), 0);
    std::string mixed = Trace("mixed.sor", 1310,
                              {"C:\\OTDR\\traces\\group_1625.sor", "a.so", dir + "missing.sor", dir + "folder.sor",
                               "/dev/null", "D:group_1550.sor"});
    answers.Queue = {prYes};
    main->OpenFile(mixed);
    ASSERT_EQ(main->ChildCount(), 3);
    w = main->ActiveChild();
    ASSERT_EQ(w->RefList->GetCount(), 3);
    EXPECT_STREQ(w->RefList->GetRef(1)->FileName.c_str(), (dir + "group_1625.sor").c_str());
    EXPECT_STREQ(w->RefList->GetRef(2)->FileName.c_str(), (dir + "group_1550.sor").c_str());

    // Nine further members: the window takes eight traces, the rest are read and let go.
    std::vector<std::string> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(Trace("m" + std::to_string(i) + ".sor"));
    answers.Queue = {prYes};
    main->OpenFile(Trace("nine.sor", 1550, nine));
    EXPECT_EQ(main->ActiveChild()->RefList->GetCount(), 8);

    // A file that cannot be read opens no window.
    answers.Boxes.clear();
    ASSERT_TRUE(WriteFileText(dir + "broken.sor", "not a trace"));
    main->OpenFile(dir + "broken.sor");
    EXPECT_EQ(main->ChildCount(), 4);
    EXPECT_EQ(answers.Boxes, std::vector<std::string>{dir + "broken.sor|Error reading file.\nNot a SOR trace (its "
                                                            "Map block at offset 0: it cannot be read)."});

    // Nor does a folder or a pipe, which the reader would wait on for ever (a pipe without a
    // writer blocks its opening): both are reported as unreadable, and nothing hangs.
    answers.Boxes.clear();
    ASSERT_EQ(mkfifo((dir + "pipe.sor").c_str(), 0600), 0);
    main->OpenFile(dir + "pipe.sor");
    main->OpenFile(dir + "folder.sor");
    EXPECT_EQ(main->ChildCount(), 4);
    EXPECT_EQ(answers.Boxes, (std::vector<std::string>{dir + "pipe.sor|Error reading file.\nNot a regular file.",
                                                       dir + "folder.sor|Error reading file.\nA folder, not a file."}));
}

TEST_F(MainWindowTest, FirstWindowBringsThePanelAndTheFullToolBarAndTheLastTakesThemAway) {
    Make();
    main->show();
    EXPECT_FALSE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_TRUE(main->ActionTable().ToolBarSmall->isVisible());
    EXPECT_FALSE(main->ActionTable().ToolBar->isVisible());
    EXPECT_FALSE(Menu("mnMode")->menuAction()->isVisible());
    EXPECT_FALSE(Menu("mnBatchProcess")->menuAction()->isVisible());
    EXPECT_TRUE(Menu("mnFile")->menuAction()->isVisible());

    main->Preferences.MaximizeNew = 1;
    main->OpenFile(Trace("one.sor"));
    TfrmChild* first = main->ActiveChild();
    EXPECT_TRUE(first->isMaximized());
    EXPECT_TRUE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_TRUE(main->ActionTable().ToolBar->isVisible());
    EXPECT_TRUE(Menu("mnWindow")->menuAction()->isVisible());
    main->OpenFile(Trace("two.sor"));
    EXPECT_EQ(main->ChildCount(), 2);

    for (TfrmChild* c : main->Children()) c->close();
    PumpEvents();
    EXPECT_EQ(main->ChildCount(), 0);
    EXPECT_FALSE(FrameControl<QWidget>(*main, "panLeft")->isVisible());
    EXPECT_TRUE(main->ActionTable().ToolBarSmall->isVisible());
    EXPECT_FALSE(main->ActionTable().ToolBar->isVisible());
    EXPECT_FALSE(Menu("mnZoom")->menuAction()->isVisible());
}

TEST_F(MainWindowTest, DroppedFilesOpenInOrderWhenThePreferencesAcceptThem) {
    TAnswers answers;
    std::vector<std::string> files = {Trace("d1.sor"), Trace("d2.sor"), Trace("d3.sor")};
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    data.setUrls(urls);
    // The event as the window system hands it to the window that takes drops.
    auto dropOn = [&](TfrmMain* window) {
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        static_cast<QObject*>(window)->event(&drop);
        return drop.isAccepted();
    };

    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nEnableFilesDrop=0\n"));
    Make();
    ShowAndActivate();
    EXPECT_FALSE(main->acceptDrops());

    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nMaximizeNew=0\n"));
    Make();
    ShowAndActivate();
    EXPECT_TRUE(main->acceptDrops());
    EXPECT_TRUE(dropOn(main.get()));
    EXPECT_EQ(WindowTitles(), (std::vector<std::string>{"d1.sor", "d2.sor", "d3.sor"}));
    ASSERT_NE(main->ActiveChild(), nullptr);
    EXPECT_EQ(main->ActiveChild()->windowTitle().toStdString(), "d3.sor");
    EXPECT_TRUE(answers.Boxes.empty());
}

TEST_F(MainWindowTest, FileNamesThatAreNotUtf8OpenFromTheCommandLineAndByDropping) {
    TAnswers answers;
    // A Latin-1 name, as disks written by older instruments hold them, and names with blanks,
    // quotes and a leading '-'.
    const std::string latin = Trace("lat\xE9.sor");
    const std::string quoted = Trace("a\"b c.sor");
    const std::string dashed = Trace("-x.sor");
    const char* argv[] = {"Vantrel", latin.c_str(), quoted.c_str(), dashed.c_str()};
    TProgram program(dir, 4, argv);
    SetPrompter(&answers);
    program.Main()->Preferences.MaximizeNew = 0;
    program.Main()->show();
    QElapsedTimer t;
    t.start();
    while (program.Main()->FirstActivation == 1 && t.elapsed() < 5000) PumpEvents(10);
    EXPECT_EQ(program.Main()->ChildCount(), 3);
    for (TfrmChild* child : program.Main()->Children()) {
        const std::string name = child->RefList->GetRef(0)->FileName.c_str();
        EXPECT_TRUE(name == latin || name == quoted || name == dashed) << name;
    }
    EXPECT_TRUE(answers.Boxes.empty()) << answers.Boxes.front();

    // A dropped file's URL carries the name's bytes percent-encoded.
    const QUrl url(QStringLiteral("file://") +
                   QString::fromLatin1(QByteArray::fromStdString(latin).toPercentEncoding("/")));
    ASSERT_TRUE(url.isLocalFile());
    EXPECT_EQ(LocalFileName(url), latin);
    const std::string utf8 = dir + "\xD0\x9B\xD0\xB0\xD0\xB1 1.sor";
    EXPECT_EQ(LocalFileName(QUrl::fromLocalFile(QString::fromUtf8(utf8.c_str()))), utf8);
}

TEST_F(MainWindowTest, TheEventTableCaptionFollowsASaveAsToAnotherName) {
    TAnswers answers;
    Make();
    ShowAndActivate();
    main->OpenFile(Trace("old name.sor"));
    ASSERT_NE(main->ActiveChild(), nullptr);
    EXPECT_EQ(main->EventsTableForm->windowTitle().toStdString(), "Event Table - [old name.sor]");
    TAnsweringDialogs dialogs;
    dialogs.Typed = dir + "new name.sor";
    main->Modules->Files->Init(&dialogs);
    main->ActionExecute(Action("actFileSaveAs"));
    main->Modules->Files->Init(main->FileDialogs.get());
    EXPECT_EQ(main->ActiveChild()->windowTitle().toStdString(), "new name.sor");
    EXPECT_EQ(main->EventsTableForm->windowTitle().toStdString(), "Event Table - [new name.sor]");
    EXPECT_TRUE(answers.Boxes.empty());
}

// Before any placement was stored the main window opens with the frame's own client area of
// 855 x 690 (the menu bar above it) and the event table beside it, wide enough for its columns;
// a stored placement is restored.
TEST_F(MainWindowTest, WindowsOpenAtTheirOwnSizeUntilAPlacementIsStored) {
    TAnswers answers;
    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=1\nMaximizeNew=0\nKeepWorkDir=0\n"));
    main = std::make_unique<TfrmMain>(nullptr, dir);
    main->ProcessCommandLine = "Vantrel";
    ShowAndActivate();
    EXPECT_EQ(main->width(), 855);
    EXPECT_EQ(main->height() - main->menuBar()->height(), 690);
    main->OpenFile(Trace("t.sor"));
    main->ActionExecute(Action("actModeTable"));
    PumpEvents();
    TfrmEventsTable* table = main->EventsTableForm;
    ASSERT_TRUE(table->isVisible());
    EXPECT_GE(table->width(), 460);
    EXPECT_EQ(table->height(), 250);
    EXPECT_EQ(table->grdEventsSOR->horizontalScrollBar()->maximum(), 0); // every column whole
    const QRect screen = main->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(table->frameGeometry().topLeft())) << table->x() << "," << table->y();
    // Beside the main window, or at its top right inside it: not over the middle of the trace.
    EXPECT_GT(table->frameGeometry().center().x(), main->frameGeometry().center().x());
    main.reset();

    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=1\nMaximizeNew=0\nKeepWorkDir=0\n"
                                                    "WPS=0, 10, 20, 700, 500\nEPS=0, 30, 40, 500, 300\n"));
    main = std::make_unique<TfrmMain>(nullptr, dir);
    main->ProcessCommandLine = "Vantrel";
    ShowAndActivate();
    EXPECT_EQ(main->size(), QSize(700, 500));
    EXPECT_EQ(main->EventsTableForm->size(), QSize(500, 300));
    EXPECT_EQ(main->EventsTableForm->pos(), QPoint(30, 40));
    main.reset();

    // A placement narrower than the table's columns (the shipped preferences' 460 x 250) keeps
    // every column whole.
    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=1\nMaximizeNew=0\nKeepWorkDir=0\n"
                                                    "EPS=0, 220, 220, 460, 250\n"));
    main = std::make_unique<TfrmMain>(nullptr, dir);
    main->ProcessCommandLine = "Vantrel";
    ShowAndActivate();
    main->OpenFile(dir + "t.sor");
    main->ActionExecute(Action("actModeTable"));
    PumpEvents();
    table = main->EventsTableForm;
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(table->height(), 250);
    EXPECT_EQ(table->grdEventsSOR->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(answers.Boxes.empty());
}

TEST_F(MainWindowTest, TraceListAndWindowCommands) {
    TAnswers answers;
    Make();
    main->show();
    main->OpenFile(Trace("list.sor", 1310, {Trace("list2.sor"), Trace("list3.sor")}));
    ASSERT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 1); // No: only the trace itself
    answers.Queue = {prYes};
    main->OpenFile(dir + "list.sor");
    ASSERT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 3);
    FrameControl<TRefListBox>(*main, "lbxRefList")->setCurrentRow(0);
    Action("actCmpRefListUp")->trigger();
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->currentRow(), 0);
    Action("actCmpRefListDown")->trigger();
    Action("actCmpRefListDown")->trigger();
    Action("actCmpRefListDown")->trigger();
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->currentRow(), 2);

    Action("actWindowTile")->trigger();
    Action("actWindowCascade")->trigger();
    EXPECT_EQ(main->ChildCount(), 2);

    // Add all open traces to the batch list: asked first, the last window first.
    answers.Queue = {prNo};
    Action("actBatchAddAll")->trigger();
    EXPECT_EQ(main->BatchList->GetCount(), 0);
    answers.Queue = {prYes};
    Action("actBatchAddAll")->trigger();
    ASSERT_EQ(main->BatchList->GetCount(), 2);
    EXPECT_TRUE(Action("actBatchPreview")->isEnabled());
    Action("actBatchAddMode3")->trigger();
    EXPECT_EQ(main->Preferences.Add2BatchMode, 1105);
    EXPECT_TRUE(Action("actBatchAddMode3")->isChecked());
    EXPECT_FALSE(Action("actBatchAddMode2")->isChecked());
}

TEST_F(MainWindowTest, ATraceFileNamedBeyondAsciiKeepsItsNameInTheCaptionAndTheTraceList) {
    Make();
    main->show();
    // File names are bytes in the user's (UTF-8) encoding, not language-table texts.
    const QString name = QString::fromUtf8("\u0442\u0440\u0430\u0441\u0441\u0430 \u2116 1.sor");
    main->OpenFile(Trace(name.toStdString()));
    ASSERT_EQ(main->ChildCount(), 1);
    EXPECT_EQ(main->ActiveChild()->windowTitle(), name);
    ASSERT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 1);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text(), name);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->LineText(0), QStringLiteral("^") + name);
}

TEST_F(MainWindowTest, ClosingAsksEveryWindowBeforeAnyCloses) {
    TAnswers answers;
    Make();
    ShowAndActivate();
    main->OpenFile(Trace("c1.sor"));
    main->OpenFile(Trace("c2.sor"));
    // A window that may not close (a measurement writes into it) keeps every window open, and
    // a "no to all" given on the way is forgotten.
    main->Children().back()->CloseAllowed = false;
    main->NoToAll = 1;
    EXPECT_FALSE(main->close());
    EXPECT_FALSE(main->Closed());
    EXPECT_EQ(main->ChildCount(), 2);
    EXPECT_EQ(main->NoToAll, 0);
    main->Children().back()->CloseAllowed = true;

    // The exit question: No keeps everything.
    main->Preferences.ConfirmExit = 1;
    main->NoToAll = 1;
    answers.Queue = {prNo};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(main->ChildCount(), 2);
    EXPECT_EQ(main->NoToAll, 0);
    EXPECT_EQ(answers.Boxes.back(), "?|Exit program?");

    // Yes closes the windows, stores the placement and the preferences, deletes the objects.
    main->Preferences.KeepPosSize = 1;
    main->move(30, 40);
    answers.Queue = {prYes};
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->Closed());
    EXPECT_EQ(main->ChildCount(), 0);
    TRefPreferences saved;
    ASSERT_TRUE(saved.Load((dir + "ref_user.ini").c_str()));
    EXPECT_EQ(saved.ConfirmExit, 1);
    EXPECT_EQ(saved.WPS[0], 0);
    EXPECT_EQ(saved.WPS[3], main->width());
}

TEST_F(MainWindowTest, ClosingAsksEveryModifiedWindowBeforeAnyCloses) {
    TAnswers answers;
    Make();
    ShowAndActivate();
    std::vector<QPointer<TfrmChild>> windows;
    for (const char* name : {"q1.sor", "q2.sor", "q3.sor"}) {
        main->OpenFile(Trace(name));
        main->ActiveChild()->Modified = true;
        windows.emplace_back(main->ActiveChild());
    }
    // No for the active window, Cancel for the next: nothing closes, and the third is not asked.
    {
        TCloseQuestions questions({mrNo, mrCancel});
        EXPECT_FALSE(main->close());
        EXPECT_EQ(questions.Captions, (std::vector<std::string>{"q3.sor", "q2.sor"}));
    }
    EXPECT_EQ(main->ChildCount(), 3);
    for (const QPointer<TfrmChild>& w : windows) EXPECT_FALSE(w.isNull());

    // "No to all" on the first: no more questions, and everything closes unsaved.
    {
        TCloseQuestions questions({mrNoToAll});
        EXPECT_TRUE(main->close());
        EXPECT_EQ(questions.Captions, std::vector<std::string>{"q3.sor"});
    }
    EXPECT_TRUE(main->Closed());
    for (const QPointer<TfrmChild>& w : windows) EXPECT_TRUE(w.isNull());
}

TEST_F(MainWindowTest, AutomaticRunEndsThroughTheCloseOrderWithoutStoringThePlacement) {
    TAnswers answers;
    Make();
    main->AutoStart = 1;
    main->Preferences.KeepPosSize = 1;
    main->Preferences.WPS[1] = 77;
    new TfrmChild(main.get());
    main->AutoFinish();
    EXPECT_TRUE(main->Closed());
    EXPECT_TRUE(answers.Boxes.empty()); // no question
    std::vector<TMainObject> deleted = Made(main->Lifetime, false);
    auto at = [&](TMainObject o) { return std::find(deleted.begin(), deleted.end(), o) - deleted.begin(); };
    EXPECT_LT(at(moDevice), at(moModules));
    TRefPreferences saved;
    ASSERT_TRUE(saved.Load((dir + "ref_user.ini").c_str()));
    EXPECT_EQ(saved.WPS[1], 77);
}

TEST_F(MainWindowTest, PreferencesThatCannotBeSavedAreReported) {
    // The box names the file and, after the program's text, the system's words for the cause.
    TAnswers answers;
    Make();
    ASSERT_EQ(remove((dir + "ref_user.ini").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "ref_user.ini").c_str(), 0755), 0);
    main->FormClose();
    ASSERT_EQ(answers.Boxes.size(), 1u);
    const std::string told = "Error!|" + dir + "ref_user.ini - Error writing file. ";
    EXPECT_EQ(answers.Boxes[0].rfind(told, 0), 0u) << answers.Boxes[0];
    EXPECT_GT(answers.Boxes[0].size(), told.size() + 1) << answers.Boxes[0];
}

TEST_F(MainWindowTest, PreferencesOnAFullDiskAreReportedWithTheCause) {
    TAnswers answers;
    Make();
    TSaveFault full(ENOSPC, "write", dir + "ref_user.ini");
    main->FormClose();
    ASSERT_EQ(answers.Boxes.size(), 1u);
    EXPECT_EQ(answers.Boxes[0], "Error!|" + dir + "ref_user.ini - Error writing file. " + std::strerror(ENOSPC) + ".");
}

// Markers on an event close behind the trace's start, chosen in the event table as a user does:
// the view closes in on the event, and the trace panel shows that window at once (as a full
// repaint draws it, not the whole trace of before), also after a marker moved.
TEST_F(MainWindowTest, MarkersShowTheWindowTheyCloseInOn) {
    TAnswers answers;
    Make();
    ShowAndActivate();
    main->OpenFile(CloseEventTrace("close.sor"));
    TfrmChild* c = main->ActiveChild();
    ASSERT_NE(c, nullptr);
    TRefBox& box = *c->RefBox;
    TPaintBoxWidget& surface = *box.SurfaceWidget();
    // Whether what the panel shows is what a repaint of its window draws.
    const auto showsItsWindow = [&] {
        PumpEvents();
        const QImage shown = surface.grab().toImage();
        box.MarkersBox->Invalidate();
        return shown == surface.grab().toImage();
    };
    const int32_t whole = box.GetXBorderMax() - box.GetXBorderMin();
    main->ActionExecute(Action("actModeTable"));
    PumpEvents();
    TfrmEventsTable& table = *main->EventsTableForm;
    table.grdEventsSOR->setCurrentCell(1, 0);
    ASSERT_TRUE(showsItsWindow()) << "the whole trace, as the user sees it before";
    table.btnEventMarkers->click();
    ASSERT_LT(box.GetXBorderMax() - box.GetXBorderMin(), whole / 10) << "the view closes in on the event";
    EXPECT_TRUE(showsItsWindow());

    // Marker 3 dragged a few pixels to the right.
    const int x = int(box.MarkersBox->PositionToPixel(box.GetMarker(3)->GetPosition()));
    const int32_t before = box.GetMarker(3)->GetPosition();
    const int y = surface.height() / 2;
    QTest::mousePress(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseMove(&surface, QPoint(x + 6, y));
    QTest::mouseRelease(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(x + 6, y));
    ASSERT_GT(box.GetMarker(3)->GetPosition(), before);
    EXPECT_TRUE(showsItsWindow());
    EXPECT_TRUE(answers.Boxes.empty());
}

// The return loss read-out follows the trace's events: after Mode > Analysis it reads what the
// event table says of the whole link (the markers on its ends), to the same 0.001 dB.
TEST_F(MainWindowTest, TheReturnLossReadOutFollowsAnAnalysisAndReadsAsTheTable) {
    TAnswers answers;
    Make();
    ShowAndActivate();
    std::vector<std::string> traces;
    // Stored with a fibre end at 3 km, where the analysis finds none.
    TSorData t;
    ASSERT_TRUE(BuildSynthTrace("pulse=100 spacing=1 length=15 front=-40 att=0.3 end=12,-25", t));
    for (const auto& [km, code] : {std::pair{0.0, "1F9999"}, std::pair{3.0, "0E9999"}}) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = int32_t(t.DistanceToTime(km));
        e->EC = code;
        e->LMT = "LS";
        e->CMT = " ";
        t.KeyEvents->Events->Add(e);
    }
    t.KeyEvents->TNKE = 2;
    ASSERT_TRUE(WriteSorFile(t, (dir + "false end.sor").c_str()));
    traces.push_back(dir + "false end.sor");
    // Another maker's trace whose return loss lies 0.0004 dB below the next 0.001 dB.
    if (!SampleTraceDir().empty()) traces.push_back(SampleTraceDir() + "/example2-exfo-maxtester730c.sor");
    main->ActionExecute(Action("actModeTable"));
    for (const std::string& path : traces) {
        SCOPED_TRACE(path);
        main->OpenFile(path);
        TfrmChild* c = ReturnLossOfTheWholeLink();
        ASSERT_NE(c, nullptr);
        const std::string before = Shown("lblORL_cValue");
        main->ActionExecute(Action("actModeAuto"));
        PumpEvents();
        const std::string table = main->EventsTableForm->lblORLvalue->text().toStdString();
        ASSERT_FALSE(table.empty());
        EXPECT_NE(Shown("lblORL_cValue"), before) << "the events changed";
        EXPECT_EQ(Shown("lblORL_cValue"), table);
        EXPECT_EQ(Shown("lblDBLValue"), table);
        // Choosing the mode again reads the same.
        main->ActionExecute(Action("actModeORL"));
        EXPECT_EQ(Shown("lblORL_cValue"), table);
    }
    EXPECT_TRUE(answers.Boxes.empty());
}

// A trace saved as revision 1.00 keeps no marker places: opened again, the same markers read the
// return loss from the fibre behind the launch connector's reflection, not from the top of the
// reflection at the trace's start. Before the save the analysis placed the fibre's start on the
// receiver's tail (0.8 dB high); after it the return loss is that of a start placed where the
// tail has faded (40 pulses on).
TEST_F(MainWindowTest, TheReturnLossOfATraceWithoutMarkerPlacesTakesTheFibreBehindTheLaunch) {
    TAnswers answers;
    OpenTheSlowRecoveryTrace();
    ASSERT_NE(ReturnLossOfTheWholeLink(), nullptr);
    const double saved = std::atof(Shown("lblORL_cValue").c_str());
    ASSERT_GT(saved, 20);
    SaveAsRevision100AndOpen("launch 100.sor");
    TfrmChild* c = ReturnLossOfTheWholeLink();
    ASSERT_NE(c, nullptr);
    const double shown = std::atof(Shown("lblORL_cValue").c_str());
    EXPECT_NEAR(shown, saved, 1.0) << Shown("lblORL_cValue");
    TSorData faded;
    faded.Assign(*c->CurrentSorData());
    const TMarkersBox& markers = *c->RefBox->MarkersBox;
    faded.KeyEvents->GetEvent(0)->ML[2] = int32_t(40 * PulseTimeAt(faded.FxdParams, 0));
    EXPECT_NEAR(shown,
                ComputeOrl(&faded, faded.DistanceToTime(markers.XValueMin * 0.0001),
                           faded.DistanceToTime(markers.XValueMax * 0.0001)),
                0.25);
    EXPECT_TRUE(answers.Boxes.empty());
}

// The end-to-end loss after the end event is moved in the event table reads the same before a
// save as revision 1.00 (with the analysis' marker places) and after it (without any): it once
// read the fibre's start before the trace's first point.
TEST_F(MainWindowTest, TheEndToEndLossOfAMovedEndIsTheSameWithoutMarkerPlaces) {
    TAnswers answers;
    OpenTheSlowRecoveryTrace();
    const std::string before = EndToEndLossAfterMovingTheEnd();
    ASSERT_FALSE(before.empty());
    EXPECT_NEAR(std::atof(before.c_str()), 2.8, 0.05) << "0.35 dB/km over 8 km";
    SaveAsRevision100AndOpen("launch 100.sor");
    const std::string after = EndToEndLossAfterMovingTheEnd();
    EXPECT_NEAR(std::atof(after.c_str()), std::atof(before.c_str()), 0.05) << after;
    EXPECT_TRUE(answers.Boxes.empty());
}

// A link whose events mark a break at 12 km as its end and list the far end at 20 km behind it
// (EventsBehindEndTrace): moving the end event in the event table shows the loss up to the
// break, 12 km at 0.2 dB/km and a 0.3 dB splice; it was read at the far end once (10.3 dB).
TEST_F(MainWindowTest, TheEndToEndLossOfAMovedEndIsReadAtTheEndEventWhereverItIsListed) {
    TAnswers answers;
    const auto link = EventsBehindEndTrace();
    ASSERT_TRUE(link);
    const std::string path = dir + "break.sor";
    ASSERT_TRUE(WriteSorFile(*link, path.c_str()));
    Make();
    ShowAndActivate();
    main->OpenFile(path);
    const std::string shown = EndToEndLossAfterMovingTheEnd();
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(std::atof(shown.c_str()), 2.7, 0.05) << shown;
    EXPECT_TRUE(answers.Boxes.empty());
}

// A trace that reaches the top of the scale (a point at 0 dB) saved with the spreadsheet
// option: the workbook holds that level as 0, never as "-0".
TEST_F(MainWindowTest, TheWorkbookOfASavedTraceHoldsNoNegativeZero) {
    if (!workbook::HaveUnzip()) GTEST_SKIP() << "unzip not found";
    TAnswers answers;
    Make();
    ShowAndActivate();
    main->ExcelExport = 1;
    TSorData t;
    sorfix::MakeTrace(t, 300, false);
    const int32_t top = 100; // a reflection held at the top of the scale
    t.DataPts->Sets->GetItem(0)->DSF[top] = 0;
    ASSERT_EQ(t.GetLevel(top), 0.0);
    ASSERT_TRUE(WriteSorFile(t, (dir + "top.sor").c_str()));
    main->OpenFile(dir + "top.sor");
    ASSERT_NE(main->ActiveChild(), nullptr);
    TAnsweringDialogs dialogs;
    dialogs.Answer = 1;
    dialogs.Typed = dir + "saved.sor";
    main->Modules->Files->Init(&dialogs);
    main->ActionExecute(Action("actFileSaveAs"));
    main->Modules->Files->Init(main->FileDialogs.get());
    std::map<std::string, std::string> cells = workbook::Cells(dir + "saved.xlsx");
    ASSERT_EQ(cells["B1"], "300");
    EXPECT_EQ(cells["C" + std::to_string(top + 3)], "0");
    for (const auto& [cell, value] : cells) EXPECT_NE(value, "-0") << cell;
    EXPECT_TRUE(answers.Boxes.empty());
}
