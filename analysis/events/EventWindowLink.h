// What the event table window and the event dialogs need of the trace window they work for: its
// trace panel (for the markers), the distance unit in force, and the few calls back into the
// window. The trace window fills one link with its own handlers (TfrmChild::TraceWindowLink) and
// hands it over when it binds the event table or opens an event dialog; a call left empty does
// nothing.
#pragma once

#include <functional>

class TLenUnit;
class TRefBoxCore;

struct TTraceWindowLink {
    // The window's trace panel (TRefBox); null: the marker commands do nothing.
    TRefBoxCore* RefBox = nullptr;
    // The distance unit in force (the main window's); not owned.
    TLenUnit* LenUnit = nullptr;

    // The window's events were edited: the window marks itself modified and redraws its marks.
    std::function<void()> EventsChanged;
    // Selects the mark of key event (keyEvent) or vendor section index; with place > 0 the
    // window also puts its markers on it; index < 0 deselects.
    std::function<void(int index, bool keyEvent, int place)> SelectEvent;
    // The view is rebuilt for changed trace data (full: ranges and zoom as well).
    std::function<void(bool full)> ResetView;
    // The window's activation handler runs again: shared controls and the event table follow
    // the changed trace.
    std::function<void()> Reactivate;
    // The marker read-out runs (the marker position handler with no marker).
    std::function<void()> MarkersChanged;
    // The window's traces changed since the last save.
    std::function<void()> SetModified;
};
