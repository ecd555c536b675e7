// The trace panel on the screen: a lowered frame holding the drawing surface with its markers,
// a vertical scroll bar on the right and, along the bottom, a horizontal scroll bar and a corner
// square. All rules live in TRefBoxCore; this widget shows the surface and the bars, passes the
// bars' moves in, and installs the keyboard hook while it has the focus or has been activated.
//
// The hook is process-wide (one panel at a time holds it): an application event filter that
// sees each key press and release once, ignores the releases of auto-repeat, and takes only the
// keys meant for the panel's own window while no popup (a menu, a list) is open, so that menus
// and dialogs keep their arrow keys.
#pragma once

#include <QFrame>

#include "view/RefBoxCore.h"

class QScrollBar;
class TPaintBoxWidget;

class TRefBox : public QFrame, public TRefBoxCore {
public:
    explicit TRefBox(QWidget* parent = nullptr);
    ~TRefBox() override;

    // Installs (true) or removes (false) the keyboard hook; the trace window calls it when it
    // is activated, deactivated or closed and around its modal dialogs.
    void Activate(bool on);
    // The focus handlers: DoEnter installs the hook, replacing any other panel's; DoExit removes
    // this panel's hook.
    void DoEnter();
    void DoExit();
    // The panel holding the keyboard hook, or null.
    static TRefBox* KeyHookOwner();

    TPaintBoxWidget* SurfaceWidget() const { return surface; }
    QScrollBar* VertScrollBarWidget() const { return vertBar; }
    QScrollBar* HorzScrollBarWidget() const { return horzBar; }
    QWidget* BottomPanel() const { return bottomPanel; }
    QWidget* CornerPanel() const { return cornerPanel; }

protected:
    void Repaint() override;
    void ScrollBarsChanged() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ApplyColor();

    TPaintBoxWidget* surface = nullptr;
    QScrollBar* vertBar = nullptr;
    QScrollBar* horzBar = nullptr;
    QWidget* bottomPanel = nullptr;
    QWidget* cornerPanel = nullptr;
    TColor shownColor = clInvalid;
};
