// The main window's controls for GUI tests and tools, found by the object names the window gives
// them (the window keeps its controls to itself). A name that is not there ends the program with
// a message rather than a null pointer.
#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <cstdlib>

template <class T> T* FrameControl(const QObject& window, const char* name) {
    T* control = dynamic_cast<T*>(window.findChild<QObject*>(QString::fromLatin1(name)));
    if (!control) {
        std::fprintf(stderr, "the window has no control %s of the type asked for\n", name);
        std::abort();
    }
    return control;
}
