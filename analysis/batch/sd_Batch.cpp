/*
 * Runs the batch list dialog on a TBatchDataList it does not own. It shows header boxes for the
 * titles, a mode box with a protocol name, and a grid with one row per entry. Each button or drag
 * changes the list first and then calls RefreshView, which rebuilds the grid from the list, so the
 * grid keeps no state of its own. Header and protocol texts go back to the list when their box
 * loses focus and again on exit. A double click opens TfrmAddData on the entry remembered in
 * selected.
 */
#include "analysis/batch/sd_Batch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>

#include "analysis/batch/FieldLayout.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/batch/sd_AddData.h"
#include "app/base/DialogTexts.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "app/base/Vcl_util.h"

namespace {

constexpr int kClientWidth = 549, kClientHeight = 528;
constexpr int kEditWidth = 150, kEditHeight = 21;
// Captions for the header boxes in title order; any box past the eighth gets an empty label.
const std::vector<const char*> kHeaderCaptions = {"Марка кабеля",       "ТУ",
                                                  "Сертификат №",       "Заводской №",
                                                  "Барабан №",          "Длина кабеля, м",
                                                  "Дата изгогтовления", "Длина нормализ. катушки, м "};
// The result that asks the main window to open the list's traces.
constexpr int kResultOpenList = 8;

// Qt's own file dialog with one name filter. A save dialog accepts a name that does not exist yet,
// while an open dialog accepts only an existing file. The parent owns it.
QFileDialog* FileDialog(QWidget* owner, const char* name, const char* filter, bool save) {
    auto* d = new QFileDialog(owner);
    d->setObjectName(QString::fromLatin1(name));
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->setNameFilter(QString::fromLatin1(filter));
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    return d;
}

} // namespace

// Build needs headerCount to make the edit boxes. RefreshView then fills the grid, mode and
// protocol from the list, and no entry is selected until a cell is pressed.
TfrmBatch::TfrmBatch(QWidget* owner, TBatchDataList* list, int headerCount) : QDialog(owner), List(list) {
    Build(headerCount);
    RefreshView();
    selected = -1;
}

TfrmBatch::~TfrmBatch() = default;

void TfrmBatch::Build(int headerCount) {
    setFixedSize(kClientWidth, kClientHeight);

    // The header fields on their panel, two to a row.
    panTitlle = new QFrame(this);
    panTitlle->setGeometry(4, 4, 393, 226);
    panTitlle->setFrameShape(QFrame::StyledPanel);
    // The panel is 393 wide, so 150-wide boxes wrap after every second one. Eight headers get
    // lefts 10 and 167 and tops 30, 82, 134 and 186, with each label 14 above its box. The last
    // row ends at 207, inside the 226-high panel.
    const TFieldLayout layout = LayOutFields(std::max(0, headerCount), panTitlle->width(), 10, 30, kEditWidth,
                                             kEditHeight, 2 * kEditHeight + 10);
    MakeFieldControls(panTitlle, layout, kEditWidth, kEditHeight, kHeaderCaptions, HeaderEdits, HeaderLabels);
    // The header boxes and the protocol box report their focus loss to eventFilter, which writes
    // their texts to the list.
    for (QLineEdit* edit : HeaderEdits) edit->installEventFilter(this);

    // The report mode and the protocol name beside the panel.
    cbxReportMode = new QComboBox(this);
    cbxReportMode->setGeometry(405, 20, 136, 21);
    cbxReportMode->addItems({QStringLiteral("Пасспорт"), QStringLiteral("Протокол")});
    lblProtocol = new QLabel(QStringLiteral("Протокол"), this);
    lblProtocol->setGeometry(405, 52, 136, 13);
    edtProtocolName = new QLineEdit(this);
    edtProtocolName->setGeometry(405, 68, 136, 21);
    edtProtocolName->installEventFilter(this);
    // Picking a mode writes it to the list at once.
    connect(cbxReportMode, &QComboBox::currentIndexChanged, this, [this] { cbxReportModeChange(); });

    // The traces: the number and the path; a row dragged by its handle swaps two entries.
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("+"));
    SpeedButton2->setGeometry(4, 240, 23, 22);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("-"));
    SpeedButton1->setGeometry(4, 266, 23, 22);
    gridBatchData = new QTableWidget(this);
    gridBatchData->setGeometry(30, 236, 515, 230);
    gridBatchData->setColumnCount(2);
    gridBatchData->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Наименование")});
    gridBatchData->horizontalHeader()->setMinimumSectionSize(10);
    gridBatchData->setColumnWidth(0, 25);
    gridBatchData->setColumnWidth(1, 488);
    gridBatchData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridBatchData->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* rows = gridBatchData->verticalHeader();
    rows->setSectionsMovable(true);
    rows->setDefaultSectionSize(18);
    rows->setFixedWidth(12);
    // from and to are visual section indexes; they are shifted by one into grid rows, where row 0
    // is the column header.
    connect(rows, &QHeaderView::sectionMoved, this, [this, rows](int, int from, int to) {
        // The grid shows the list as it is: the section goes back, the entries are swapped.
        {
            QSignalBlocker block(rows);
            // Blocked so that moving the section back does not emit sectionMoved again and swap
            // the entries a second time.
            rows->moveSection(to, from);
        }
        // Dragging row 1 onto row 4 swaps entries 0 and 3, and the rows between them keep their
        // order.
        gridBatchDataRowMoved(from + 1, to + 1);
    });
    connect(gridBatchData, &QTableWidget::cellPressed, this,
            [this](int row, int col) { gridBatchDataSelectCell(col, row + 1); });
    connect(gridBatchData, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        gridBatchDataSelectCell(col, row + 1);
        gridBatchDataDblClick();
    });
    QHeaderView* columns = gridBatchData->horizontalHeader();
    connect(columns, &QHeaderView::sectionPressed, this, [this](int col) { gridBatchDataSelectCell(col, 0); });
    connect(columns, &QHeaderView::sectionDoubleClicked, this, [this](int col) {
        gridBatchDataSelectCell(col, 0);
        gridBatchDataDblClick();
    });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    // The buttons and options under the grid.
    btnOpen = new QPushButton(QStringLiteral("Открыть"), this);
    btnOpen->setGeometry(30, 474, 85, 25);
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setGeometry(120, 474, 85, 25);
    cbxSavePath = new QCheckBox(QStringLiteral("Сохранять пути"), this);
    cbxSavePath->setGeometry(215, 470, 150, 17);
    cbxSavePath->setChecked(true);
    cbxSavePath->setToolTip(QStringLiteral("В случае не сохранения файл список должен находится в папке с данными"));
    cbxOpenInVantrel = new QCheckBox(QStringLiteral("Открыть список"), this);
    cbxOpenInVantrel->setGeometry(215, 490, 150, 17);
    BitBtn1 = new QPushButton(QStringLiteral("Очистить список"), this);
    BitBtn1->setGeometry(370, 474, 100, 25);
    btnOk = new QPushButton(QStringLiteral("Выход"), this);
    btnOk->setGeometry(474, 474, 70, 25);
    btnOk->setDefault(true);
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });

    dlgOpen = FileDialog(this, "dlgOpen", "Ref List (*.rfl)", false);
    dlgSave = FileDialog(this, "dlgSave", "Ref List (*.rfl)", true);
    dlgOpenRef = FileDialog(this, "dlgOpenRef", "Ref List (*.sor)", false);
}

// Only focus loss is acted on; when any header box loses focus, every title is rewritten from all
// header boxes.
bool TfrmBatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        if (watched == edtProtocolName)
            edtProtocolNameExit();
        else if (std::find(HeaderEdits.begin(), HeaderEdits.end(), watched) != HeaderEdits.end())
            HeaderFieldExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBatch::ApplyModeRule(int mode) {
    // Mode 1 is the protocol report; any other value disables the name.
    lblProtocol->setEnabled(mode == 1);
    edtProtocolName->setEnabled(mode == 1);
}

void TfrmBatch::RefreshView() {
    // 1. Only the header row.
    gridBatchData->clearContents();
    gridBatchData->setRowCount(0);
    // 2. The mode and the protocol name.
    {
        // Blocked so that showing the list's mode does not run cbxReportModeChange and write it
        // back; any mode other than 1 shows as the passport item.
        QSignalBlocker block(cbxReportMode);
        cbxReportMode->setCurrentIndex(List->GetMode() == 1 ? 1 : 0);
    }
    ApplyModeRule(List->GetMode());
    edtProtocolName->setText(TStringToUnicodeString(List->GetProtocol()));
    // 3. and 4. One row per entry; without entries the header fields keep what they show.
    if (List->GetCount() == 0) return;
    gridBatchData->setRowCount(List->GetCount());
    for (int i = 0; i < List->GetCount(); ++i) {
        gridBatchData->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        gridBatchData->setItem(i, 1,
                               new QTableWidgetItem(TStringToUnicodeString(List->GetItem(i)->GetRef()->FileName)));
        // An empty vertical header item, so the drag handle shows no number.
        gridBatchData->setVerticalHeaderItem(i, new QTableWidgetItem(QString()));
    }
    // 5. The header fields the list has titles for.
    for (int k = 0; k < int(HeaderEdits.size()) && k < List->GetTitleCount(); ++k)
        HeaderEdits[size_t(k)]->setText(TStringToUnicodeString(List->GetTitle(k)));
}

void TfrmBatch::cbxReportModeChange() {
    const int mode = cbxReportMode->currentIndex();
    List->SetMode(mode);
    ApplyModeRule(mode);
}

void TfrmBatch::edtProtocolNameExit() { List->SetProtocol(UnicodeStringToTString(edtProtocolName->text())); }

void TfrmBatch::HeaderFieldExit() {
    // The titles become exactly one per header box, so any loaded titles beyond the box count are
    // dropped.
    List->ClearTitles();
    for (QLineEdit* edit : HeaderEdits) List->AddTitle(UnicodeStringToTString(edit->text()));
}

void TfrmBatch::btnOkClick() {
    HeaderFieldExit();
    // Leaving with Enter does not leave the name's edit box: its text is taken here too.
    if (edtProtocolName->isEnabled()) edtProtocolNameExit();
    // The dialog never ends with a rejection: it ends with kResultOpenList or mrOk.
    done(cbxOpenInVantrel->isChecked() ? kResultOpenList : mrOk);
}

// Escape and the close button go through the same exit, so their texts are kept too.
void TfrmBatch::reject() { btnOkClick(); }

std::string TfrmBatch::Choose(QFileDialog* dialog) {
    // An empty name means the user cancelled or chose nothing, and every caller then does nothing.
    if (dialog->exec() != QDialog::Accepted) return std::string();
    const QStringList files = dialog->selectedFiles();
    // The path in the local 8-bit file name encoding.
    return files.isEmpty() ? std::string() : QFile::encodeName(files.first()).toStdString();
}

void TfrmBatch::btnOpenClick() {
    const std::string name = Choose(dlgOpen);
    if (name.empty()) return;
    // The list is replaced even when reading fails, and the view shows what is left; the result is
    // not reported.
    List->LoadFromFile(name);
    RefreshView();
}

void TfrmBatch::btnSaveClick() {
    if (List->GetCount() == 0) return;
    const std::string name = Choose(dlgSave);
    if (name.empty()) return;
    if (!List->SaveToFile(name, cbxSavePath->isChecked() ? 1 : 0))
        Prompter().MessageBox(WriteErrorText(TBatchDataList::ListFileName(name)), DialogTextUtf8(3001), piError, pbOk);
}

void TfrmBatch::SpeedButton2Click() {
    const std::string name = Choose(dlgOpenRef);
    if (name.empty()) return;
    // A file that cannot be read adds nothing, and nothing is said.
    List->AddFile(name, nullptr);
    RefreshView();
}

void TfrmBatch::SpeedButton1Click() {
    if (List->GetCount() == 0) return;
    // currentRow is -1 when no row is current, and Delete ignores that index.
    List->Delete(gridBatchData->currentRow()); // grid row - 1
    RefreshView();
}

void TfrmBatch::BitBtn1Click() {
    // Only Yes clears the list; the titles go too, though the header boxes keep showing them.
    if (Prompter().MessageBox("Удалить все элементы списка?", "?", piQuestion, pbYesNo) != prYes) return;
    List->Clear();
    RefreshView();
}

void TfrmBatch::gridBatchDataRowMoved(int from, int to) {
    // Grid rows count from 1, entries from 0.
    List->Exchange(from - 1, to - 1);
    RefreshView();
}

// The number column and the header row select nothing; pressing row 3 selects entry 2.
void TfrmBatch::gridBatchDataSelectCell(int col, int row) { selected = col == 0 || row == 0 ? -1 : row - 1; }

void TfrmBatch::gridBatchDataDblClick() {
    TBatchData* entry = selected >= 0 ? List->GetItem(selected) : nullptr;
    // Cleared here; the double-click handlers set it again before each call.
    selected = -1;
    if (!entry) return;
    // The dialog always has four fields, so an entry with more fields ends up with four when OK is
    // pressed.
    TfrmAddData dialog(this, TBatchData::kDefaultFieldCount);
    dialog.SetTexts(&entry->GetFields());
    // The entry's fields change only on OK. The grid shows no fields, so no refresh is needed.
    if (dialog.exec() == mrOk) entry->SetFields(&dialog.Result);
}
