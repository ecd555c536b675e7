// Keeps the list of a file dialog's name completer from outliving the dialog. The completer
// lists the folder's files as the folder is read; a reading that ends after the dialog closed
// would open the list over the program, where it takes the next key. The guard closes the
// lists when the dialog finishes and closes at once any that opens while the dialog is hidden.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QFileDialog;

class TCompleterGuard : public QObject {
public:
    // Guards the completers that dialog holds now and those it makes before it is shown;
    // owned by the dialog.
    explicit TCompleterGuard(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchLists();
    void CloseLists();

    QFileDialog* dialog;
    QList<QPointer<QAbstractItemView>> lists;
};
