#include <gtest/gtest.h>

#include <cstdint>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/base/ModalResult.h"
#include "app/base/Ref.h"
#include "app/dialogs/sd_Shift.h"
#include "app/dialogs/sd_WList.h"
#include "app/dialogs/sd_WPast.h"
#include "model/SorData.h"
#include "tests/app/ModalAnswer.h"
#include "view/MrkrsBox.h"
#include "view/RefBoxCore.h"

namespace {

int Window(int n) { return n; }

const std::vector<TWindowLine> kWindows = {{"/t/b.sor", Window(1)}, {"/t/a.sor", Window(2)}, {"/t/c.sor", Window(3)}};

QStringList Shown(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

class TTarget : public TWndPastTarget {
public:
    void CopyTrace(int w) override { copied = w; }
    bool CanPaste() override { return canPaste; }
    void PasteTrace() override { ++pasted; }
    std::vector<std::string> ComparisonNames() override { return names; }
    void DeleteComparison(int index) override { deleted.push_back(index); }
    void DeactivateKeys() override { ++keysOff; }
    int copied = -1;
    bool canPaste = true;
    int pasted = 0, keysOff = 0;
    std::vector<int> deleted;
    std::vector<std::string> names;
};

} // namespace

TEST(WindowListForm, PicksAWindowWithEnterOrADoubleClick) {
    TfrmWndList form(nullptr, kWindows);
    EXPECT_EQ(form.windowTitle(), "Show windows list");
    EXPECT_EQ(Shown(form.lbxWindows), (QStringList{"/t/a.sor", "/t/b.sor", "/t/c.sor"}));
    EXPECT_EQ(form.lbxWindows->size(), QSize(430, 162));

    // Enter without a selected line: Cancel; Space does nothing.
    AnswerModal<TfrmWndList>([](TfrmWndList* d) {
        QTest::keyClick(d->lbxWindows, Qt::Key_Space);
        EXPECT_TRUE(d->isVisible());
        d->lbxWindows->clearSelection();
        QTest::keyClick(d->lbxWindows, Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), mrCancel);

    AnswerModal<TfrmWndList>([](TfrmWndList* d) {
        d->lbxWindows->setCurrentRow(1);
        QTest::keyClick(d->lbxWindows, Qt::Key_Enter);
    });
    EXPECT_EQ(form.exec(), mrOk);
    EXPECT_EQ(form.SelectedWindow(), Window(1));

    AnswerModal<TfrmWndList>([](TfrmWndList* d) {
        d->lbxWindows->setCurrentRow(2);
        emit d->lbxWindows->itemDoubleClicked(d->lbxWindows->item(2));
    });
    EXPECT_EQ(form.exec(), mrOk);
    EXPECT_EQ(form.SelectedWindow(), Window(3));

    AnswerModal<TfrmWndList>([](TfrmWndList* d) { QTest::keyClick(d->lbxWindows, Qt::Key_Escape); });
    EXPECT_EQ(form.exec(), mrCancel);
}

TEST(WindowListForm, OneWindowOneLine) {
    TfrmWndList form(nullptr, {{"/only.sor", Window(9)}});
    EXPECT_EQ(form.lbxWindows->count(), 1);
    EXPECT_EQ(form.SelectedWindow(), -1);
}

TEST(WindowPasteForm, TicksPasteAndRemoveComparisonTraces) {
    TTarget target;
    target.names = {"/T/A.SOR"};
    TfrmWndPast form(nullptr, kWindows, target.names, &target);
    EXPECT_EQ(form.windowTitle(), "Quick paste");
    EXPECT_EQ(Shown(form.lbxWindows), (QStringList{"/t/a.sor", "/t/b.sor", "/t/c.sor"}));
    EXPECT_EQ(form.lbxWindows->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(form.lbxWindows->item(1)->checkState(), Qt::Unchecked);

    form.lbxWindows->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(target.copied, Window(3));
    EXPECT_EQ(target.pasted, 1);
    EXPECT_EQ(form.lbxWindows->item(2)->checkState(), Qt::Checked);

    // W cannot take another trace: the tick goes again.
    target.canPaste = false;
    form.lbxWindows->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(target.copied, Window(1));
    EXPECT_EQ(target.pasted, 1);
    EXPECT_EQ(form.lbxWindows->item(1)->checkState(), Qt::Unchecked);

    target.names = {"/t/x.sor", "/t/c.sor"};
    form.lbxWindows->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(target.deleted, (std::vector<int>{2}));
    EXPECT_EQ(target.keysOff, 3);

    AnswerModal<TfrmWndPast>([](TfrmWndPast* d) {
        d->lbxWindows->setCurrentRow(0);
        QTest::keyClick(d->lbxWindows, Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), mrOk);
    AnswerModal<TfrmWndPast>([](TfrmWndPast* d) { QTest::keyClick(d->lbxWindows, Qt::Key_Escape); });
    EXPECT_EQ(form.exec(), mrCancel);
}

TEST(RefShiftForm, ArrowsMoveTheTraceAndRestorePutsItBack) {
    TRef ref("/traces/route 7.sor");
    ref.SorData->SetShift(-1.5);
    ref.OffsetY = 0;
    int changes = 0;
    TfrmRefShift form(nullptr, &ref, 40, [&changes] { ++changes; });
    EXPECT_EQ(form.windowTitle(), "route 7.sor");
    EXPECT_EQ(form.lblShift->text(), "Shift trace vertically");
    EXPECT_EQ(form.lblShiftUp->text(), "Shift up:");
    EXPECT_EQ(form.lblShiftDown->text(), "Shift down:");
    EXPECT_EQ(form.btnShiftRestore->text(), "&Restore position");
    EXPECT_EQ(form.btnOk->text(), "&OK");

    AnswerModal<TfrmRefShift>([](TfrmRefShift* d) {
        EXPECT_EQ(d->btnUp->geometry().topLeft(), QPoint(170, 27));
        d->btnDown->click();
        d->btnDown->click();
        d->btnUp->click();
        QTest::keyClick(d, Qt::Key_Escape); // closes like OK
    });
    EXPECT_EQ(form.exec(), mrOk);
    EXPECT_EQ(ref.OffsetY, 40);
    form.btnShiftRestore->click();
    EXPECT_EQ(ref.OffsetY, -1500);
    EXPECT_EQ(changes, 4);
}

TEST(RefShiftForm, StepOfATracePanel) {
    TRefBoxCore box;
    box.MarkersBox->SetClientSize(200, 100);
    box.MarkersBox->YBorderMin = 0;
    box.MarkersBox->YBorderMax = 2500; // 25 values a pixel
    TRef ref("/t/a.sor");
    TfrmRefShift form(nullptr, &ref, &box);
    EXPECT_EQ(form.Core.Step, 26);
    form.UpDownShift(false);
    EXPECT_EQ(ref.OffsetY, 26);

    box.MarkersBox->YBorderMax = 10; // less than one value a pixel
    TfrmRefShift fine(nullptr, &ref, &box);
    EXPECT_EQ(fine.Core.Step, 1);
}
