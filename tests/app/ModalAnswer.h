// Answers a modal dialog from inside its exec(): the answer runs once a dialog of type W is the
// active modal widget.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

template <class W> void AnswerModal(std::function<void(W*)> answer, int tries = 500) {
    QTimer::singleShot(tries == 500 ? 0 : 5, [answer, tries] {
        auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (w && w->isVisible())
            answer(w);
        else if (tries > 0)
            AnswerModal<W>(answer, tries - 1);
    });
}
