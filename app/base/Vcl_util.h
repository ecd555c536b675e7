// Gives a control, an action or a menu its language text together with the language's font.
// Texts are 8-bit (code page 1251), as the language table hands them out.
#pragma once

#include <QString>

#include "app/base/StringResource.h"

class QObject;

// A model text (code page 1251, the code page of the trace format and the language files) as
// the GUI framework's string.
QString TStringToUnicodeString(const char* text);
QString TStringToUnicodeString(const TString& text);
// A text of the GUI framework as a model text; characters that code page 1251 lacks become '?'.
TString UnicodeStringToTString(const QString& text);

// By the kind of the component (a subclass counts as its base):
// a button of any kind (push, tool, check, radio), a window (its title), a label, a group box
// (its title), a tab page (its tab's text) and a plain panel (QFrame; it has no caption) take
// the font name (when not empty) and the text; an action takes the text, a menu its title,
// and their font is left alone. Anything else (an edit box, a combo box, ...) is left as it is.
// Qt fonts have no charset: the charset names only what CharsetFromCodePage gives for it.
void LocalizeComponentText(QObject* component, const char* fontName, const char* charset, const char* text);
void LocalizeComponent(QObject* component, TStringResource* table, int id);
// An action's hint (tool tip and status tip), a menu's tool tip; a button (not a tool
// button), window, label, check box or radio button takes the text as LocalizeComponentText
// gives it; anything else is left as it is.
void LocalizeHintText(QObject* component, const char* fontName, const char* charset, const char* text);
void LocalizeHint(QObject* component, TStringResource* table, int id);
