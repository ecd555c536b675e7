/*
 * Maps the busy cursor onto Qt's override cursor stack; each Show needs one Restore.
 */
#include "host/modules/QtBusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

void TQtBusyCursor::Show() noexcept { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void TQtBusyCursor::Restore() noexcept { QGuiApplication::restoreOverrideCursor(); }
