/*
 * Builds a dialog whose rows come from the setup that ReadSetup loads: each visible row becomes a
 * right-aligned label plus a free edit or a drop-down inside a scroll box. Any edit, choice or
 * folder pick copies the controls back into Rows and calls Compose, then shows ComposedName in the
 * read-only field. Execute snapshots Rows, BaseDir and ComposedName and restores them on any
 * result other than OK. LoadSetup must run before Execute to create the row controls.
 */
#include "app/dialogs/sd_Save.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"

namespace {

constexpr int kClientWidth = 372;
constexpr int kBottomHeight = 68;
constexpr int kLoadHeight = 300; // the form's height before it shrinks to its rows
constexpr int kMinHeight = 110;
constexpr int kRowStep = 25;

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

// The scroll area does not resize the rows panel, so LoadSetup gives it the height of its rows.
// ChooseFolder defaults to the folder picker and can be replaced; it returns false on cancel and
// leaves folder untouched.
TfrmSaveAsEx::TfrmSaveAsEx(QWidget* owner) : QDialog(owner) {
    setObjectName("frmSaveAsEx");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setWidgetResizable(false);
    rowsPanel = new QWidget;
    rowsPanel->resize(kClientWidth - 4, 4);
    ScrollBox->setWidget(rowsPanel);
    layout->addWidget(ScrollBox, 1);

    panBottom = new QWidget(this);
    panBottom->setObjectName("panBottom");
    panBottom->setFixedHeight(kBottomHeight);
    layout->addWidget(panBottom);

    EditFileName = new QLineEdit(panBottom);
    EditFileName->setObjectName("EditFileName");
    EditFileName->setReadOnly(true);
    EditFileName->setGeometry(4, 4, 331, 21);

    btnBrowseForFolder = new QToolButton(panBottom);
    btnBrowseForFolder->setObjectName("btnBrowseForFolder");
    btnBrowseForFolder->setText("...");
    btnBrowseForFolder->setGeometry(343, 3, 23, 22);

    btnOk = new QPushButton(panBottom);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(212, 36, 75, 25);
    btnOk->setDefault(true);
    LocalizeById(btnOk, 1000);

    btnCancel = new QPushButton(panBottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(292, 36, 75, 25);
    LocalizeById(btnCancel, 1001);

    connect(btnBrowseForFolder, &QToolButton::clicked, this, [this] { BrowseForFolder(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    ChooseFolder = [](QWidget* parent, const QString& title, QString& folder) {
        QString chosen = QFileDialog::getExistingDirectory(parent, title, folder, QFileDialog::ShowDirsOnly);
        if (chosen.isEmpty()) return false;
        folder = chosen;
        return true;
    };

    setFixedSize(kClientWidth, 273);
}

TfrmSaveAsEx::~TfrmSaveAsEx() = default;

// Hidden rows hold null entries, and deleting null does nothing, so both vectors can be emptied
// without checks.
void TfrmSaveAsEx::ClearControls() {
    for (QLabel* label : RowLabels) delete label;
    for (QWidget* control : RowControls) delete control;
    RowLabels.clear();
    RowControls.clear();
}

void TfrmSaveAsEx::LoadSetup() {
    ClearControls();
    ReadSetup();
    setWindowTitle(FromUtf8(Caption));

    int y = 4;
    for (const TSaveAsExRow& row : Rows) {
        // The null placeholders keep RowControls indexed like Rows, which RowsToControls and
        // ControlsToRows rely on.
        if (!row.Visible) {
            RowLabels.push_back(nullptr);
            RowControls.push_back(nullptr);
            continue;
        }
        auto* label = new QLabel(FromUtf8(row.Description), rowsPanel);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(5, y + 4, 235, 13);
        label->show();
        RowLabels.push_back(label);
        // Rows with no items get a free-text edit and the others a drop-down of their texts; both
        // recompose the name when the user finishes with them.
        if (row.Items < 1) {
            auto* edit = new QLineEdit(rowsPanel);
            edit->setGeometry(245, y, 120, 22);
            connect(edit, &QLineEdit::editingFinished, this, [this] { ComposeName(); });
            edit->show();
            RowControls.push_back(edit);
        } else {
            auto* list = new QComboBox(rowsPanel);
            list->setGeometry(245, y, 120, 22);
            list->setMaxVisibleItems(3);
            for (const std::string& text : row.Texts) list->addItem(FromUtf8(text));
            connect(list, &QComboBox::activated, this, [this] { ComposeName(); });
            list->show();
            RowControls.push_back(list);
        }
        y += kRowStep;
    }
    rowsPanel->resize(kClientWidth - 4, y);
    RowsToControls();

    // The form shrinks to its rows when they need less room than the scroll box has.
    int height = kLoadHeight;
    const int scrollHeight = kLoadHeight - kBottomHeight;
    if (y < scrollHeight + 3) height -= scrollHeight + 3 - y;
    setFixedSize(kClientWidth, std::max(height, kMinHeight));
    ComposeName();
}

void TfrmSaveAsEx::RowsToControls() {
    // Stops at the shorter vector. The null controls of hidden rows fail both casts, so those rows
    // keep their values.
    for (size_t i = 0; i < Rows.size() && i < RowControls.size(); ++i) {
        QWidget* control = RowControls[i];
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(FromUtf8(Rows[i].Text));
        else if (auto* list = qobject_cast<QComboBox*>(control))
            list->setCurrentIndex(Rows[i].Selected);
    }
}

void TfrmSaveAsEx::ControlsToRows() {
    for (size_t i = 0; i < Rows.size() && i < RowControls.size(); ++i) {
        QWidget* control = RowControls[i];
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            Rows[i].Text = edit->text().toStdString();
        else if (auto* list = qobject_cast<QComboBox*>(control))
            Rows[i].Selected = list->currentIndex();
    }
}

void TfrmSaveAsEx::ComposeName() {
    // Reads the controls back first so the composed name follows the latest edits.
    ControlsToRows();
    Compose();
    EditFileName->setText(QFile::decodeName(ComposedName.c_str()));
}

void TfrmSaveAsEx::BrowseForFolder() {
    QString folder = QFile::decodeName(BaseDir.c_str());
    // If the picker is cancelled, BaseDir stays; the name is recomposed either way. The folder
    // goes through the file-name encoding, while the setup texts are read as UTF-8.
    if (ChooseFolder && ChooseFolder(this, FromUtf8(BffTitle), folder))
        BaseDir = QFile::encodeName(folder).toStdString();
    ComposeName();
}

int TfrmSaveAsEx::Execute() {
    // Cancel, Escape and the close button all end with a non-OK result. The snapshot lets them
    // undo every edit, and the controls are reset so the next Execute starts from the kept values.
    const std::vector<TSaveAsExRow> rows = Rows;
    const std::string baseDir = BaseDir;
    const std::string composed = ComposedName;
    int result = exec();
    if (result != mrOk) {
        Rows = rows;
        BaseDir = baseDir;
        ComposedName = composed;
        RowsToControls();
        EditFileName->setText(QFile::decodeName(ComposedName.c_str()));
        return mrCancel;
    }
    return mrOk;
}

void TfrmSaveAsEx::accept() {
    // A field still being typed into counts as left.
    ComposeName();
    done(mrOk);
}

// Escape and closing the window both go through reject, so they also end with mrCancel.
void TfrmSaveAsEx::reject() { done(mrCancel); }
