#include "host/forms/QtWorkerWait.h"

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

void TQtWorkerWait::Until(const std::function<bool()>& done) {
    if (!done) return;
    constexpr int kLookMs = 10;
    QEventLoop loop;
    QTimer look;
    look.setSingleShot(true);
    QObject::connect(&look, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!done()) {
        look.start(kLookMs);
        // Once the program was told to end, its event loops return at once: the wait then sleeps
        // between its looks.
        if (loop.exec(QEventLoop::ExcludeUserInputEvents) != 0) {
            look.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
        }
    }
}
