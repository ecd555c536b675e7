// The event table window on the screen (offscreen): its grids, the clipboard, comment editing
// with the main window disabled meanwhile and enabled again however the editing ends, and the
// move command with its dialog answered by the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "analysis/EventLinkTrace.h"
#include "analysis/events/sd_EvMov.h"
#include "analysis/events/sd_EvTbl.h"
#include "app/base/Ref.h"
#include "model/LenUnit.h"
#include "support/TestData.h"
#include "view/PanelFixture.h"

namespace {

// The main window, a trace window with its panel and link, and the table bound to the trace.
struct TTableFixture {
    TTableFixture() : ref("/traces/route 12.sor") {
        ref.SorData->Assign(*EventLinkTrace());
        central = new QLineEdit(&main);
        main.setCentralWidget(central);
        main.resize(500, 400);
        main.show();
        panel.Ready(int32_t(ref.SorData->GetEndDistance() * 10000) + 100, 30000);
        for (int i = 0; i < 5; ++i) panel.GetMarker(i)->SetVisible(true);
        link.RefBox = &panel;
        link.EventsChanged = [this] { ++eventsChanged; };
        // As the trace window does: place markers 0..4 on ML0, ML1, EPT, ML2, ML3 of the event.
        link.SelectEvent = [this](int index, bool keyEvent, int place) {
            selected.push_back(index);
            const TSorBlockKeyEvents1E* e = keyEvent ? ref.SorData->KeyEvents->GetEvent(index) : nullptr;
            if (!e || place <= 0) return;
            const int32_t times[5] = {e->ML[0], e->ML[1], e->EPT, e->ML[2], e->ML[3]};
            for (int m = 0; m < 5; ++m) panel.MarkersBox->SetMarkerPosition(m, m);
            for (int m = 4; m >= 0; --m)
                panel.MarkersBox->SetMarkerPosition(m, int32_t(ref.SorData->TimeToDistance(times[m]) * 10000));
        };
        table = new TfrmEventsTable(&main, &unit);
        table->Core().ThresholdsFile = ScratchDir("evtable-gui") + "ThresH.ini";
        table->SetRef(&ref, &traceWindow, link);
        table->show();
    }
    ~TTableFixture() { delete table.data(); }

    // Activates the table and puts the focus into the comment edit of row.
    void StartEditing(int row) {
        table->grdEventsSOR->setCurrentCell(row, 0);
        table->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(table));
        table->EditComment->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(table->EditComment->hasFocus());
        ASSERT_FALSE(main.isEnabled());
    }

    TLenUnit unit;
    TRef ref;
    QMainWindow main;
    QLineEdit* central;
    QWidget traceWindow;
    TTestPanel panel{400, 100};
    TTraceWindowLink link;
    QPointer<TfrmEventsTable> table;
    int eventsChanged = 0;
    std::vector<int> selected;
};

} // namespace

// Columns of dark ink in a row band of a picture, from x0 to x1 (exclusive).
std::vector<int> InkColumns(const QImage& image, int y0, int y1, int x0, int x1) {
    std::vector<int> xs;
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
        for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
            if (qGray(image.pixel(x, y)) < 110) {
                xs.push_back(x);
                break;
            }
    return xs;
}

// Every title of the key events page stands over the values of its own column, in the picture
// of the window, whatever the system's font; the type and code columns have titles too.
TEST(TfrmEventsTable, TitlesStandOverTheirColumns) {
    TTableFixture f;
    TfrmEventsTable* t = f.table;
    t->resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(t->lblType->text(), QStringLiteral("Type"));
    EXPECT_EQ(t->lblCode->text(), QStringLiteral("Code"));
    const QImage shot = t->grab().toImage();
    QTableWidget* grid = t->grdEventsSOR;
    QLabel* titles[8] = {t->lblNo,   t->lblType,        t->lblLocation,       t->lblReflectance,
                         t->lblLoss, t->lblAttenuation, t->lblCumulativeLoss, t->lblCode};
    const int rowTop = grid->viewport()->mapTo(t, QPoint(0, grid->rowViewportPosition(1))).y();
    const int rowBottom = rowTop + grid->rowHeight(1);
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        const int left = grid->viewport()->mapTo(t, QPoint(grid->columnViewportPosition(c), 0)).x();
        const int right = left + grid->columnWidth(c);
        // The title's own words fit its column: the widest word decides the column's width.
        EXPECT_LE(titles[c]->fontMetrics().horizontalAdvance(titles[c]->text().split(u' ').first()),
                  grid->columnWidth(c));
        // The title's label covers exactly its column (it cannot draw beyond it).
        const QRect title(titles[c]->mapTo(t, QPoint(0, 0)), titles[c]->size());
        EXPECT_EQ(title.left(), left);
        EXPECT_EQ(title.width(), grid->columnWidth(c));
        // In the picture, the title's ink and the value's ink start together in the column,
        // within a few pixels of padding.
        const std::vector<int> titleInk = InkColumns(shot, title.top(), title.bottom() + 1, left, right);
        const std::vector<int> valueInk = InkColumns(shot, rowTop, rowBottom, left + 1, right);
        ASSERT_FALSE(titleInk.empty());
        ASSERT_FALSE(valueInk.empty());
        EXPECT_LE(std::abs(titleInk.front() - valueInk.front()), 6);
    }
    // Wider columns (the user sizes them) take their titles along.
    grid->setColumnWidth(2, 150);
    QApplication::processEvents();
    EXPECT_EQ(t->lblReflectance->mapTo(t, QPoint(0, 0)).x(),
              grid->viewport()->mapTo(t, QPoint(grid->columnViewportPosition(3), 0)).x());
}

TEST(TfrmEventsTable, GridsReadoutsAndClipboard) {
    TTableFixture f;
    TfrmEventsTable* t = f.table;
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Event Table - [route 12.sor]"));
    ASSERT_EQ(t->grdEventsSOR->rowCount(), 4);
    EXPECT_EQ(t->grdEventsSOR->item(1, 0)->text(), QStringLiteral("*1"));
    EXPECT_EQ(t->grdEventsSOR->item(1, 1)->text(), QStringLiteral("R"));
    EXPECT_EQ(t->grdEventsSOR->item(3, 7)->text(), QStringLiteral("E"));
    EXPECT_EQ(t->grdEventsQZV->rowCount(), 1);
    EXPECT_FALSE(t->pgcEvents->isTabVisible(etpRFTS));
    EXPECT_FALSE(t->pgcEvents->isTabVisible(etpQX));
    EXPECT_EQ(t->EditComment->text(), QStringLiteral("start"));
    EXPECT_EQ(t->btnEventDel->text(), QStringLiteral("&Delete"));
    EXPECT_EQ(t->lblAttenuationUnit->text(), QStringLiteral("dB/km"));
    EXPECT_EQ(t->lblLocBegUnit->text(), QStringLiteral("km"));
    EXPECT_EQ(t->lblEELvalue->text(), QStringLiteral("5.650"));
    // Another distance unit: the distances and their labels follow.
    f.unit.SetType(luM);
    t->UpdateUnitLabels();
    EXPECT_EQ(t->lblLocationUnit->text(), QStringLiteral("m"));
    EXPECT_EQ(t->grdEventsSOR->item(1, 2)->text(),
              QString::number(int(std::lround(f.ref.SorData->TimeToDistance(5000) * 1000))));
    f.unit.SetType(luKm);
    t->UpdateUnitLabels();

    t->CopyTable();
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4);
    EXPECT_EQ(text.count(QLatin1Char('\t')), 32);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0\tS\t0.0000\t\t\t\t\tF\t\r\n*1\tR\t")));
    EXPECT_EQ(text, QString::fromLatin1(f.table->Core().KeyEventsGrid.ClipboardText().c_str()));

    // The older family's page appears with its caption when the trace has such events.
    f.ref.SorData->QZVParams->QXFL = 1;
    f.ref.SorData->QZVParams->SetTQX(1);
    f.ref.SorData->QZVParams->QXEvents[0] = TQZVQXEvent{4, 0};
    t->SetRef(&f.ref, &f.traceWindow, f.link);
    EXPECT_TRUE(t->pgcEvents->isTabVisible(etpQX));
    EXPECT_EQ(t->pgcEvents->tabText(etpQX), QStringLiteral("KPL : events"));
    t->pgcEvents->setCurrentIndex(etpQX);
    EXPECT_FALSE(t->btnEventMove->isEnabled() || t->btnEventDel->isEnabled() || t->EditComment->isEnabled());
    t->CopyTable();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString::fromUtf8(
                  "1\t\t\xD0\xBD\xD0\xB5\xD1\x82 \xD1\x81\xD0\xB8\xD0\xB3\xD0\xBD\xD0\xB0\xD0\xBB\xD0\xB0\t\r\n"));

    // A click on an event mark shows its row; the trace window going away unbinds the table.
    t->SelectEventRow(true, 2);
    EXPECT_EQ(t->pgcEvents->currentIndex(), etpKeyEvents);
    EXPECT_EQ(t->grdEventsSOR->currentRow(), 2);
    EXPECT_EQ(f.selected.back(), 2);
    {
        QWidget shortLived;
        t->SetRef(&f.ref, &shortLived, f.link);
        EXPECT_EQ(t->GetRef(), &f.ref);
    }
    EXPECT_EQ(t->GetRef(), nullptr);
    EXPECT_FALSE(t->Core().HasWindow);
}

// A page that lists nothing shows its one blank row without selecting it; a page with entries
// keeps its current row.
TEST(TfrmEventsTable, APageWithoutEntriesHighlightsNoRow) {
    TTableFixture f;
    TfrmEventsTable* t = f.table;
    t->pgcEvents->setCurrentIndex(etpSections);
    QApplication::processEvents();
    ASSERT_EQ(t->grdEventsQZV->rowCount(), 1);
    EXPECT_TRUE(t->grdEventsQZV->selectedItems().isEmpty());
    EXPECT_EQ(t->grdEventsQZV->currentRow(), -1);
    t->pgcEvents->setCurrentIndex(etpKeyEvents);
    QApplication::processEvents();
    EXPECT_EQ(t->grdEventsSOR->currentRow(), 0);
    EXPECT_FALSE(t->grdEventsSOR->selectedItems().isEmpty());
}

TEST(TfrmEventsTable, CommentEditingStoresTheCommentAndEnablesTheMainWindowOnEveryPath) {
    // Enter in the edit: the focus goes to the grid.
    {
        TTableFixture f;
        f.StartEditing(1);
        QTest::keyClicks(f.table->EditComment, QStringLiteral(" A"));
        QTest::keyClick(f.table->EditComment, Qt::Key_Return);
        EXPECT_TRUE(f.main.isEnabled());
        EXPECT_TRUE(f.table->grdEventsSOR->hasFocus());
        EXPECT_EQ(f.ref.SorData->KeyEvents->GetEvent(1)->CMT, "connector A");
        EXPECT_EQ(f.eventsChanged, 1);
    }
    // A click on a tab of another page stores the comment on its own event first.
    {
        TTableFixture f;
        f.StartEditing(2);
        f.table->EditComment->selectAll();
        QTest::keyClicks(f.table->EditComment, QStringLiteral("spliced"));
        QTabBar* bar = f.table->pgcEvents->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(etpSections).center());
        EXPECT_TRUE(f.main.isEnabled());
        EXPECT_EQ(f.table->pgcEvents->currentIndex(), etpSections);
        EXPECT_EQ(f.ref.SorData->KeyEvents->GetEvent(2)->CMT, "spliced");
        EXPECT_FALSE(f.table->EditComment->isEnabled()); // no sections
    }
    // Another window activated, the table hidden, unbound, or destroyed.
    const std::pair<const char*, std::function<void(TTableFixture&)>> ends[] = {
        {"deactivated",
         [](TTableFixture&) {
             QWidget other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"hidden",
         [](TTableFixture& f) {
             f.table->hide();
             // The trace window's event mark is deselected with the table gone.
             ASSERT_FALSE(f.selected.empty());
             EXPECT_EQ(f.selected.back(), -1);
         }},
        {"unbound", [](TTableFixture& f) { f.table->SetRef(nullptr, nullptr); }},
        {"destroyed", [](TTableFixture& f) { delete f.table.data(); }},
    };
    for (const auto& [name, end] : ends) {
        TTableFixture f;
        f.StartEditing(1);
        QTest::keyClicks(f.table->EditComment, QStringLiteral("!"));
        end(f);
        QApplication::processEvents();
        EXPECT_TRUE(f.main.isEnabled()) << name;
        if (f.table && f.table->GetRef()) {
            EXPECT_EQ(f.ref.SorData->KeyEvents->GetEvent(1)->CMT, "connector!") << name;
        }
    }
}

TEST(TfrmEventsTable, GoesAwayWithItsOwner) {
    TLenUnit unit;
    auto* main = new QMainWindow;
    QPointer<TfrmEventsTable> table = new TfrmEventsTable(main, &unit);
    table->show();
    delete main;
    EXPECT_TRUE(table.isNull());
}

TEST(TfrmEventsTable, MoveDialogKeepsTheEventBetweenItsNeighbours) {
    TTableFixture f;
    TSorData* s = f.ref.SorData;
    f.table->grdEventsSOR->setCurrentCell(1, 0);
    bool answered = false;
    bool tableHidden = false;
    // The user types a central position far beyond the next event and confirms.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmEventMove*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        tableHidden = !f.table->isVisible();
        EXPECT_TRUE(dialog->panTop->isVisible());
        EXPECT_TRUE(dialog->panBottom->isVisible());
        EXPECT_DOUBLE_EQ(dialog->RightLimit, s->TimeToDistance(12000));
        dialog->EditMain->setMaximum(100.0);
        dialog->EditMain->setValue(50.0);
        dialog->MarkerPosExit(dialog->EditMain);
        answered = true;
        dialog->btnOk->click();
    });
    f.table->EventMove();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(tableHidden);
    EXPECT_TRUE(f.table->isVisible());
    const int32_t moved = s->KeyEvents->GetEvent(1)->EPT;
    EXPECT_GT(moved, 5000);
    EXPECT_LE(moved, s->KeyEvents->GetEvent(2)->EPT);
    EXPECT_EQ(f.table->grdEventsSOR->item(1, 7)->text(), QStringLiteral("M"));
    EXPECT_EQ(f.eventsChanged, 1);

    // Cancelled: the event stays where it is.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmEventMove*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->btnCancel->click();
    });
    f.table->EventMove();
    EXPECT_EQ(s->KeyEvents->GetEvent(1)->EPT, moved);
    EXPECT_TRUE(f.table->isVisible());

    // The end event: only the left markers and the central one.
    f.table->grdEventsSOR->setCurrentCell(3, 0);
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmEventMove*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->panTop->isVisible());
        EXPECT_FALSE(dialog->panBottom->isVisible());
        dialog->reject();
    });
    f.table->EventMove();
}
