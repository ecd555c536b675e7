// The trace window's commands in the main window (offscreen), every dialog and box answered by
// the test: enabling with and without traces and during a measurement, inserting and deleting
// events, comparison traces and the template, zoom, the feature commands, the event dialogs,
// the window list, window paste and vertical shift, saving through the file dialogs and the
// structured save-as, the close question, and round trips of edited traces through their files.
#include <gtest/gtest.h>

#include <QStatusBar>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <sys/stat.h>

#include "analysis/batch/Refbatch.h"
#include "analysis/events/EvTblCore.h"
#include "analysis/events/sd_Base.h"
#include "analysis/events/sd_BC.h"
#include "analysis/events/sd_RI.h"
#include "analysis/events/sd_TH.h"
#include "analysis/math/Thresholds.h"
#include "app/base/DialogTexts.h"
#include "app/base/ModalResult.h"
#include "app/dialogs/FileDialogs.h"
#include "app/dialogs/sd_ClsC.h"
#include "app/dialogs/sd_Save.h"
#include "app/dialogs/sd_Shift.h"
#include "app/dialogs/sd_WList.h"
#include "app/dialogs/sd_WPast.h"
#include "app/sd_Child.h"
#include "host/forms/sd_AVR.h"
#include "app/sd_ChildCore.h"
#include "app/sd_Main.h"
#include "host/abi/ModuleApi.h"
#include "host/modules/ModuleDll.h"
#include "host/modules/Modules.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "platform/ExeDir.h"
#include "support/FrameControls.h"
#include "support/LongTrace.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "synth/SynthTrace.h"
#include "tests/app/ModalAnswer.h"
#include "tests/app/SaveAnswers.h"
#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"

namespace {

// An action of the main window as the trace windows see it: a Qt action with a tag.
struct TTagAction : QAction {
    explicit TTagAction(int tag) : Tag(tag) { setCheckable(true); }
    int Tag;
};

// Answers every close question that opens while it lives, from a list (Cancel when it runs
// out), and counts them.
class TCloseAnswers {
public:
    explicit TCloseAnswers(std::deque<int> answers) : answers(std::move(answers)) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* d = dynamic_cast<TfrmCloseConfirm*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            ++Asked;
            Captions.push_back(d->windowTitle().toStdString());
            Texts.push_back(d->lblText->text().toStdString());
            int a = mrCancel;
            if (!this->answers.empty()) {
                a = this->answers.front();
                this->answers.pop_front();
            }
            d->done(a);
        });
        timer.start(2);
    }
    int Asked = 0;
    std::vector<std::string> Captions, Texts;

private:
    std::deque<int> answers;
    QTimer timer;
};

// The key events and vendor sections of two traces are the same (markers only where the
// revision stores them).
void ExpectSameEvents(const TSorData& a, const TSorData& b) {
    ASSERT_EQ(a.KeyEvents->Events->GetCount(), b.KeyEvents->Events->GetCount());
    const bool markers = a.Revision >= 200 && b.Revision >= 200;
    for (int i = 0; i < a.KeyEvents->Events->GetCount(); ++i) {
        const TSorBlockKeyEvents1E& x = *a.KeyEvents->Events->GetItem(i);
        const TSorBlockKeyEvents1E& y = *b.KeyEvents->Events->GetItem(i);
        EXPECT_EQ(x.EPT, y.EPT) << i;
        EXPECT_EQ(std::string(x.EC.c_str()), std::string(y.EC.c_str())) << i;
        EXPECT_EQ(std::string(x.LMT.c_str()), std::string(y.LMT.c_str())) << i;
        EXPECT_EQ(x.EL, y.EL) << i;
        EXPECT_EQ(x.ER, y.ER) << i;
        EXPECT_EQ(x.ACI, y.ACI) << i;
        if (markers) {
            for (int k = 0; k < 5; ++k) EXPECT_EQ(x.ML[k], y.ML[k]) << i << " ML" << k;
        }
    }
    EXPECT_EQ(a.KeyEvents->EEL, b.KeyEvents->EEL);
    ASSERT_EQ(a.QZVEvents->Events->GetCount(), b.QZVEvents->Events->GetCount());
    for (int i = 0; i < a.QZVEvents->Events->GetCount(); ++i) {
        const TSorBlockQZVEvents1E& x = *a.QZVEvents->Events->GetItem(i);
        const TSorBlockQZVEvents1E& y = *b.QZVEvents->Events->GetItem(i);
        EXPECT_EQ(std::string(x.EC.c_str()), std::string(y.EC.c_str())) << i;
        EXPECT_EQ(x.EL, y.EL) << i;
        EXPECT_EQ(x.ML[0], y.ML[0]) << i;
        EXPECT_EQ(x.ML[1], y.ML[1]) << i;
    }
}

class ChildCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::copy(std::begin(RefColors), std::end(RefColors), palette);
        dir = ScratchDir("childcmd") + "/";
        main = std::make_unique<TfrmMain>();
        main->resize(1000, 760);
        FrameControl<QWidget>(*main, "panLeft")->show();
        main->show();
        table = new QWidget(main.get(), Qt::Window);
        main->EventsTable.Window = table;
        main->EventsTable.SetRef = [this](TRef* ref, TfrmChild*) { boundRefs.push_back(ref); };
        main->Preferences.RemindSave = 1;
        main->Preferences.FileAutonumbering = 0;
        main->Preferences.SaveAsEx = 0;
        files().Init(&dialogs);
    }
    void TearDown() override {
        main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::copy(std::begin(palette), std::end(palette), RefColors);
    }
    TModuleFiles& files() { return *main->Modules->Files; }

    // A trace of the fixtures (3000 points 1 ns apart; key events at times 0, 10000 and the end
    // at 27000; one vendor section) named path.
    static TRef* Trace(const std::string& path, int32_t points = 3000) {
        auto* ref = new TRef(path.c_str());
        sorfix::MakeTrace(*ref->SorData, points, false);
        return ref;
    }
    TfrmChild* NewWindow(TRef* ref = nullptr) {
        auto* child = new TfrmChild(main.get());
        if (ref) {
            child->setWindowTitle(QString::fromStdString(FileNamePart(ref->FileName.c_str())));
            child->AddRef(ref);
        }
        return child;
    }
    // Markers 0..4 at the trace times (in a few passes: each marker keeps its neighbours' order).
    static void PlaceMarkers(TfrmChild* c, const double (&times)[5]) {
        const TSorData& s = *c->CurrentSorData();
        for (int pass = 0; pass < 3; ++pass)
            for (int i = 0; i < 5; ++i) c->RefBox->MarkersBox->SetMarkerPosition(i, TimeToPosition(s, times[i]));
    }
    static void Flush() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static bool Enabled(TfrmChild* c, int tag) { return c->ActionState(tag).Enabled; }

    TColor palette[kRefListCapacity];
    std::string dir;
    std::unique_ptr<TfrmMain> main;
    QWidget* table = nullptr;
    std::vector<TRef*> boundRefs;
    TAnsweringDialogs dialogs;
    TAnsweringPrompter prompter;
};

} // namespace

TEST_F(ChildCommandsTest, ActionsAreEnabledAndCheckedForTheWindow) {
    TfrmChild* empty = NewWindow();
    TTagAction save(ctFileSave), length(ctModeLength), paste(ctCmpRefPaste), zoomIn(601), zoomAll(611);
    for (TTagAction* a : {&save, &length, &paste, &zoomIn, &zoomAll}) {
        empty->UpdateActionState(a);
        EXPECT_FALSE(a->isEnabled()) << a->Tag;
    }

    TRef* ref = Trace(dir + "a.sor");
    TfrmChild* c = NewWindow(ref);
    for (TTagAction* a : {&save, &length, &zoomIn}) {
        c->UpdateActionState(a);
        EXPECT_TRUE(a->isEnabled()) << a->Tag;
    }
    EXPECT_TRUE(length.isChecked());
    c->UpdateActionState(&paste); // the buffer is empty
    EXPECT_FALSE(paste.isEnabled());
    c->UpdateActionState(&zoomAll); // the whole trace is shown
    EXPECT_FALSE(zoomAll.isEnabled());

    // A measurement fills the trace: saving goes, the regimes and zoom stay.
    ref->SorData->Progress.Mode = 1;
    for (TTagAction* a : {&save, &length, &zoomIn}) c->UpdateActionState(a);
    EXPECT_FALSE(save.isEnabled());
    EXPECT_TRUE(length.isEnabled());
    EXPECT_TRUE(zoomIn.isEnabled());
    for (int tag : {ctFileClose, ctFileSaveAs, ctFilePrint, ctModeInsertEvent, ctModeDeleteEvents, ctModeTable,
                    ctCmpRefCopy, ctCmpTemplateCopy, ctBatchAdd, ctModeFilter})
        EXPECT_FALSE(Enabled(c, tag)) << tag;
    for (int tag : {ctModeDamping, ctModeDeadZone, ctMaxDb, ctCmpRefSelect}) EXPECT_TRUE(Enabled(c, tag)) << tag;
    EXPECT_FALSE(Enabled(c, ctModeInfo)) << "no information library is loaded";
    ref->SorData->Progress.Mode = 0;

    // The regime command checks its action.
    c->DoAction(ctModeDamping);
    EXPECT_EQ(c->RefBox->GetRegime(), rgDamping);
    c->UpdateActionState(&length);
    EXPECT_FALSE(length.isChecked());
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblDBUnit")->text().toStdString(), "Spl, dB");

    // Zoom by tag: in, then everything back.
    const int32_t width = c->RefBox->GetXBorderMax() - c->RefBox->GetXBorderMin();
    c->DoAction(601);
    EXPECT_LT(c->RefBox->GetXBorderMax() - c->RefBox->GetXBorderMin(), width);
    EXPECT_TRUE(Enabled(c, 605));
    EXPECT_TRUE(Enabled(c, 611));
    EXPECT_FALSE(Enabled(c, 610)); // the vertical axis is whole
    c->DoAction(611);
    EXPECT_EQ(c->RefBox->GetXBorderMax() - c->RefBox->GetXBorderMin(), width);
    EXPECT_FALSE(Enabled(c, 611));
    c->DoAction(650); // no zoom
    EXPECT_EQ(c->RefBox->GetXBorderMax() - c->RefBox->GetXBorderMin(), width);
}

TEST_F(ChildCommandsTest, InsertAndDeleteEventsAtTheMarkers) {
    TRef* ref = Trace(dir + "events.sor");
    TfrmChild* c = NewWindow(ref);
    TSorData& s = *ref->SorData;
    const size_t marks = c->RefBox->EventBar->Marks.size();
    boundRefs.clear();

    // Damping: a non-reflective key event at marker 2.
    c->DoAction(ctModeDamping);
    PlaceMarkers(c, {12000, 14000, 15000, 16000, 18000});
    EXPECT_TRUE(Enabled(c, ctModeInsertEvent));
    c->DoAction(ctModeInsertEvent);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), 4);
    const TSorBlockKeyEvents1E& splice = *s.KeyEvents->GetEvent(2);
    EXPECT_EQ(std::string(splice.EC.c_str()), "0A9999");
    EXPECT_EQ(splice.EPT, MarkerTime(s, c->RefBox->GetMarker(2)->GetPosition()));
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(c->RefBox->EventBar->Marks.size(), marks + 1); // the strip shows it
    ASSERT_FALSE(boundRefs.empty());                         // the event table follows
    EXPECT_EQ(boundRefs.back(), ref);

    // Reflection: a reflective one at marker 1.
    c->DoAction(ctModeReflection);
    PlaceMarkers(c, {0, 22000, 22500, 23000, 24000});
    c->DoAction(ctModeInsertEvent);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), 5);
    EXPECT_EQ(s.KeyEvents->GetEvent(3)->EPT, MarkerTime(s, c->RefBox->GetMarker(1)->GetPosition()));
    EXPECT_EQ(s.KeyEvents->GetEvent(3)->EC.c_str()[1], 'A');
    EXPECT_EQ(s.KeyEvents->GetEvent(3)->ACI, 0);

    // Length and approximation: vendor sections between markers 1 and 3.
    c->DoAction(ctModeLength);
    PlaceMarkers(c, {0, 2000, 3000, 5000, 6000});
    c->DoAction(ctModeInsertEvent);
    c->DoAction(ctModeApprox);
    PlaceMarkers(c, {0, 3000, 4000, 6000, 7000});
    c->DoAction(ctModeInsertEvent);
    ASSERT_EQ(s.QZVEvents->Events->GetCount(), 3);
    EXPECT_EQ(std::string(s.QZVEvents->Events->GetItem(0)->EC.c_str()), "GU9999");
    EXPECT_EQ(std::string(s.QZVEvents->Events->GetItem(1)->EC.c_str()), "DU9999");

    // The dead-zone regime inserts nothing and disables the command.
    c->DoAction(ctModeDeadZone);
    EXPECT_FALSE(Enabled(c, ctModeInsertEvent));

    // Deleting between markers 1 and 3 keeps event 0 and the end.
    c->DoAction(ctModeLength);
    c->Modified = false;
    PlaceMarkers(c, {0, 0, 0, 30000, 30000});
    c->DoAction(ctModeDeleteEvents);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), 2);
    EXPECT_EQ(s.KeyEvents->GetEvent(0)->EPT, 0);
    EXPECT_TRUE(s.KeyEvents->GetEvent(1)->IsEndEvent());
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(c->RefBox->EventBar->Marks.size(), 1u + 2u * s.QZVEvents->Events->GetCount());
}

// Long names that differ only at their ends (one instrument's traces at two wavelengths) stay
// apart in the trace list: a name too long for its line is shortened in the middle.
TEST_F(ChildCommandsTest, TraceListKeepsTheEndsOfLongNames) {
    TRef* first = Trace(dir + "example4-exfo-ftb4ftbx730c-mfdgainer-1310nm.sor", 2000);
    TfrmChild* a = NewWindow(first);
    a->DoAction(ctCmpRefCopy);
    TfrmChild* b = NewWindow(Trace(dir + "example4-exfo-ftb4ftbx730c-mfdgainer-1550nm.sor", 2000));
    b->DoAction(ctCmpRefPaste);
    TRefListBox* list = FrameControl<TRefListBox>(*main, "lbxRefList");
    ASSERT_EQ(list->count(), 2);
    main->show();
    QCoreApplication::processEvents();
    const QString shown[2] = {list->ShownLineText(0), list->ShownLineText(1)};
    EXPECT_NE(shown[0], shown[1]);
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(shown[row].toStdString());
        EXPECT_LE(list->fontMetrics().horizontalAdvance(shown[row]), list->LineTextWidth());
        EXPECT_TRUE(shown[row].endsWith(row == 0 ? "1550nm.sor" : "1310nm.sor"));
        EXPECT_EQ(list->item(row)->toolTip(), list->item(row)->text());
    }
    EXPECT_TRUE(shown[0].startsWith("^example4"));
}

TEST_F(ChildCommandsTest, ComparisonTracesAndTheTemplate) {
    TRef* refA = Trace(dir + "a.sor", 2000);
    TfrmChild* a = NewWindow(refA);
    a->DoAction(ctCmpRefCopy);
    EXPECT_EQ(main->BufferRef->Empty, 0);
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblRefBufferName")->text().toStdString(), "a.sor");
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblRefBufferName")->toolTip().toStdString(), dir + "a.sor");
    a->DoAction(ctCmpTemplateCopy);
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblRefTemplateName")->text().toStdString(), "a.sor");
    EXPECT_FALSE(a->Modified); // copying changes nothing of the window

    TRef* refB = Trace(dir + "b.sor", 3000);
    TfrmChild* b = NewWindow(refB);
    ASSERT_EQ(main->ActiveChild(), b);
    EXPECT_FALSE(Enabled(b, ctCmpRefDelete)); // the window's own trace
    ASSERT_TRUE(Enabled(b, ctCmpRefPaste));
    b->DoAction(ctCmpRefPaste);
    ASSERT_EQ(b->RefList->GetCount(), 2);
    EXPECT_EQ(b->RefList->GetRef(1)->Pasted, 1);
    EXPECT_EQ(std::string(b->RefList->GetRef(1)->FileName.c_str()), dir + "a.sor");
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 2);
    EXPECT_FALSE(b->Modified);

    // Selecting the comparison trace in the trace list, then deleting it.
    FrameControl<TRefListBox>(*main, "lbxRefList")->setCurrentRow(1);
    b->DoAction(ctCmpRefSelect);
    EXPECT_EQ(b->RefList->Current, 1);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->Tag, 1);
    EXPECT_EQ(boundRefs.back(), b->RefList->GetRef(1));
    ASSERT_TRUE(Enabled(b, ctCmpRefDelete));
    b->DoAction(ctCmpRefDelete);
    EXPECT_EQ(b->RefList->GetCount(), 1);
    EXPECT_EQ(b->RefList->Current, 0);
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->count(), 1);
    EXPECT_EQ(boundRefs.back(), refB);

    // A full window takes no more.
    for (int i = 0; i < 7; ++i) b->DoAction(ctCmpRefPaste);
    EXPECT_EQ(b->RefList->GetCount(), 8);
    EXPECT_FALSE(Enabled(b, ctCmpRefPaste));
    b->DoAction(ctCmpRefPaste);
    EXPECT_EQ(b->RefList->GetCount(), 8);

    // The template's events replace the window's.
    refA->SorData->KeyEvents->GetEvent(1)->CMT = "from the template";
    a->DoAction(ctCmpTemplateCopy);
    b->RefList->Current = 0;
    main->Preferences.CopyDescript = 1;
    refB->SorData->GenParams->CID = "own cable";
    b->DoAction(ctCmpTemplateApply);
    EXPECT_TRUE(b->Modified);
    EXPECT_EQ(std::string(refB->SorData->KeyEvents->GetEvent(1)->CMT.c_str()), "from the template");
    EXPECT_EQ(std::string(refB->SorData->GenParams->CID.c_str()), "Cable 7");
    b->DoAction(ctCmpTemplateClear);
    EXPECT_EQ(main->TemplateRef->Empty, 1);
    EXPECT_EQ(FrameControl<QLabel>(*main, "lblRefTemplateName")->text(), "");
    EXPECT_FALSE(Enabled(b, ctCmpTemplateApply));
    EXPECT_FALSE(Enabled(b, ctCmpTemplateClear));
}

// A template that keeps no marker places (another maker's trace, or one saved as SOR 1.00)
// applied to a trace of its link, a generated one of 0.2 dB/km with a 0.3 dB splice at 4 km, a
// 0.5 dB connector at 8 km and its end at 12 km: each event's loss is what its markers read
// there (Markers, in the splice-loss regime), and the end-to-end loss is the loss of the link.
// The splice and the connector once read 0.000 dB.
TEST_F(ChildCommandsTest, AnAppliedTemplateReadsWhatItsMarkersRead) {
    auto* link = new TRef((dir + "link.sor").c_str());
    TSorData& t = *link->SorData;
    ASSERT_TRUE(BuildSynthTrace("pulse=100 spacing=1 length=16 att=0.2 event=4,0.3 event=8,0.5,-40 end=12,-20", t));
    for (const auto& [km, code] : {std::pair{0.0, "1F9999"}, {4.0, "0F9999"}, {8.0, "1F9999"}, {12.0, "1E9999"}}) {
        auto* e = new TSorBlockKeyEvents1E;
        e->EPT = int32_t(t.DistanceToTime(km));
        e->EC = code;
        t.KeyEvents->Events->Add(e);
    }
    t.KeyEvents->TNKE = 4;
    t.KeyEvents->Renumber();
    TfrmChild* a = NewWindow(link);
    a->DoAction(ctCmpTemplateCopy);
    auto* own = new TRef((dir + "own.sor").c_str());
    own->SorData->Assign(t);
    TfrmChild* b = NewWindow(own);
    ASSERT_EQ(main->ActiveChild(), b);
    b->DoAction(ctCmpTemplateApply);

    const TSorData& s = *own->SorData;
    ASSERT_EQ(s.KeyEvents->TNKE, 4);
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        const double loss = s.KeyEvents->GetEvent(i)->GetLoss();
        EXPECT_NEAR(loss, i == 1 ? 0.3 : 0.5, 0.03);
        b->SelectEvent(i, true, 1);
        const std::string read = FrameControl<QLabel>(*main, "lblDBValue")->text().toStdString();
        EXPECT_NEAR(std::atof(read.c_str()), loss, 0.0015);
    }
    EXPECT_NEAR(s.KeyEvents->GetEndToEndLoss(), 12 * 0.2 + 0.3 + 0.5, 0.05);
}

TEST_F(ChildCommandsTest, FeatureCommands) {
    TRef* ref = Trace(dir + "f.sor");
    TfrmChild* c = NewWindow(ref);
    TSorData& s = *ref->SorData;

    // The level range: full, then the data's own, without a change to save.
    const double own = s.GetMinLevel();
    c->DoAction(ctMaxDb);
    EXPECT_EQ(s.GetMinLevel(), -65.535);
    EXPECT_EQ(c->RefBox->GetYValueMax() - c->RefBox->GetYValueMin(), c->RefList->YMax - c->RefList->YMin);
    c->DoAction(ctMaxDb);
    EXPECT_EQ(s.GetMinLevel(), own);

    // Smoothing on and off.
    c->DoAction(ctModeFilter);
    EXPECT_TRUE(s.QZVParams->IsFiltered());
    EXPECT_TRUE(c->ActionState(ctModeFilter).Checked);
    c->DoAction(ctModeFilter);
    EXPECT_FALSE(s.QZVParams->IsFiltered());
    EXPECT_FALSE(c->Modified);

    // Zero correction and the transmit faults: boxes with their texts.
    c->DoAction(ctCorrectZero);
    EXPECT_EQ(main->CorrectZero, 1);
    c->DoAction(ctCorrectZero);
    EXPECT_EQ(main->CorrectZero, 0);
    c->DoAction(ctModeTransmitFaults);
    c->DoAction(ctModeAveraging); // only a count of 1 or more is shown
    ASSERT_EQ(prompter.Texts.size(), 3u);
    EXPECT_EQ(prompter.Texts[0], "CorrectZero = ON");
    EXPECT_EQ(prompter.Captions[0], "!");
    EXPECT_EQ(prompter.Texts[1], "CorrectZero = OFF");
    EXPECT_EQ(prompter.Texts[2], "       0");
    EXPECT_EQ(prompter.Captions[2], "Find transmit fault");
    // The noise window: made once, shown, hidden by its button, shown again by the command.
    ASSERT_NE(c->AVR, nullptr);
    QPointer<TfrmAVR> avr = c->AVR;
    EXPECT_TRUE(avr->isVisible());
    EXPECT_EQ(avr->windowTitle().toStdString(), std::string(c->CurrentRef()->FileName.c_str()));
    avr->btnOk->click();
    EXPECT_FALSE(avr->isVisible());
    c->DoAction(ctModeAveraging);
    EXPECT_EQ(c->AVR, avr);
    EXPECT_TRUE(avr->isVisible());
    avr->hide();

    // The linear thumbnail.
    c->DoAction(ctModeLinearView);
    EXPECT_TRUE(c->LinearView);
    c->DoAction(ctModeLinearView);
    EXPECT_FALSE(c->LinearView);

    // The view as a picture on the clipboard.
    QGuiApplication::clipboard()->clear();
    c->DoAction(ctCmpClipboardCopy);
    const QImage picture = QGuiApplication::clipboard()->image();
    EXPECT_EQ(picture.size(), c->RefBox->SurfaceWidget()->ImageCanvas()->Image().size());
    EXPECT_FALSE(picture.isNull());

    // The event table: shown (the panel leaves the keyboard to it), then hidden again.
    ASSERT_EQ(TRefBox::KeyHookOwner(), c->RefBox);
    c->DoAction(ctModeTable);
    EXPECT_TRUE(table->isVisible());
    EXPECT_TRUE(c->ActionState(ctModeTable).Checked);
    EXPECT_EQ(TRefBox::KeyHookOwner(), nullptr);
    c->DoAction(ctModeTable);
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(TRefBox::KeyHookOwner(), c->RefBox);

    // The batch list by the preference's mode.
    const int before = main->BatchList->GetCount();
    main->Preferences.Add2BatchMode = abmPlain;
    c->DoAction(ctBatchAdd);
    EXPECT_EQ(main->BatchList->GetCount(), before + 1);
    EXPECT_TRUE(c->AddedToBatch);
    main->Preferences.Add2BatchMode = abmAutomatic;
    c->DoAction(ctBatchAdd);
    EXPECT_EQ(main->BatchList->GetCount(), before + 1);

    // Commands of parts not in the program yet do nothing but keep the frame.
    for (int tag : {int(ctFileSaveEmf), 1025, 2001}) c->DoAction(tag);
    EXPECT_EQ(TRefBox::KeyHookOwner(), c->RefBox);
    EXPECT_FALSE(Enabled(c, ctFileSaveEmf));
}

TEST_F(ChildCommandsTest, AnalysisAndTheUserLimits) {
    auto* ref = new TRef((dir + "long.sor").c_str());
    longtrace::Make(*ref->SorData, 20000);
    TfrmChild* c = NewWindow(ref);
    const std::string limits = dir + "ThresH.ini";
    c->UserThresholdsFile = limits;

    // Without the analysis library the command is disabled; run anyway, it changes nothing but
    // still checks the limits.
    EXPECT_FALSE(Enabled(c, ctModeAnalyse));
    ASSERT_TRUE(WriteFileBytes(limits, std::vector<unsigned char>{}));
    const std::string wide = "[UserTH]\nTHLoss=50\nTHRef=0\nTHEnd=100\n";
    ASSERT_TRUE(WriteFileBytes(limits, std::vector<unsigned char>(wide.begin(), wide.end())));
    c->DoAction(ctModeAnalyse);
    EXPECT_FALSE(c->Modified);
    EXPECT_FALSE(table->isVisible());
    const std::string tight = "[UserTH]\nTHLoss=0.01\nTHRef=-90\nTHEnd=100\n";
    ASSERT_TRUE(WriteFileBytes(limits, std::vector<unsigned char>(tight.begin(), tight.end())));
    c->DoAction(ctModeAnalyse);
    EXPECT_TRUE(table->isVisible());
    table->hide();

    const std::string library = TestBinDir() + "/automat.so";
    if (!Exists(library)) GTEST_SKIP() << "automat.so is not built";
    ASSERT_TRUE(main->Modules->Dll->LoadAuto(library));
    ASSERT_TRUE(Enabled(c, ctModeAnalyse));
    ref->SorData->KeyEvents->Events->Clear();
    ref->SorData->KeyEvents->TNKE = 0;
    c->DoAction(ctModeAnalyse);
    EXPECT_TRUE(c->Modified);
    EXPECT_GE(ref->SorData->KeyEvents->Events->GetCount(), 3); // the front, events and the end
    EXPECT_TRUE(table->isVisible());

    // A trace the analysis finds no fibre on stays as it was, unmodified, and the main window
    // says so in its status bar.
    c->Modified = false;
    const int events = ref->SorData->KeyEvents->Events->GetCount();
    ref->SorData->FxdParams->PWU[0] = 0;
    c->DoAction(ctModeAnalyse);
    EXPECT_FALSE(c->Modified);
    EXPECT_EQ(ref->SorData->KeyEvents->Events->GetCount(), events);
    EXPECT_EQ(main->statusBar()->currentMessage().toStdString(), DialogTextUtf8(kNotAnalysedTextId));
}

TEST_F(ChildCommandsTest, TraceInformationIsReadOnlyForComparisonTraces) {
    TRef* ref = Trace(dir + "i.sor");
    TfrmChild* c = NewWindow(ref);
    EXPECT_FALSE(Enabled(c, ctModeInfo));
    c->DoAction(ctModeInfo); // no information library: nothing happens
    EXPECT_FALSE(c->Modified);
    if (!Exists(ExecutableDir() + "fake_info.so")) GTEST_SKIP() << "fake_info.so is not built";
    ASSERT_TRUE(main->Modules->Dll->LoadInfo("fake_info.so"));
    EXPECT_TRUE(Enabled(c, ctModeInfo));
    auto lastCommand = BindExport<int (*)()>(main->Modules->Dll->InfoModule, "FakeInfoLastCommand");
    ASSERT_NE(lastCommand, nullptr);

    c->DoAction(ctModeInfo);
    EXPECT_EQ(lastCommand(), icEdit);
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(std::string(ref->SorData->GenParams->CID.c_str()), "edited");

    c->Modified = false;
    c->DoAction(ctCmpRefCopy);
    c->DoAction(ctCmpRefPaste);
    FrameControl<TRefListBox>(*main, "lbxRefList")->setCurrentRow(1);
    c->DoAction(ctCmpRefSelect);
    c->DoAction(ctModeInfo);
    EXPECT_EQ(lastCommand(), icView);
}

TEST_F(ChildCommandsTest, EventDialogsAndTheVerticalShift) {
    TRef* ref = Trace(dir + "d.sor");
    TfrmChild* c = NewWindow(ref);

    AnswerModal<TfrmRI>([](TfrmRI* d) { d->reject(); });
    c->DoAction(ctModeRefractiveIndex);
    AnswerModal<TfrmBC>([](TfrmBC* d) { d->reject(); });
    c->DoAction(ctModeBackscatter);
    AnswerModal<TfrmBase>([](TfrmBase* d) { d->done(mrOk); });
    c->DoAction(ctModeBaseRef);
    EXPECT_FALSE(c->Modified);
    c->UserThresholdsFile = dir + "ThresH.ini";
    AnswerModal<TfrmTH>([](TfrmTH* d) { d->reject(); });
    c->DoAction(ctModeThresholds);
    EXPECT_FALSE(c->Modified);
    EXPECT_FALSE(Exists(dir + "ThresH.ini"));
    AnswerModal<TfrmTH>([](TfrmTH* d) {
        d->EditLTU->setValue(0.75);
        d->Ok();
    });
    const size_t bound = boundRefs.size();
    c->DoAction(ctModeThresholds);
    EXPECT_TRUE(c->Modified);
    // The event table is bound again, and so marks by the limits just set.
    ASSERT_GT(boundRefs.size(), bound);
    EXPECT_EQ(boundRefs.back(), ref);
    // The user's limits went into the window's threshold file.
    TTHU written((dir + "ThresH.ini").c_str());
    ASSERT_EQ(written.ReadWrite("UserTH", "r"), 1);
    EXPECT_DOUBLE_EQ(written.THLoss, 0.75);

    // The vertical shift moves the current trace's drawing only.
    c->Modified = false;
    c->DoAction(ctCmpRefPaste); // nothing in the buffer
    EXPECT_FALSE(Enabled(c, ctCmpRefShift));
    c->DoAction(ctCmpRefCopy);
    c->DoAction(ctCmpRefPaste);
    FrameControl<TRefListBox>(*main, "lbxRefList")->setCurrentRow(1);
    c->DoAction(ctCmpRefSelect);
    ASSERT_TRUE(Enabled(c, ctCmpRefShift));
    TRef* copy = c->RefList->GetRef(1);
    const double offset = copy->OffsetY;
    int step = 0;
    AnswerModal<TfrmRefShift>([&step](TfrmRefShift* d) {
        step = d->Core.Step;
        d->UpDownShift(false);
        d->UpDownShift(false);
        d->btnOk->click();
    });
    c->DoAction(ctCmpRefShift);
    EXPECT_GE(step, 1);
    EXPECT_EQ(copy->OffsetY, offset + 2 * step);
    EXPECT_FALSE(c->Modified);
}

TEST_F(ChildCommandsTest, WindowPasteAndWindowList) {
    TfrmChild* a = NewWindow(Trace(dir + "a.sor", 2000));
    TfrmChild* b = NewWindow(Trace(dir + "b.sor", 2500));
    // A window whose trace holds no points (a run refused before its first result).
    NewWindow(new TRef((dir + "empty.sor").c_str()));
    TfrmChild* w = NewWindow(Trace(dir + "w.sor", 3000));
    ASSERT_EQ(main->ActiveChild(), w);

    // Ticking a's line pastes a's trace into w; the list names the other windows that have a
    // trace to paste.
    QStringList shown;
    AnswerModal<TfrmWndPast>([&shown](TfrmWndPast* d) {
        for (int i = 0; i < d->lbxWindows->count(); ++i) shown << d->lbxWindows->item(i)->text();
        d->lbxWindows->item(0)->setCheckState(Qt::Checked);
        d->done(mrOk);
    });
    w->DoAction(ctCmpWndPaste);
    EXPECT_EQ(shown, (QStringList{QString::fromStdString(dir + "a.sor"), QString::fromStdString(dir + "b.sor")}));
    ASSERT_EQ(w->RefList->GetCount(), 2);
    EXPECT_EQ(std::string(w->RefList->GetRef(1)->FileName.c_str()), dir + "a.sor");
    EXPECT_EQ(w->RefList->GetRef(1)->Pasted, 1);
    EXPECT_EQ(TRefBox::KeyHookOwner(), w->RefBox); // back after the dialog

    // Opened again, a's line is ticked; unticking it removes the comparison trace.
    bool ticked = false;
    AnswerModal<TfrmWndPast>([&ticked](TfrmWndPast* d) {
        ticked = d->lbxWindows->item(0)->checkState() == Qt::Checked;
        d->lbxWindows->item(0)->setCheckState(Qt::Unchecked);
        d->done(mrOk);
    });
    w->DoAction(ctCmpWndPaste);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(w->RefList->GetCount(), 1);

    // The window list brings the chosen window to the front.
    AnswerModal<TfrmWndList>([](TfrmWndList* d) {
        d->lbxWindows->setCurrentRow(1); // b.sor
        d->Confirm();
    });
    ShowWindowList(main.get());
    EXPECT_EQ(main->ActiveChild(), b);
    AnswerModal<TfrmWndList>([](TfrmWndList* d) { d->reject(); });
    ShowWindowList(main.get());
    EXPECT_EQ(main->ActiveChild(), b);
    (void)a;
}

TEST_F(ChildCommandsTest, SaveAsThroughTheSaveDialogSetsTheRevision) {
    TFileDialogs fileDialogs(&files(), main->Modules.get(), main.get());
    files().Init(&fileDialogs);
    fileDialogs.BuildFilters();
    TRef* ref = Trace(dir + "start.sor");
    TfrmChild* c = NewWindow(ref);
    c->Modified = true;
    AnswerModal<QFileDialog>([this](QFileDialog* d) {
        d->selectNameFilter(d->nameFilters().at(1)); // revision 1.1
        d->setDirectory(QString::fromStdString(dir));
        d->findChild<QLineEdit*>("fileNameEdit")->setText("span 7.dat");
        static_cast<QDialog*>(d)->accept();
    });
    c->DoAction(ctFileSaveAs);
    const std::string path = dir + "span 7.sor"; // the filter's extension
    EXPECT_EQ(FileRevision(path), 110);
    EXPECT_EQ(std::string(ref->FileName.c_str()), path);
    EXPECT_EQ(c->windowTitle().toStdString(), "span 7.sor");
    EXPECT_EQ(FrameControl<TRefListBox>(*main, "lbxRefList")->item(0)->text().toStdString(), "span 7.sor");
    EXPECT_FALSE(c->Modified);
    EXPECT_EQ(main->SavedAsOnce, 1);

    // Save of the revision 1.1 trace asks for the new format; Cancel writes nothing.
    c->Modified = true;
    ::remove(path.c_str());
    prompter.Answers = {prCancel};
    c->DoAction(ctFileSave);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(c->Modified);
    prompter.Answers = {prYes};
    c->DoAction(ctFileSave);
    EXPECT_EQ(FileRevision(path), 200);
    EXPECT_FALSE(c->Modified);
    files().Init(&dialogs); // before the dialogs go
}

TEST_F(ChildCommandsTest, StructuredSaveAsComposesTheName) {
    TFileDialogs fileDialogs(&files(), main->Modules.get(), main.get());
    files().ExeDir = dir;
    files().Init(&fileDialogs);
    const std::string setup = "[global]\nCount=3\nCaption=Structured save\n"
                              "[1]\nItems=2\nIsDirEnd=1\nDescription=Site\nItem01=Alpha|alpha\nItem02=Beta|beta\n"
                              "[2]\nVisible=0\n"
                              "[3]\nDescription=Fibre\n";
    ASSERT_TRUE(WriteFileBytes(dir + "cable._sa", std::vector<unsigned char>(setup.begin(), setup.end())));
    fileDialogs.SetSaveAsExSetup("cable._sa");
    fileDialogs.SaveAsEx()->BaseDir = dir + "out";
    main->Preferences.SaveAsEx = 1;
    main->Preferences.SaveAsExNewOnly = 0;

    TRef* ref = Trace(dir + "any.sor");
    ref->SorData->Revision = 100;
    TfrmChild* c = NewWindow(ref);
    c->Modified = true;
    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) {
        auto* site = dynamic_cast<QComboBox*>(d->RowControls[0]);
        auto* fibre = dynamic_cast<QLineEdit*>(d->RowControls[2]);
        site->setCurrentIndex(1);
        emit site->activated(1);
        fibre->setText("F12");
        emit fibre->editingFinished();
        d->btnOk->click();
    });
    c->DoAction(ctFileSaveAs);
    const std::string path = dir + "out/beta/F12.sor";
    EXPECT_EQ(std::string(ref->FileName.c_str()), path);
    EXPECT_EQ(FileRevision(path), 200);
    EXPECT_EQ(c->windowTitle().toStdString(), "F12.sor");
    EXPECT_FALSE(c->Modified);

    // Cancelled: nothing changes.
    c->Modified = true;
    AnswerModal<TfrmSaveAsEx>([](TfrmSaveAsEx* d) { d->btnCancel->click(); });
    c->DoAction(ctFileSaveAs);
    EXPECT_EQ(std::string(ref->FileName.c_str()), path);
    EXPECT_TRUE(c->Modified);
    files().Init(&dialogs);
}

// A window with several own traces writes one file per wavelength, "<base>_<wavelength>.sor":
// files of those names that the window did not read or save are replaced only when the user
// agrees, in one question that names them; No writes none of the window's traces. So it goes
// for Save As (the dialog names only the base) and for Save after a measurement series named the
// traces by wavelength.
TEST_F(ChildCommandsTest, SavingSeveralTracesAsksBeforeReplacingFilesNamedByWavelength) {
    // Files of an earlier day, which this window never read.
    auto earlier = [this](const std::string& name) {
        TSorData other;
        sorfix::MakeTrace(other, 700, false);
        EXPECT_TRUE(WriteSorFile(other, (dir + name).c_str()));
        return ReadFileBytes(dir + name);
    };
    auto twoTraces = [this](const std::string& name) {
        TRef* a = Trace(dir + name);
        a->SorData->GenParams->NW = 1310;
        TRef* b = Trace(dir + name);
        b->SorData->GenParams->NW = 1550;
        TfrmChild* c = NewWindow(a);
        c->AddRef(b);
        c->Modified = true;
        return c;
    };
    // The points of the trace in a file: 700 from the earlier day, 3000 from the window.
    auto points = [this](const std::string& name) {
        TSorData t;
        TSorFile f((dir + name).c_str(), "rb");
        t.Read(&f);
        return f.status == sfOk ? int(t.DataPts->TNDP) : -1;
    };
    const std::vector<unsigned char> span1310 = earlier("span_1310.sor");
    const std::vector<unsigned char> span1550 = earlier("span_1550.sor");

    // Save As "span": both files are named; No keeps them and the window as it was.
    TfrmChild* c = twoTraces("meas01.sor");
    const QString title = c->windowTitle();
    dialogs.Answer = 1;
    dialogs.Typed = dir + "span.sor";
    prompter.Answers = {prNo};
    c->DoAction(ctFileSaveAs);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], "These files are already there:\n" + dir + "span_1310.sor\n" + dir +
                                     "span_1550.sor\nSaving replaces what they hold now. Save anyway?");
    EXPECT_EQ(prompter.Buttons[0], pbYesNo);
    EXPECT_EQ(ReadFileBytes(dir + "span_1310.sor"), span1310);
    EXPECT_EQ(ReadFileBytes(dir + "span_1550.sor"), span1550);
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(c->windowTitle(), title);
    EXPECT_EQ(std::string(c->RefList->GetRef(1)->FileName.c_str()), dir + "meas01.sor");
    EXPECT_EQ(main->SavedAsOnce, 0);
    // Yes writes both; saved again, the window asks nothing about its own files.
    prompter.Texts.clear();
    prompter.Answers = {prYes};
    c->DoAction(ctFileSaveAs);
    EXPECT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(points("span_1310.sor"), 3000);
    EXPECT_EQ(points("span_1550.sor"), 3000);
    EXPECT_FALSE(c->Modified);
    prompter.Texts.clear();
    c->Modified = true;
    c->DoAction(ctFileSave);
    c->DoAction(ctFileSaveAs);
    EXPECT_TRUE(prompter.Texts.empty()) << prompter.Texts[0];
    EXPECT_FALSE(c->Modified);

    // A series named the traces of another window "run_05_1310.sor" and "run_05_1550.sor"; only
    // the second is there. Save asks about it; No writes neither.
    const std::vector<unsigned char> run1550 = earlier("run_05_1550.sor");
    TfrmChild* series = twoTraces("run_05.sor");
    ASSERT_TRUE(files().AppendWavelengthToNames(series->RefList.get()));
    prompter.Texts.clear();
    prompter.Answers = {prNo};
    series->DoAction(ctFileSave);
    ASSERT_EQ(prompter.Texts.size(), 1u);
    EXPECT_EQ(prompter.Texts[0], "This file is already there:\n" + dir +
                                     "run_05_1550.sor\nSaving replaces what it holds now. Save anyway?");
    EXPECT_FALSE(Exists(dir + "run_05_1310.sor"));
    EXPECT_EQ(ReadFileBytes(dir + "run_05_1550.sor"), run1550);
    EXPECT_TRUE(series->Modified);
    prompter.Answers = {prYes};
    series->DoAction(ctFileSave);
    EXPECT_EQ(points("run_05_1310.sor"), 3000);
    EXPECT_EQ(points("run_05_1550.sor"), 3000);
    EXPECT_FALSE(series->Modified);
}

TEST_F(ChildCommandsTest, CloseQuestionPaths) {
    // Cancel keeps the window; the question names it.
    TfrmChild* c = NewWindow(Trace(dir + "cancel.sor"));
    c->Modified = true;
    {
        TCloseAnswers answers({mrCancel});
        EXPECT_FALSE(c->close());
        EXPECT_EQ(answers.Asked, 1);
        EXPECT_EQ(answers.Captions[0], "cancel.sor");
        EXPECT_EQ(answers.Texts[0], "\nData not saved. Save?");
    }
    // No closes without saving.
    {
        TCloseAnswers answers({mrNo});
        EXPECT_TRUE(c->close());
        Flush();
        EXPECT_FALSE(Exists(dir + "cancel.sor"));
        EXPECT_EQ(main->ChildCount(), 0);
    }
    // Yes saves a trace that has its file, then closes.
    c = NewWindow(Trace(dir + "yes.sor"));
    c->Modified = true;
    {
        TCloseAnswers answers({mrYes});
        EXPECT_TRUE(c->close());
        EXPECT_TRUE(Exists(dir + "yes.sor"));
        Flush();
    }
    // Yes for a new trace opens the save dialog; cancelled there, the window stays.
    TRef* fresh = Trace(dir + "meas01.sor");
    fresh->NotSaved = 1;
    c = NewWindow(fresh);
    c->Modified = true;
    dialogs.Answer = 0;
    {
        TCloseAnswers answers({mrYes});
        EXPECT_FALSE(c->close());
        EXPECT_EQ(dialogs.Opened.size(), 1u);
    }
    // Yes for a trace of an older revision, then Cancel at the revision question: it stays.
    fresh->NotSaved = 0;
    fresh->SorData->Revision = 100;
    prompter.Answers = {prCancel};
    {
        TCloseAnswers answers({mrYes});
        EXPECT_FALSE(c->close());
        EXPECT_FALSE(Exists(dir + "meas01.sor"));
    }
    // A failed write keeps it open as well.
    fresh->SorData->Revision = 200;
    ASSERT_TRUE(WriteFileBytes(dir + "file", {0}));
    fresh->FileName = (dir + "file/meas01.sor").c_str();
    {
        TCloseAnswers answers({mrYes});
        EXPECT_FALSE(c->close());
    }
    EXPECT_EQ(prompter.Texts.back(),
              "Error writing file.\n" + dir + "file/meas01.sor: " + std::strerror(ENOTDIR) + ".");
    // While a measurement writes into it, the window refuses without asking.
    c->CloseAllowed = false;
    {
        TCloseAnswers answers({mrNo});
        c->DoAction(ctFileClose);
        Flush();
        EXPECT_EQ(main->ChildCount(), 1);
        EXPECT_EQ(answers.Asked, 0);
        EXPECT_EQ(TRefBox::KeyHookOwner(), c->RefBox); // the window that stayed takes the keys again
    }
    c->CloseAllowed = true;
    c->Modified = false;
    EXPECT_TRUE(c->close());
    Flush();
    EXPECT_EQ(main->ChildCount(), 0);
}

TEST_F(ChildCommandsTest, NoToAllAnswersEveryWindowClosingInTheSameRun) {
    std::vector<QPointer<TfrmChild>> windows;
    for (const char* name : {"one.sor", "two.sor", "three.sor"}) {
        TfrmChild* w = NewWindow(Trace(dir + name));
        w->Modified = true;
        windows.emplace_back(w);
    }
    // Closing them in one run: the first asks, the others follow its answer.
    auto answers = std::make_unique<TCloseAnswers>(std::deque<int>{mrNoToAll, mrNo});
    for (const QPointer<TfrmChild>& w : windows) EXPECT_TRUE(w->close());
    EXPECT_EQ(answers->Asked, 1);
    Flush();
    EXPECT_EQ(main->ChildCount(), 0);
    for (const char* name : {"one.sor", "two.sor", "three.sor"}) EXPECT_FALSE(Exists(dir + name));
    // The answer ends with the run: the next window to close asks again.
    EXPECT_EQ(main->NoToAll, 0);
    TfrmChild* later = NewWindow(Trace(dir + "later.sor"));
    later->Modified = true;
    EXPECT_TRUE(later->close());
    EXPECT_EQ(answers->Asked, 2);
    Flush();
    answers.reset();

    // The main window's close asks every window first, then closes them: one question too.
    TCloseAnswers again({mrNoToAll});
    std::vector<QPointer<TfrmChild>> more;
    for (const char* name : {"four.sor", "five.sor"}) {
        TfrmChild* w = NewWindow(Trace(dir + name));
        w->Modified = true;
        more.emplace_back(w);
    }
    for (const QPointer<TfrmChild>& w : more) {
        bool canClose = false;
        w->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
    }
    for (const QPointer<TfrmChild>& w : more) EXPECT_TRUE(w->close());
    EXPECT_EQ(again.Asked, 1);
    Flush();
    EXPECT_EQ(main->ChildCount(), 0);
}

TEST_F(ChildCommandsTest, EditedGeneratedTraceSurvivesItsFile) {
    const std::string path = dir + "generated.sor";
    {
        TSorData trace;
        longtrace::Make(trace, 30000);
        ASSERT_TRUE(WriteSorFile(trace, path.c_str()));
    }
    auto* ref = new TRef(path.c_str());
    ASSERT_TRUE(files().LoadDataFile(ref));
    TfrmChild* c = NewWindow(ref);
    TSorData& s = *ref->SorData;
    const int before = s.KeyEvents->Events->GetCount();
    const double end = s.GetEndTime();
    c->DoAction(ctModeDamping);
    PlaceMarkers(c, {end * 0.40, end * 0.44, end * 0.45, end * 0.46, end * 0.49});
    c->DoAction(ctModeInsertEvent);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), before + 1);
    s.KeyEvents->GetEvent(1)->CMT = "edited";
    c->DoAction(ctModeLength);
    PlaceMarkers(c, {0, end * 0.05, end * 0.06, end * 0.2, end * 0.3});
    c->DoAction(ctModeInsertEvent);
    ASSERT_TRUE(c->Modified);
    c->DoAction(ctFileSave);
    EXPECT_FALSE(c->Modified);
    EXPECT_TRUE(prompter.Texts.empty()); // revision 2.00: no question

    TRef reread(path.c_str());
    ASSERT_TRUE(files().Read(&reread));
    ExpectSameEvents(s, *reread.SorData);
    EXPECT_EQ(std::string(reread.SorData->KeyEvents->GetEvent(1)->CMT.c_str()), "edited");

    // Deleting the inserted event and saving gives back the first events.
    c->DoAction(ctModeLength);
    PlaceMarkers(c, {0, end * 0.43, end * 0.44, end * 0.47, end * 0.5});
    c->DoAction(ctModeDeleteEvents);
    ASSERT_EQ(s.KeyEvents->Events->GetCount(), before);
    c->DoAction(ctFileSave);
    TRef again(path.c_str());
    ASSERT_TRUE(files().Read(&again));
    ExpectSameEvents(s, *again.SorData);
}

TEST_F(ChildCommandsTest, EditedSampleTracesSurviveTheirFiles) {
    VANTREL_REQUIRE_SAMPLES();
    for (const std::string& sample : SampleTraceFiles()) {
        SCOPED_TRACE(sample);
        const std::string path = dir + FileNamePart(sample);
        ASSERT_TRUE(WriteFileBytes(path, ReadFileBytes(sample)));
        auto* ref = new TRef(path.c_str());
        ASSERT_TRUE(files().LoadDataFile(ref));
        TfrmChild* c = NewWindow(ref);
        TSorData& s = *ref->SorData;
        const int16_t revision = s.Revision;
        const int before = s.KeyEvents->Events->GetCount();
        // A splice in the middle of the trace.
        const double a = s.GetStartTime(), b = s.GetEndTime(), span = b - a;
        c->DoAction(ctModeDamping);
        PlaceMarkers(c, {a + span * 0.30, a + span * 0.38, a + span * 0.40, a + span * 0.42, a + span * 0.50});
        c->DoAction(ctModeInsertEvent);
        ASSERT_EQ(s.KeyEvents->Events->GetCount(), before + 1);
        // An older trace keeps its revision (No to the question).
        prompter.Answers = {prNo};
        prompter.Texts.clear();
        c->DoAction(ctFileSave);
        EXPECT_FALSE(c->Modified);
        EXPECT_EQ(prompter.Texts.size(), revision < 200 ? 1u : 0u);

        TRef reread(path.c_str());
        ASSERT_TRUE(files().Read(&reread));
        EXPECT_EQ(reread.SorData->Revision, revision);
        ExpectSameEvents(s, *reread.SorData);
        c->Modified = false;
        c->close();
        Flush();
    }
}

// A maker's 1.x trace whose own blocks list revisions of 2.00 on and do not begin with their
// names (demo_ab), saved through the window at each revision the save dialog offers, opens again
// without a warning.
TEST_F(ChildCommandsTest, ASampleSavedAtEachRevisionOpensAgainWithoutAWarning) {
    VANTREL_REQUIRE_SAMPLES();
    auto* ref = new TRef((SampleTraceDir() + "/demo_ab.sor").c_str());
    ASSERT_TRUE(files().LoadDataFile(ref));
    TfrmChild* c = NewWindow(ref);
    for (const int filter : {1, 2, 3}) {
        SCOPED_TRACE(filter);
        dialogs.Answer = filter;
        dialogs.Typed = dir + "demo_" + std::to_string(filter) + ".sor";
        c->DoAction(ctFileSaveAs);
        TRef again(dialogs.Typed.c_str());
        ASSERT_TRUE(files().LoadDataFile(&again));
        EXPECT_EQ(again.SorData->Revision, filter == 1 ? 200 : filter == 2 ? 110 : 100);
        EXPECT_TRUE(again.UnreadBlocks.empty()) << again.UnreadBlocks[0];
    }
    EXPECT_TRUE(prompter.Texts.empty()) << prompter.Texts[0];
}
