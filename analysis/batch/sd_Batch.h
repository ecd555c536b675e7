// The batch list dialog: the modal editor of the main window's batch list. It shows the list's
// traces (number and path, rows dragged to swap entries), the eight cable header texts, the
// report mode and the protocol name; it adds and deletes traces, opens and saves ".rfl" files,
// clears the list and opens the fibre data dialog of an entry. It works on the list itself:
// every change takes effect at once and leaving never undoes it. It ends with the result 1, or 8
// when "Открыть список" is checked (the main window then opens every entry's trace).
//
// Its texts are the form's own Russian literals; edited texts go into the list in code page
// 1251 ('?' for characters it lacks).
//
// Grid coordinates of the handlers are those of a grid with a fixed header row: row 0 is the
// header, row r > 0 shows entry r - 1; column 0 the number, column 1 the path.
#pragma once

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class TBatchDataList;

class TfrmBatch : public QDialog {
public:
    // The list is not owned; the main window passes its own and 8 header fields.
    TfrmBatch(QWidget* owner, TBatchDataList* list, int headerCount);
    ~TfrmBatch() override;

    // ---- handlers ----
    void cbxReportModeChange();
    void edtProtocolNameExit();
    // Leaving a header field: the list's titles := the header fields' texts.
    void HeaderFieldExit();
    void btnOkClick();
    void btnOpenClick();
    // Nothing for an empty list; a list that could not be saved says so (text 3102).
    void btnSaveClick();
    void SpeedButton2Click(); // add a trace file
    void SpeedButton1Click(); // delete the entry of the current row
    void BitBtn1Click();      // clear the list, after asking
    void gridBatchDataRowMoved(int from, int to);
    void gridBatchDataSelectCell(int col, int row);
    void gridBatchDataDblClick();
    // The grid, the mode, the protocol name and the header fields from the list.
    void RefreshView();

    // Escape and closing the window end the dialog as "Выход" does.
    void reject() override;

    // The entry the double click opens; -1 for none.
    int SelectedEntry() const { return selected; }

    TBatchDataList* List;
    QComboBox* cbxReportMode = nullptr;
    QLabel* lblProtocol = nullptr;
    QLineEdit* edtProtocolName = nullptr;
    QFrame* panTitlle = nullptr;
    std::vector<QLineEdit*> HeaderEdits;
    std::vector<QLabel*> HeaderLabels;
    QTableWidget* gridBatchData = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* btnOpen = nullptr;
    QPushButton* btnSave = nullptr;
    QCheckBox* cbxSavePath = nullptr;
    QCheckBox* cbxOpenInVantrel = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* btnOk = nullptr;
    QFileDialog* dlgOpen = nullptr;
    QFileDialog* dlgSave = nullptr;
    QFileDialog* dlgOpenRef = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build(int headerCount);
    void ApplyModeRule(int mode);
    // The chosen file of a file dialog, or empty when it was cancelled.
    static std::string Choose(QFileDialog* dialog);

    int selected = -1;
};
