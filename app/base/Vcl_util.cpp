/*
 * Converts between the model's code page 1251 texts and Qt strings by way of UTF-16, and gives
 * language texts to Qt objects. LocalizeComponent and LocalizeHint fetch the text, font name and
 * charset from the table and pass them to the matching Text function. That function picks what
 * receives the text by the object's class. SetWidgetCaption holds the shared choice among widgets,
 * and it sets the font only together with a caption.
 */
#include "app/base/Vcl_util.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace {

// An empty name keeps the widget's font. Only the family changes, and size and style stay.
void ApplyFont(QWidget* w, const char* fontName) {
    if (!fontName || !*fontName) return;
    QFont font = w->font();
    font.setFamily(QString::fromLatin1(fontName));
    w->setFont(font);
}

// The tab widget that shows a page, with the page's index; null when the widget is no page.
QTabWidget* TabOfPage(QWidget* w, int* index) {
    // A QTabWidget keeps its pages inside its own QStackedWidget, so a page's parent is the stack
    // and the stack's parent is the tab widget. indexOf gives -1 for a widget that is not one of
    // its pages.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs) return nullptr;
    *index = tabs->indexOf(w);
    return *index >= 0 ? tabs : nullptr;
}

// Font and caption of the widget kinds that carry both; false for any other widget.
bool SetWidgetCaption(QWidget* w, const char* fontName, const QString& text) {
    int page = -1;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        ApplyFont(w, fontName);
        b->setText(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        ApplyFont(w, fontName);
        l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        ApplyFont(w, fontName);
        g->setTitle(text);
    } else if (w->isWindow()) {
        ApplyFont(w, fontName);
        w->setWindowTitle(text);
    } else if (QTabWidget* tabs = TabOfPage(w, &page)) {
        ApplyFont(w, fontName);
        tabs->setTabText(page, text);
    } else if (qobject_cast<QFrame*>(w) && !qobject_cast<QAbstractScrollArea*>(w) &&
               !qobject_cast<QStackedWidget*>(w)) {
        ApplyFont(w, fontName);
    } else {
        return false;
    }
    return true;
}

} // namespace

QString TStringToUnicodeString(const char* text) { return TStringToUnicodeString(TString(text)); }

QString TStringToUnicodeString(const TString& text) {
    TwString wide = NarrowToWide(text);
    return QString::fromUtf16(wide.c_str(), wide.Length());
}

TString UnicodeStringToTString(const QString& text) {
    return WideToNarrow(TwString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size())));
}

void LocalizeComponentText(QObject* component, const char* fontName, const char*, const char* text) {
    if (!component) return;
    QString caption = TStringToUnicodeString(text);
    // QMenu is a QWidget, so it must be tested before the widget branch to receive a title instead
    // of a caption. The charset argument is not used.
    if (auto* a = qobject_cast<QAction*>(component)) {
        a->setText(caption);
    } else if (auto* m = qobject_cast<QMenu*>(component)) {
        m->setTitle(caption);
    } else if (auto* w = qobject_cast<QWidget*>(component)) {
        SetWidgetCaption(w, fontName, caption);
    }
}

void LocalizeComponent(QObject* component, TStringResource* table, int id) {
    if (!table) return;
    // Get gives an empty text and logs when the id is missing, so the component then gets an empty
    // caption. The c_str pointers of the temporaries stay valid until the call returns.
    LocalizeComponentText(component, table->GetFontName().c_str(), table->GetCharset().c_str(), table->Get(id).c_str());
}

void LocalizeHintText(QObject* component, const char* fontName, const char*, const char* text) {
    if (!component) return;
    QString hint = TStringToUnicodeString(text);
    if (auto* a = qobject_cast<QAction*>(component)) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    } else if (auto* m = qobject_cast<QMenu*>(component)) {
        m->setToolTip(hint);
    } else if (auto* w = qobject_cast<QWidget*>(component)) {
        // Check boxes and radio buttons are QAbstractButtons, so they pass this test, while tool
        // buttons are left out. For these widgets the hint text replaces the caption through
        // SetWidgetCaption; it does not become a tool tip.
        bool captioned = (qobject_cast<QAbstractButton*>(w) && !qobject_cast<QToolButton*>(w)) ||
                         qobject_cast<QLabel*>(w) || w->isWindow();
        if (captioned) SetWidgetCaption(w, fontName, hint);
    }
}

void LocalizeHint(QObject* component, TStringResource* table, int id) {
    if (!table) return;
    LocalizeHintText(component, table->GetFontName().c_str(), table->GetCharset().c_str(), table->Get(id).c_str());
}
