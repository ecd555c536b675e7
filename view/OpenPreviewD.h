// The open dialog with a preview area: a file dialog (the program's own, not the desktop's, so
// that it can carry the preview) with, to the right of its controls, a box in which the owner
// draws a thumbnail of the selected file, a description text under it and a small button in
// the description's corner (the program shows the file's details with it).
//
// The dialog knows nothing of traces. Whenever the selection changes it decides whether the
// selection is a regular file, clears the description, lets the owner look at the file
// (OnSelectionChange, where the owner may set a description, or clear IsValidFile when the
// file cannot be read) and repaints the box; it asks the owner to paint and passes the button's
// clicks only while IsValidFile is set. Folders, devices, pipes and missing files never are.
#pragma once

#include <QFileDialog>
#include <functional>
#include <string>

#include "model/SorString.h"

class QFrame;
class QLabel;
class QToolButton;
class TPaintBoxWidget;
class TPaintControl;
class TOpenPreviewDialog;

using TPreviewDialogEvent = std::function<void(TOpenPreviewDialog* dialog)>;

class TOpenPreviewDialog : public QFileDialog {
public:
    explicit TOpenPreviewDialog(QWidget* parent = nullptr);
    ~TOpenPreviewDialog() override;

    // Runs the dialog modally (without the preview when OldStyleDialog is set); true when a
    // file was chosen.
    bool Execute();

    // The selection changed to path: IsValidFile := path names a regular file; the description
    // := ""; OnSelectionChange; the box is repainted; the button is enabled exactly when
    // IsValidFile is still set.
    void DoSelectionChange(const QString& path);
    // The selection the dialog last reported (file system encoding).
    const std::string& CurrentFile() const { return currentFile; }

    // Where the owner draws the thumbnail (normally from OnPaintBoxPaint).
    TPaintControl* GetPaintBox() const { return paintBox; }
    TPaintBoxWidget* GetPaintBoxWidget() const { return FPaintBox; }
    // The description (code page 1251).
    TString GetFileDescription() const;
    void SetFileDescription(const TString& text);
    QIcon GetButtonGlyph() const;
    void SetButtonGlyph(const QIcon& glyph);
    bool GetButtonVisible() const;
    void SetButtonVisible(bool visible);

    TPreviewDialogEvent OnButtonClick;     // the corner button was clicked
    TPreviewDialogEvent OnPaintBoxPaint;   // the box must be painted
    TPreviewDialogEvent OnSelectionChange; // the selection changed (see DoSelectionChange)

    // The selection is a regular file (and the owner has not found it unreadable).
    bool IsValidFile = false;
    // Run without the preview area.
    bool OldStyleDialog = false;

    QFrame* FPanel = nullptr;
    QFrame* FPaintBoxPanel = nullptr;
    TPaintBoxWidget* FPaintBox = nullptr;
    QLabel* FStaticText = nullptr;
    QToolButton* FButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DoPaintBoxPaint();
    void DoButtonClick();
    void PlaceButton();

    TPaintControl* paintBox = nullptr; // owned by FPaintBox
    TString description;
    std::string currentFile;
};
