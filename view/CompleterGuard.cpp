/*
 * Hides a file dialog's completer popups whenever they would show without the dialog: the finished
 * signal hides every collected popup, and a popup's Show event while the dialog is invisible
 * queues a hide. Popups are collected at construction and again on each Show of the dialog.
 */
#include "view/CompleterGuard.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>

TCompleterGuard::TCompleterGuard(QFileDialog* dialog) : QObject(dialog), dialog(dialog) {
    dialog->installEventFilter(this);
    connect(dialog, &QDialog::finished, this, [this] { CloseLists(); });
    WatchLists();
}

void TCompleterGuard::WatchLists() {
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        QAbstractItemView* list = completer->popup();
        if (list && !lists.contains(list)) {
            lists.append(list);
            list->installEventFilter(this);
        }
    }
}

void TCompleterGuard::CloseLists() {
    for (QAbstractItemView* list : lists)
        if (list) list->hide();
}

bool TCompleterGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (watched == dialog) {
            WatchLists();
        } else if (!dialog->isVisible()) {
            // The hide is queued so that it runs after the show now being delivered has finished.
            if (auto* list = qobject_cast<QAbstractItemView*>(watched); list && lists.contains(list))
                QMetaObject::invokeMethod(list, &QWidget::hide, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}
