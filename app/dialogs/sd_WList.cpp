/*
 * The window list widgets: a shared frame holding a list box whose delegate shortens each path to
 * the width of its line, and the window list dialog built on that frame. Keys reach the list box's
 * event filter, which turns Enter into Confirm and Escape into reject. TfrmWndList maps the chosen
 * row back to a window through its core, whose lines are sorted in the same way as the rows shown.
 */
#include "app/dialogs/sd_WList.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"

namespace {
constexpr int kLineHeight = 18;
}

QSize TWindowLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Every line is 18 pixels high whatever the font asks for; with uniform item sizes the list
    // only has to measure one of them.
    size.setHeight(kLineHeight);
    return size;
}

void TWindowLineDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const QWidget* widget = option->widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The width available is the item's text rectangle less 4 pixels.
    const int width = style->subElementRect(QStyle::SE_ItemViewItemText, option, widget).width() - 4;
    const QFontMetrics metrics(option->font);
    // The text goes to MinimizeName as file-name bytes, and each form it tries is decoded again
    // and measured in the item's font.
    const std::string path = QFile::encodeName(option->text).toStdString();
    const std::string shown = MinimizeName(path, width, [&metrics](const std::string& s) {
        return metrics.horizontalAdvance(QFile::decodeName(s.c_str()));
    });
    option->text = QFile::decodeName(shown.c_str());
    // The text has already been shortened, so Qt must not elide it a second time.
    option->textElideMode = Qt::ElideNone;
}

namespace {

// The list box of both window lists: 430 x 162, bold, lines of 18 pixels, no frame.
QListWidget* CreateWindowListBox(QWidget* parent, const std::vector<TWindowLine>& lines, bool checkable) {
    auto* list = new QListWidget(parent);
    list->setObjectName("lbxWindows");
    list->setFixedSize(430, 162);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new TWindowLineDelegate(list));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(13);
    font.setBold(true);
    list->setFont(font);
    for (const TWindowLine& line : lines) {
        auto* item = new QListWidgetItem(QFile::decodeName(line.Text.c_str()), list);
        // Checkable lines start unticked; the paste dialog sets their ticks afterwards.
        if (checkable) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    return list;
}

} // namespace

TWindowListDialog::TWindowListDialog(QWidget* owner, int captionId, const std::vector<TWindowLine>& lines,
                                     bool checkable)
    : QDialog(owner), checkable(checkable) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    LocalizeById(this, captionId);

    auto* layout = new QVBoxLayout(this);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(2, 2, 2, 2);
    lbxWindows = CreateWindowListBox(Panel1, lines, checkable);
    inner->addWidget(lbxWindows);
    layout->addWidget(Panel1);
    // The filter sees the list box's keys before the list box handles them.
    lbxWindows->installEventFilter(this);
}

int TWindowListDialog::SelectedLine() const {
    const QList<QListWidgetItem*> selected = lbxWindows->selectedItems();
    // The list allows a single selection, so at most one item is selected.
    return selected.isEmpty() ? -1 : lbxWindows->row(selected.first());
}

void TWindowListDialog::Confirm() { done(ConfirmSelection(SelectedLine())); }

void TWindowListDialog::reject() { done(mrCancel); }

bool TWindowListDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbxWindows && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Return:
        // Returning true keeps the key from reaching the list box.
        case Qt::Key_Enter: Confirm(); return true;
        case Qt::Key_Escape: reject(); return true;
        case Qt::Key_Space:
            // Space ticks a line of the paste list and does nothing in the window list.
            if (!checkable) return true;
            break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfrmWndList::TfrmWndList(QWidget* owner, std::vector<TWindowLine> windows)
    : TWindowListDialog(owner, 5804, SortedWindowLines(windows), false), Core(std::move(windows)) {
    setObjectName("frmWndList");
    // A double click answers as Enter does.
    connect(lbxWindows, &QListWidget::itemDoubleClicked, this, [this] { Confirm(); });
}

// Gives -1 when no line is selected.
int TfrmWndList::SelectedWindow() const { return Core.WindowOf(SelectedLine()); }
