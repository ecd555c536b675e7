/*
 * Lays out the about box with fixed geometry and localizes it, then fills it from the program's
 * version record. The web and mail labels get this dialog as their event filter. A left-button
 * release on one of them runs WebSiteClick or EmailClick, and both go through the replaceable
 * OpenUrl. Escape and closing the window end the box with mrOk, like the OK button.
 */
#include "app/dialogs/sd_About.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "app/base/FormLocalize.h"
#include "app/base/ModalResult.h"
#include "platform/ProjectRCVersion.h"

namespace {

// Creates a child label with an object name and a fixed geometry; the dialog owns it through the
// parent.
QLabel* NewLabel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

void SetBold(QLabel* label, int pixelSize = 0) {
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0) font.setPixelSize(pixelSize);
    label->setFont(font);
}

void SetColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A link label: blue, the hand-point cursor, the text of the record (shown as plain text).
void ShowLink(QLabel* label, const char* text) {
    label->setText(QString::fromLatin1(text)); // the record's code page 1252 texts
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* owner, const std::string& moduleFile) : QDialog(owner) {
    // The default opener is set first so that clicks work at once; a test may overwrite it after
    // construction.
    OpenUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    setObjectName("frmAbout");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(307, 315);

    ProgramIcon = NewLabel(this, "ProgramIcon", QRect(16, 16, 32, 32));
    ProductName = NewLabel(this, "ProductName", QRect(56, 16, 235, 32));
    ProductName->setAlignment(Qt::AlignCenter);
    SetBold(ProductName, 24);
    SetColor(ProductName, QColor(0, 0, 128));
    Version = NewLabel(this, "Version", QRect(16, 60, 275, 18));
    Version->setAlignment(Qt::AlignCenter);
    SetBold(Version);
    Copyright = NewLabel(this, "Copyright", QRect(16, 90, 275, 48));
    Copyright->setWordWrap(true);
    SetBold(Copyright);
    WebSite = NewLabel(this, "WebSite", QRect(16, 148, 275, 18));
    Email = NewLabel(this, "Email", QRect(16, 172, 275, 18));
    // Plain text stops a link text from being read as markup; the filter routes the labels' clicks
    // to this dialog.
    for (QLabel* link : {WebSite, Email}) {
        SetColor(link, QColor(0, 0, 255));
        link->setTextFormat(Qt::PlainText);
        link->installEventFilter(this);
    }
    Comments = NewLabel(this, "Comments", QRect(16, 200, 275, 68));
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setGeometry(112, 280, 83, 25);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });

    // 1. Texts.
    LocalizeById(this, 23001);
    LocalizeById(Version, 23002);
    LocalizeById(btnOk, 1000);
    // 2. The application's icon.
    ProgramIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    // 3 to 8. The version record of the program.
    const TProjectRCVersion record = moduleFile.empty() ? TProjectRCVersion() : TProjectRCVersion(moduleFile);
    const char* text = nullptr;
    int major = 0, minor = 0;
    if (record.GetFileVersion(&text) && std::sscanf(text, "%d.%d", &major, &minor) == 2)
        Version->setText(QStringLiteral("%1 %2.%3").arg(Version->text()).arg(major).arg(minor));
    // The product name is fixed here and not read from the record.
    ProductName->setText(QStringLiteral("Qirel"));
    if (record.GetLegalCopyright(&text)) Copyright->setText(QString::fromLatin1(text));
    // A link the record leaves empty is hidden like a missing one: there is nothing to open.
    if (record.GetWebSite(&text) && *text)
        ShowLink(WebSite, text);
    else
        WebSite->hide();
    if (record.GetEMail(&text) && *text)
        ShowLink(Email, text);
    else
        Email->hide();
    if (record.GetComments(&text)) Comments->setText(QString::fromLatin1(text));
}

// Escape and the window's close button end the box like OK.
void TfrmAbout::reject() { done(mrOk); }

void TfrmAbout::WebSiteClick() {
    if (OpenUrl) OpenUrl(WebSite->text());
}

void TfrmAbout::EmailClick() {
    if (OpenUrl) OpenUrl(QStringLiteral("mailto:") + Email->text());
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Only a left-button release opens a link; other events go on to QDialog. Returning true keeps
    // the label from handling the click itself.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == WebSite) {
            WebSiteClick();
            return true;
        }
        if (watched == Email) {
            EmailClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
