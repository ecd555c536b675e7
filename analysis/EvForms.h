// Small helpers shared by the event table and the event dialogs: controls made the way these
// forms use them, and their texts from the language table.
#pragma once

#include <string>

class QDoubleSpinBox;
class QLabel;
class QObject;
class QWidget;
class TRef;

// A label with an object name.
QLabel* MakeFormLabel(QWidget* parent, const char* name, const char* text = "");
// A spin edit with its decimals, step and range; numbers with '.' whatever the user's locale.
QDoubleSpinBox* MakeFormSpin(QWidget* parent, const char* name, int decimals, double step, double min, double max);
// The control's text of an id, with the language's font (the built-in English text when no
// language table is set).
void LocalizeFormText(QObject* control, int id);
// A text (code page 1251) with the language's font.
void SetFormText(QObject* control, const std::string& text);
// The dialog's caption: the file name part of the trace's file.
void SetFileCaption(QWidget* dialog, const TRef* ref);
