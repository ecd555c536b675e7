#include "host/forms/QtWorkerWait.h"

#include <QEventLoop>
#include <QTimer>

void TQtWorkerWait::Until(const std::function<bool()>& done) {
    if (!done) return;
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}
