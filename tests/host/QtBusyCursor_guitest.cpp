/*
 * Checks that TQtBusyCursor puts a wait cursor on Qt's override-cursor stack on Show and takes it
 * off on Restore, leaving any override that was already there. The second test goes through
 * TModules, showing that RunAuto takes the cursor down both when the library call raises and when
 * it returns normally.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "host/abi/AutoData.h"
#include "host/modules/QtBusyCursor.h"

namespace {
// BlankCursor stands for "no override", so a shape can be compared even when the stack is empty.
Qt::CursorShape OverrideShape() {
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::BlankCursor;
}
} // namespace

TEST(TQtBusyCursor, ShowsTheHourglassAndRestoresWhatWasThere) {
    // The test needs an empty override stack to start from; otherwise the later nullptr checks
    // would fail.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    TQtBusyCursor busy;
    busy.Show();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    busy.Restore();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    busy.Show();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    busy.Restore();
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
}

TEST(TQtBusyCursor, RestoredAfterAnAnalysisThatRaises) {
    TModules modules;
    TQtBusyCursor busy;
    modules.SetBusyCursor(&busy);
    ASSERT_TRUE(modules.Dll->LoadAuto("fake_automat.so"));
    TAutoData request;
    // RunAuto answers 0 when the call raises, and the cursor must still be off afterwards.
    EXPECT_EQ(modules.RunAuto(91, &request, 0), 0); // the fake raises a standard error
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(modules.RunAuto(acAnalyse, &request, 0), 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
