// The event dialogs on the screen (offscreen), answered by the test: the thresholds dialog and
// its file, the refractive index and backscatter coefficient dialogs, the event move dialog's
// panels and limits, and the base trace dialog.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/events/sd_Base.h"
#include "analysis/events/sd_BC.h"
#include "analysis/events/sd_EvMov.h"
#include "analysis/events/sd_RI.h"
#include "analysis/events/sd_TH.h"
#include "analysis/TraceBuilder.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "support/TestData.h"
#include "view/PanelFixture.h"

namespace {

// Records every message box and answers OK.
struct TRecordingPrompter : TPrompter {
    // Each box is kept as "caption: text" and answered with prOk whatever buttons it offers, so
    // the exact string at 448 can be compared and no dialog waits on a reply.
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons) override {
        boxes.push_back(caption + ": " + text);
        return prOk;
    }
    std::vector<std::string> boxes;
};

// One trace, one panel and one link, shared by every dialog test here. The link's callbacks only
// append their names to calls, so a test can check which callbacks a dialog fired and in what
// order.
struct TDialogFixture {
    // The path's last part, "span 3.sor", is what the thresholds and base dialogs show as their
    // window title at 369 and 529.
    TDialogFixture() : ref("/traces/span 3.sor") {
        ref.SorData->Assign(*TTraceBuilder().Segment(3000, 20).Fibre(3000, -10, 0.001).Build());
        // The setters keep thousandths in integers: 0.15 is read back at 366 as LT == 150.
        ref.SorData->FxdParams->SetLossThreshold(0.15);
        ref.SorData->FxdParams->SetReflectanceThreshold(-55.0);
        ref.SorData->FxdParams->SetEndThreshold(4.0);
        panel.Ready(100000, 30000);
        link.RefBox = &panel;
        link.LenUnit = &unit;
        // The RI test at 474 expects the order reset, activate, markers, modified; the BC test at
        // 495 expects the same list without reset.
        link.ResetView = [this](bool) { calls.push_back("reset"); };
        link.Reactivate = [this] { calls.push_back("activate"); };
        link.MarkersChanged = [this] { calls.push_back("markers"); };
        link.SetModified = [this] { calls.push_back("modified"); };
    }
    TLenUnit unit;
    TRef ref;
    QWidget window;
    TTestPanel panel;
    TTraceWindowLink link;
    std::vector<std::string> calls;
};

} // namespace

TEST(TfrmTH, OkOnAMissingFileWritesTheUserSection) {
    TDialogFixture f;
    const std::string path = ScratchDir("th-dialog") + "ThresH.ini";
    {
        // The cancelled dialog is scoped so it is gone before the second dialog reads the same
        // trace and path.
        TfrmTH cancelled(&f.window, &f.ref, f.link, path);
        cancelled.EditLT->setValue(1.0);
        cancelled.btnCancel->click();
        EXPECT_EQ(cancelled.result(), mrCancel);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(f.ref.SorData->FxdParams->LT, 150);
    }
    TfrmTH dialog(&f.window, &f.ref, f.link, path);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("span 3.sor"));
    EXPECT_EQ(dialog.lblCaption->title(), QStringLiteral("Analysis thresholds"));
    EXPECT_EQ(dialog.lblCTU->text(), QStringLiteral("dB/km"));
    EXPECT_DOUBLE_EQ(dialog.EditLT->value(), 0.15);
    EXPECT_DOUBLE_EQ(dialog.EditRT->value(), -55.0);
    EXPECT_DOUBLE_EQ(dialog.EditET->value(), 4.0);
    EXPECT_DOUBLE_EQ(dialog.EditCT->value(), 0.3); // the trace's own attenuation threshold
    // With no file at the path (asserted at 386), the user boxes open at 0.2 and -60.0.
    EXPECT_DOUBLE_EQ(dialog.EditLTU->value(), 0.2);
    EXPECT_DOUBLE_EQ(dialog.EditRTU->value(), -60.0);
    EXPECT_DOUBLE_EQ(dialog.EditRT->maximum(), 0.0);
    EXPECT_DOUBLE_EQ(dialog.EditLT->maximum(), 65.0);
    EXPECT_EQ(dialog.EditLT->locale().decimalPoint(), QLatin1Char('.'));

    dialog.EditLT->setValue(0.3);
    dialog.EditCT->setValue(0.25);
    dialog.EditLTU->setValue(0.5);
    dialog.EditRTU->setValue(-45.5);
    ASSERT_FALSE(std::filesystem::exists(path));
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), mrOk);
    // THLoss comes from EditLTU, THRef from EditRTU and THEnd from EditCT, so CT goes both to the
    // trace (0.25 -> 250) and to the file. The written file ends with a blank line.
    EXPECT_EQ(ReadFileText(path), "[UserTH]\nTHLoss=0.5\nTHRef=-45.5\nTHEnd=0.25\n\n");
    EXPECT_EQ(f.ref.SorData->FxdParams->LT, 300);
    EXPECT_EQ(f.ref.SorData->QZVParams->CT, 250);

    // Read back by the next dialog; unchanged values leave the file as it is.
    TfrmTH again(&f.window, &f.ref, f.link, path);
    EXPECT_DOUBLE_EQ(again.EditRTU->value(), -45.5);
    // Ok() is called directly rather than through the button; nothing changed, so the file text
    // stays byte for byte the same.
    again.Ok();
    EXPECT_EQ(ReadFileText(path), "[UserTH]\nTHLoss=0.5\nTHRef=-45.5\nTHEnd=0.25\n\n");
}

// Values are written back only when the user changed them: a value with more decimals than its
// box shows keeps them through an OK, in the trace and in the file.
TEST(TfrmTH, OkKeepsTheValuesTheUserLeftAlone) {
    TDialogFixture f;
    TSorBlockFixedParameters& fx = *f.ref.SorData->FxdParams;
    // The raw values carry more digits than the boxes show: ET 14464 is shown as 14.46 and CT 333
    // as 0.33. An OK that wrote the shown values back would turn them into 14460 and 330.
    fx.ET = 14464;
    fx.LT = 123;
    fx.RT = 55555;
    f.ref.SorData->QZVParams->CT = 333;
    const std::string path = ScratchDir("th-kept") + "ThresH.ini";
    // This file has no trailing blank line, unlike a file the dialog writes, so the equality at
    // 423 proves the file was not rewritten at all.
    const std::string file = "[UserTH]\nTHLoss=0.125\nTHRef=-55.555\nTHEnd=0.4\n";
    ASSERT_TRUE(WriteFileText(path, file));
    {
        TfrmTH dialog(&f.window, &f.ref, f.link, path);
        EXPECT_DOUBLE_EQ(dialog.EditET->value(), 14.46); // as the box shows it
        EXPECT_DOUBLE_EQ(dialog.EditCT->value(), 0.33);  // the trace's own attenuation threshold
        dialog.btnOk->click();
        EXPECT_EQ(dialog.result(), mrOk);
    }
    EXPECT_EQ(fx.ET, 14464);
    EXPECT_EQ(fx.LT, 123);
    EXPECT_EQ(fx.RT, 55555);
    EXPECT_EQ(f.ref.SorData->QZVParams->CT, 333);
    EXPECT_EQ(ReadFileText(path), file);

    // A changed value is taken as typed; the others stay as they were.
    TfrmTH dialog(&f.window, &f.ref, f.link, path);
    dialog.EditET->setValue(10.0);
    dialog.EditCT->setValue(0.35);
    dialog.btnOk->click();
    // Only the edited values move: ET 10.0 -> 10000 and CT 0.35 -> 350. The file is rewritten with
    // THEnd=0.35, keeps the three-decimal THLoss and THRef it already held, and gains the trailing
    // blank line.
    EXPECT_EQ(fx.ET, 10000);
    EXPECT_EQ(fx.LT, 123);
    EXPECT_EQ(f.ref.SorData->QZVParams->CT, 350);
    EXPECT_EQ(ReadFileText(path), "[UserTH]\nTHLoss=0.125\nTHRef=-55.555\nTHEnd=0.35\n\n");
}

TEST(TfrmTH, AFileThatCannotBeWrittenIsReported) {
    TDialogFixture f;
    TRecordingPrompter prompter;
    SetPrompter(&prompter);
    // A folder passed as the file path makes the write fail with EISDIR. The dialog still ends
    // with mrOk and applies LT (0.4 -> 400); only the box reports the path and the system's error
    // text.
    const std::string folder = ScratchDir("th-folder"); // a folder where the file should be
    TfrmTH dialog(&f.window, &f.ref, f.link, folder);
    dialog.EditLT->setValue(0.4);
    dialog.EditLTU->setValue(0.4);
    dialog.Ok();
    // The prompter is a local, so the global pointer is cleared before it goes out of scope.
    SetPrompter(nullptr);
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_EQ(f.ref.SorData->FxdParams->LT, 400);
    EXPECT_EQ(prompter.boxes,
              std::vector<std::string>{"Error!: " + folder + " - Error writing file. " + std::strerror(EISDIR) + "."});
}

TEST(TfrmRI, ReadoutsFollowTheIndexAndOkAppliesAChange) {
    TDialogFixture f;
    // Marker positions use 10000 units per kilometre: marker 1 at 10000 reads "1.0000" km at 462.
    f.panel.MarkersBox->SetMarkerPosition(3, 30000);
    f.panel.MarkersBox->SetMarkerPosition(1, 10000);
    {
        TfrmRI dialog(&f.window, &f.ref, f.link);
        EXPECT_EQ(dialog.lblCaption->title(), QStringLiteral("Refractive index setup"));
        EXPECT_EQ(dialog.lblLeftMarkerLenU->text(), QStringLiteral("km"));
        EXPECT_DOUBLE_EQ(dialog.RI->value(), 1.468);
        EXPECT_EQ(dialog.RI->decimals(), 5);
        EXPECT_EQ(dialog.lblLeftMarkerPos->text(), QStringLiteral("1.0000"));
        // The distance shown scales inversely with the index: 1.468*3/2.5 = 1.7616, and 3 km *
        // 1.468 / 1.7616 = 2.5 km for the right marker, which sits at 30000.
        dialog.RI->setValue(1.468 * 3 / 2.5);
        EXPECT_EQ(dialog.lblRightMarkerPos->text(), QStringLiteral("2.5000"));
        // Returning to the original index before OK counts as no change, so no callback fires
        // (467).
        dialog.RI->setValue(1.468);
        dialog.btnOk->click();
        EXPECT_TRUE(f.calls.empty());
    }
    TfrmRI dialog(&f.window, &f.ref, f.link);
    dialog.RI->setValue(1.5);
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), mrOk);
    // The index is stored times 100000: 1.5 -> GI 150000.
    EXPECT_EQ(f.ref.SorData->FxdParams->GI, 150000);
    EXPECT_EQ(f.calls, (std::vector<std::string>{"reset", "activate", "markers", "modified"}));
}

TEST(TfrmBC, ReflectanceReadoutOnlyInTheReflectionRegime) {
    TDialogFixture f;
    TSorData* s = f.ref.SorData;
    for (int i = 1000; i < 1005; ++i) s->DataPts->Sets->GetItem(0)->DSF[size_t(i)] = 2000; // a peak of -2 dB
    {
        TfrmBC dialog(&f.window, &f.ref, f.link);
        EXPECT_DOUBLE_EQ(dialog.BC->value(), s->FxdParams->GetBackscatter());
        // Outside the reflection regime the reflectance readout stays empty.
        EXPECT_EQ(dialog.lblRCvalue->text(), QString());
        EXPECT_EQ(dialog.lblBCUnit->text(), QStringLiteral("dB"));
    }
    f.panel.SetRegime(rgReflection);
    // Marker 3 is placed inside the raised samples 1000..1004 and marker 1 before them, so the
    // reflectance readout has a peak to measure.
    f.panel.MarkersBox->SetMarkerPosition(3, int32_t(s->TimeToDistance(1002 * 20) * 10000));
    f.panel.MarkersBox->SetMarkerPosition(1, int32_t(s->TimeToDistance(980 * 20) * 10000));
    TfrmBC dialog(&f.window, &f.ref, f.link);
    const double shown = dialog.lblRCvalue->text().toDouble();
    dialog.BC->setValue(dialog.BC->value() + 1.0);
    // One more dB of backscatter coefficient moves the reflectance readout by 1.0, within 0.0011
    // for rounding of the shown text.
    EXPECT_NEAR(dialog.lblRCvalue->text().toDouble() - shown, 1.0, 0.0011);
    dialog.btnOk->click();
    EXPECT_EQ(f.calls, (std::vector<std::string>{"activate", "markers", "modified"}));
}

TEST(TfrmEventMove, PanelsTextsAndTheChainOnShow) {
    TDialogFixture f;
    for (int i = 0; i < 5; ++i) f.panel.GetMarker(i)->SetVisible(true);
    // Markers 0..4 go to 1..5 km. The right limit of 4.5 then caps EditRight even though marker 4
    // is at 5 km, and EditRightMain's minimum of 3.0 matches marker 2's position.
    for (int i = 4; i >= 0; --i) f.panel.MarkersBox->SetMarkerPosition(i, 10000 * (i + 1));
    TfrmEventMove first(&f.window);
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Event Move"));
    EXPECT_EQ(first.lblMain->text(), QStringLiteral("Central:"));
    EXPECT_EQ(first.btnCancel->text(), QStringLiteral("&Cancel"));
    first.SetLenUnit(&f.unit);
    EXPECT_EQ(first.lblRightUnit->text(), QStringLiteral("km"));
    first.RefBox = &f.panel;
    first.LeftLimit = 0.0;
    first.RightLimit = 4.5;
    // As the first event the dialog hides its top panel and keeps only the bottom one (513, 514).
    first.IsFirstEvent = 1;
    first.show();
    EXPECT_FALSE(first.panTop->isVisible());
    EXPECT_TRUE(first.panBottom->isVisible());
    EXPECT_EQ(first.EditRight->decimals(), 4);
    EXPECT_DOUBLE_EQ(first.EditRight->value(), 4.5); // held by the right limit
    EXPECT_DOUBLE_EQ(first.EditRightMain->minimum(), 3.0);
    // The up button moves the marker by one pixel of the panel.
    const int32_t before = f.panel.Pos(3);
    // One step of the spin box moves marker 3 by one panel pixel, and EditMain's maximum then
    // follows EditRightMain's new value.
    first.EditRightMain->stepBy(1);
    EXPECT_GT(f.panel.Pos(3), before);
    EXPECT_DOUBLE_EQ(first.EditMain->maximum(), first.EditRightMain->value());
    first.hide();
}

TEST(TfrmBase, ShowsItsLayoutAndChangesNothing) {
    TDialogFixture f;
    TfrmBase dialog(&f.window, &f.ref);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("span 3.sor"));
    // The dialog's only button reads "&Cancel", and clicking it ends with mrCancel even after a
    // spin box was changed.
    EXPECT_EQ(dialog.btnOk->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(dialog.cbxLevel->count(), 0);
    EXPECT_EQ(dialog.RFTSParams, f.ref.SorData->RFTSParams);
    dialog.spnAbsLT->setValue(3.0);
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), mrCancel);
}
