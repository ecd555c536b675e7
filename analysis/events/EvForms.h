// Small helpers shared by the event table and the event dialogs: controls made the way these
// forms use them, and their texts from the language table.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <utility>

class QBoxLayout;
class QDialog;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QObject;
class QWidget;
class TRef;

// A label with an object name.
QLabel* MakeFormLabel(QWidget* parent, const char* name, const char* text = "");
// A group box with an object name, laid out as a grid.
QGroupBox* MakeFormGroup(QWidget* parent, const char* name);
// The row of buttons at the bottom right of a dialog.
QHBoxLayout* AddButtonRow(QBoxLayout* layout);
// A button of that row with its text id, running onClick.
QPushButton* AddDialogButton(QDialog* dialog, QHBoxLayout* row, const char* name, int textId,
                             std::function<void()> onClick, bool isDefault = false);
// A row with the OK button (text 1000, the default, running onOk) and the Cancel button (text
// 1001, the dialog's reject).
void AddOkCancelButtons(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                        std::function<void()> onOk);
// Each control's text by its id (LocalizeById).
void LocalizeByIds(std::span<const std::pair<QObject*, int>> texts);
// A spin edit with its decimals, step and range; numbers with '.' whatever the user's locale.
QDoubleSpinBox* MakeFormSpin(QWidget* parent, const char* name, int decimals, double step, double min, double max);
// A text (code page 1251) with the language's font.
void SetFormText(QObject* control, const std::string& text);
// The dialog's caption: the file name part of the trace's file.
void SetFileCaption(QWidget* dialog, const TRef* ref);
