#include "view/RefBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>

#include "view/ImageCanvas.h"
#include "view/PaintBoxWidget.h"

namespace {

constexpr int kBarSize = 16;

// The application's keyboard hook: one filter for the whole program, forwarding to the panel
// that holds it.
class TKeyHook : public QObject {
public:
    static TKeyHook& Instance() {
        static TKeyHook* hook = [] {
            auto* h = new TKeyHook(qApp); // lives as long as the application
            qApp->installEventFilter(h);
            return h;
        }();
        return *hook;
    }

    TRefBox* Owner() const { return owner; }
    void SetOwner(TRefBox* panel) { owner = panel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
        if (!owner || !watched->isWidgetType()) return false; // the window sees it before its widgets
        auto* key = static_cast<QKeyEvent*>(event);
        auto* receiver = static_cast<QWidget*>(watched);
        // An event that a widget left alone goes on to its parents: it is the same key.
        if (event == lastEvent && type == lastType && lastReceiver && lastReceiver != receiver &&
            receiver->isAncestorOf(lastReceiver)) {
            lastReceiver = receiver;
            return false;
        }
        lastEvent = event;
        lastType = type;
        lastReceiver = receiver;
        // Keys of other windows, and of an open menu or list, are theirs.
        if (QApplication::activePopupWidget() || receiver->window() != owner->window()) return false;
        if (type == QEvent::KeyRelease && key->isAutoRepeat()) return false; // the key is still down

        TKeyMessage msg;
        const bool alt = key->modifiers() & Qt::AltModifier;
        msg.Kind = type == QEvent::KeyPress ? (alt ? kmSysKeyDown : kmKeyDown) : (alt ? kmSysKeyUp : kmKeyUp);
        switch (key->key()) {
        case Qt::Key_Left: msg.Key = VK_LEFT; break;
        case Qt::Key_Right: msg.Key = VK_RIGHT; break;
        case Qt::Key_Up: msg.Key = VK_UP; break;
        case Qt::Key_Down: msg.Key = VK_DOWN; break;
        default: msg.Key = 0; break;
        }
        msg.Shift = TPaintBoxWidget::ShiftOf(key->modifiers(), Qt::NoButton);
        bool handled = false;
        owner->ProcessMessage(msg, handled);
        if (handled) key->accept();
        return handled;
    }

private:
    using QObject::QObject;
    TRefBox* owner = nullptr;
    const QEvent* lastEvent = nullptr;
    QEvent::Type lastType = QEvent::None;
    QPointer<QWidget> lastReceiver;
};

} // namespace

TRefBox::TRefBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);

    auto makeBar = [this](Qt::Orientation o) {
        auto* bar = new QScrollBar(o, this);
        bar->setRange(0, 1000);
        bar->setPageStep(10);
        bar->setSingleStep(1);
        bar->setFocusPolicy(Qt::NoFocus);
        if (o == Qt::Vertical)
            bar->setFixedWidth(kBarSize);
        else
            bar->setFixedHeight(kBarSize);
        return bar;
    };
    vertBar = makeBar(Qt::Vertical);
    bottomPanel = new QWidget(this);
    bottomPanel->setFixedHeight(kBarSize);
    horzBar = makeBar(Qt::Horizontal);
    horzBar->setParent(bottomPanel);
    cornerPanel = new QWidget(bottomPanel);
    cornerPanel->setFixedSize(kBarSize, kBarSize);
    auto* bottomLayout = new QHBoxLayout(bottomPanel);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    bottomLayout->addWidget(horzBar);
    bottomLayout->addWidget(cornerPanel);

    surface = new TPaintBoxWidget(MarkersBox.get(), this);
    surface->setFocusPolicy(Qt::NoFocus); // a click focuses the panel

    auto* layout = new QGridLayout(this); // inside the frame
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(surface, 0, 0);
    layout->addWidget(vertBar, 0, 1);
    layout->addWidget(bottomPanel, 1, 0, 1, 2);

    connect(vertBar, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarScrolled(false, v); });
    connect(horzBar, &QScrollBar::valueChanged, this, [this](int v) { ScrollBarScrolled(true, v); });

    ApplyColor();
    ScrollBarsChanged();
}

TRefBox::~TRefBox() {
    DoExit();
    // The surface widget points at the drawing surface, which the core owns: it goes first.
    delete surface;
    surface = nullptr;
}

void TRefBox::ApplyColor() {
    if (shownColor == Color) return;
    shownColor = Color;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(TImageCanvas::ToQRgb(Color)));
    setPalette(p);
}

void TRefBox::Repaint() {
    if (!surface) return; // still being built
    ApplyColor();
    TRefBoxCore::Repaint();
}

void TRefBox::ScrollBarsChanged() {
    if (!vertBar || !horzBar) return;
    const QSignalBlocker blockV(vertBar), blockH(horzBar);
    vertBar->setRange(VertScrollBar.Min, VertScrollBar.Max);
    vertBar->setValue(VertScrollBar.Position);
    horzBar->setRange(HorzScrollBar.Min, HorzScrollBar.Max);
    horzBar->setValue(HorzScrollBar.Position);
}

void TRefBox::Activate(bool on) {
    if (on)
        DoEnter();
    else
        DoExit();
}

void TRefBox::DoEnter() { TKeyHook::Instance().SetOwner(this); }

// Only this panel's hook goes: a panel that lost the focus after another one took the hook
// leaves the other one's alone.
void TRefBox::DoExit() {
    if (!qApp) return;
    TKeyHook& hook = TKeyHook::Instance();
    if (hook.Owner() == this) hook.SetOwner(nullptr);
}

TRefBox* TRefBox::KeyHookOwner() { return qApp ? TKeyHook::Instance().Owner() : nullptr; }

void TRefBox::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    DoEnter();
}

void TRefBox::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    DoExit();
}
