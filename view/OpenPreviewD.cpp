/*
 * Builds a non-native Qt open dialog with a side panel holding a paint box, a description label
 * and a corner button inside the label. Selection changes run DoSelectionChange, which decides
 * IsValidFile, clears the description, calls the owner and repaints the box. The owner's paint and
 * click handlers run only while IsValidFile is set. showEvent resets this state each time the
 * dialog appears.
 */
#include "view/OpenPreviewD.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/base/Vcl_util.h"
#include "model/RegularFile.h"
#include "view/CompleterGuard.h"
#include "view/PaintBoxWidget.h"

namespace {

constexpr int kPanelWidth = 169;
constexpr int kButtonSize = 23;

} // namespace

TOpenPreviewDialog::TOpenPreviewDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName("OpenPreviewDialog");
    // The desktop's own dialog cannot carry the preview.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Only an existing file can be accepted.
    setFileMode(QFileDialog::ExistingFile);

    FPanel = new QFrame(this);
    FPanel->setObjectName("FPanel");
    FPanel->setFrameShape(QFrame::NoFrame);
    FPanel->setFixedWidth(kPanelWidth);
    auto* panelLayout = new QVBoxLayout(FPanel);
    panelLayout->setContentsMargins(6, 1, 6, 6);
    panelLayout->setSpacing(6);

    // A fixed 157 by 100 sunken frame around the thumbnail box.
    FPaintBoxPanel = new QFrame(FPanel);
    FPaintBoxPanel->setObjectName("FPaintBoxPanel");
    FPaintBoxPanel->setFrameShape(QFrame::Panel);
    FPaintBoxPanel->setFrameShadow(QFrame::Sunken);
    FPaintBoxPanel->setLineWidth(1);
    FPaintBoxPanel->setFixedSize(157, 100);
    auto* boxLayout = new QVBoxLayout(FPaintBoxPanel);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    // The widget takes ownership of the control; paintBox is a borrowed pointer into it.
    auto control = std::make_unique<TPaintControl>();
    control->Color = clWindow;
    // Painting goes through DoPaintBoxPaint, so the owner is called only for a valid file.
    control->OnPaint = [this](TPaintControl*) { DoPaintBoxPaint(); };
    paintBox = control.get();
    FPaintBox = new TPaintBoxWidget(std::move(control), FPaintBoxPanel);
    FPaintBox->setObjectName("FPaintBox");
    boxLayout->addWidget(FPaintBox);
    panelLayout->addWidget(FPaintBoxPanel);

    FStaticText = new QLabel(FPanel);
    FStaticText->setObjectName("FStaticText");
    FStaticText->setFrameShape(QFrame::Panel);
    FStaticText->setFrameShadow(QFrame::Sunken);
    FStaticText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FStaticText->setWordWrap(true);
    FStaticText->setAutoFillBackground(true);
    FStaticText->setBackgroundRole(QPalette::Button);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    FStaticText->setFont(font);
    FStaticText->setMinimumHeight(kButtonSize + 4);
    // The dialog watches the label's resizes to keep the button in its corner.
    FStaticText->installEventFilter(this);
    // Stretch factor 1: the label takes the height left under the box.
    panelLayout->addWidget(FStaticText, 1);

    // A child of the label, so it is placed in the label's coordinates by PlaceButton.
    FButton = new QToolButton(FStaticText);
    FButton->setObjectName("FButton");
    FButton->setAutoRaise(true);
    FButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    // Disabled until a selection proves valid.
    FButton->setEnabled(false);
    connect(FButton, &QToolButton::clicked, this, [this] { DoButtonClick(); });

    // To the right of the dialog's own controls, over their whole height.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(FPanel, 0, grid->columnCount(), grid->rowCount(), 1);

    // currentChanged reports each highlighted entry, folders included; DoSelectionChange sorts
    // them out.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { DoSelectionChange(path); });
    new TCompleterGuard(this);
}

TOpenPreviewDialog::~TOpenPreviewDialog() = default;

bool TOpenPreviewDialog::Execute() {
    // The preview panel is hidden for old-style runs.
    FPanel->setVisible(!OldStyleDialog);
    return exec() == QDialog::Accepted;
}

void TOpenPreviewDialog::DoSelectionChange(const QString& path) {
    // Kept in the file system's byte encoding, as IsRegularFile receives it.
    currentFile = QFile::encodeName(path).toStdString();
    // With OldStyleDialog every selection is invalid, so the owner never paints or gets clicks.
    IsValidFile = !OldStyleDialog && IsRegularFile(currentFile);
    // Cleared before the owner runs, so a description the owner sets survives.
    SetFileDescription(TString(""));
    if (OnSelectionChange) OnSelectionChange(this);
    paintBox->Invalidate();
    // Read after OnSelectionChange, which may have cleared IsValidFile.
    FButton->setEnabled(IsValidFile);
}

void TOpenPreviewDialog::showEvent(QShowEvent* event) {
    // Each showing starts with an empty preview.
    IsValidFile = false;
    currentFile.clear();
    SetFileDescription(TString(""));
    FButton->setEnabled(false);
    // Placed here too, since the label may already have its size when shown.
    PlaceButton();
    QFileDialog::showEvent(event);
}

bool TOpenPreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base filter.
    if (watched == FStaticText && event->type() == QEvent::Resize) PlaceButton();
    return QFileDialog::eventFilter(watched, event);
}

void TOpenPreviewDialog::PlaceButton() {
    const QRect r = FStaticText->contentsRect();
    // contentsRect's right() and bottom() are inclusive. Example: contents 0..149 wide gives x =
    // 150 - 23 = 127, covering pixels 127..149.
    FButton->setGeometry(r.right() + 1 - kButtonSize, r.bottom() + 1 - kButtonSize, kButtonSize, kButtonSize);
}

void TOpenPreviewDialog::DoPaintBoxPaint() {
    if (IsValidFile && OnPaintBoxPaint) OnPaintBoxPaint(this);
}

void TOpenPreviewDialog::DoButtonClick() {
    if (IsValidFile && OnButtonClick) OnButtonClick(this);
}

TString TOpenPreviewDialog::GetFileDescription() const { return description; }

void TOpenPreviewDialog::SetFileDescription(const TString& text) {
    description = text;
    FStaticText->setText(TStringToUnicodeString(text));
}

QIcon TOpenPreviewDialog::GetButtonGlyph() const { return FButton->icon(); }
void TOpenPreviewDialog::SetButtonGlyph(const QIcon& glyph) { FButton->setIcon(glyph); }
// isHidden reflects only an explicit hide, so this answers true before the dialog is shown.
bool TOpenPreviewDialog::GetButtonVisible() const { return !FButton->isHidden(); }
void TOpenPreviewDialog::SetButtonVisible(bool visible) { FButton->setVisible(visible); }
