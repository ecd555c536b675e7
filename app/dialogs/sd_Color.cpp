/*
 * Lets the user change the colours of the trace view elements. The list holds the eleven element
 * names (texts 25004 to 25014), each item keeping its colour in Qt::UserRole, and
 * TColorItemDelegate paints the swatch. Colors is the model. FormShow copies it into the items,
 * Change edits one item and Colors together, Reset restores the defaults, and Ok writes Colors to
 * iniPath. Each showEvent runs FormShow, so colours the owner puts into Colors before showing the
 * dialog appear in the list.
 */
#include "app/dialogs/sd_Color.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/SettingsReport.h"
#include "view/ImageCanvas.h"

namespace {

constexpr int kItemHeight = 16;

QColor ColorOf(int32_t c) { return QColor::fromRgb(TImageCanvas::ToQRgb(TColor(c))); }

} // namespace

void TColorItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    // Right and bottom edges exclusive, as the swatch is given.
    painter->fillRect(QRect(QPoint(r.left() + 2, r.top() + 1), QPoint(r.left() + 13, r.bottom() - 1)),
                      ColorOf(index.data(Qt::UserRole).toInt()));
    painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    painter->drawText(QRect(r.left() + 16, r.top(), r.width() - 16, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize TColorItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Every row is 16 pixels high; the width adds 16 for the swatch column.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 16, kItemHeight);
}

TfrmSetupColors::TfrmSetupColors(QWidget* owner, const std::string& ini) : QDialog(owner), iniPath(ini) {
    setObjectName("frmSetupColors");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Colors gets its defaults before LoadColors reads iniPath into it.
    Colors.SetDefaults();
    Modified = false;

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    lblElements = new QLabel(this);
    lblElements->setObjectName("lblElements");
    lblElements->setFrameShape(QFrame::Panel);
    lblElements->setAlignment(Qt::AlignCenter);
    lbxColors = new QListWidget(this);
    lbxColors->setObjectName("lbxColors");
    lbxColors->setItemDelegate(new TColorItemDelegate(lbxColors));
    lbxColors->setUniformItemSizes(true);
    // The filter catches the space key in the list to run Change.
    lbxColors->installEventFilter(this);
    left->addWidget(lblElements);
    left->addWidget(lbxColors, 1);
    outer->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    for (auto [button, name] : {std::pair{&btnChange, "btnChange"}, std::pair{&btnOk, "btnOk"},
                                std::pair{&btnCancel, "btnCancel"}, std::pair{&btnReset, "btnReset"}}) {
        *button = new QPushButton(this);
        (*button)->setObjectName(name);
        buttons->addWidget(*button);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);
    btnOk->setDefault(true);

    LocalizeById(this, 25001);
    LocalizeById(lblElements, 25002);
    LocalizeById(btnChange, 25003);
    LocalizeById(btnReset, 1002);
    LocalizeById(btnCancel, 1001);
    LocalizeById(btnOk, 1000);
    for (int id = 25004; id <= 25014; ++id) lbxColors->addItem(QString::fromStdString(DialogTextUtf8(id)));

    LoadColors(Colors, iniPath.c_str());
    // Row 0 is made current so Change has an element before the user picks one.
    lbxColors->setCurrentRow(0);

    connect(btnChange, &QPushButton::clicked, this, [this] { Change(); });
    connect(lbxColors, &QListWidget::itemDoubleClicked, this, [this] { Change(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Ok writes the file before done, so the colours are saved by the time exec returns mrOk.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Ok();
        done(mrOk);
    });
}

void TfrmSetupColors::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

bool TfrmSetupColors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbxColors && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        Change();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSetupColors::FormShow() {
    // Bounded by both the item count and TRefColors::kCount, so neither side is indexed past its
    // end.
    for (int i = 0; i < lbxColors->count() && i < TRefColors::kCount; ++i)
        lbxColors->item(i)->setData(Qt::UserRole, Colors.Get(i));
    lbxColors->viewport()->update();
}

void TfrmSetupColors::Change() {
    const int index = lbxColors->currentRow();
    // currentRow is -1 with no selection, and then nothing happens.
    if (index < 0 || index >= TRefColors::kCount) return;
    int32_t color = lbxColors->item(index)->data(Qt::UserRole).toInt();
    // If the colour dialog is cancelled, neither Modified nor Colors change.
    if (!Prompter().ChooseColor(&color)) return;
    Modified = true;
    Colors.Set(index, color);
    lbxColors->item(index)->setData(Qt::UserRole, color);
    lbxColors->viewport()->update();
}

void TfrmSetupColors::Reset() {
    // Reset neither sets Modified nor writes anything; only Ok saves.
    Colors.SetDefaults();
    FormShow();
}

// The result of SaveColors goes to ReportSettingsSave with the path.
void TfrmSetupColors::Ok() { ReportSettingsSave(SaveColors(Colors, iniPath.c_str()), iniPath); }
