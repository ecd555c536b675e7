/*
 * Builds the main window's actions, menus, menu bar and two tool bars from static definition
 * tables, and gives menu titles access keys that do not clash. The constructor makes one TAction
 * for each definition, indexed by name, then creates all the menus before filling them, so an item
 * can name any submenu. It then sets the titles, adds the menus to the bar in kMenuBarOrder, frees
 * clashing access keys, builds the tool bars and hangs the zoom popups on their buttons. Localize
 * replaces the texts from a string table and frees the access keys again, since translated titles
 * can clash anew.
 */
#include "app/MainActionList.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "app/base/StringResource.h"
#include "app/base/Vcl_util.h"
#include "app/MainImages.h"

namespace {

QList<QKeySequence> ShortcutsOf(const char* text) {
    if (!text || !*text) return {};
    // The text is read in portable form, so for example Ctrl+S works on every platform.
    QKeySequence key = QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
    // The main Enter key and the one of the number pad do the same.
    if (key == QKeySequence(Qt::Key_Return)) return {key, QKeySequence(Qt::Key_Enter)};
    if (key == QKeySequence(Qt::CTRL | Qt::Key_Return)) return {key, QKeySequence(Qt::CTRL | Qt::Key_Enter)};
    return {key};
}

// The caption without its mnemonic marks ("&&" stays a literal ampersand).
QString WithoutMnemonic(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // A doubled ampersand gives one literal ampersand, and the second one is consumed
            // here.
            if (i + 1 < caption.size() && caption[i + 1] == u'&') out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

// The character is upper-cased to form the key, so f gives Alt+F, the same key that &f in a
// caption gives.
QKeySequence AltKey(QChar c) { return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(c.toUpper().unicode()))); }

} // namespace

QString CaptionWithFreeMnemonic(const QString& caption, QList<QKeySequence>& taken) {
    const QKeySequence marked = QKeySequence::mnemonic(caption);
    if (marked.isEmpty()) return caption; // a title without a mnemonic gets none
    // The first title to claim a key keeps its own mark.
    if (!taken.contains(marked)) {
        taken.append(marked);
        return caption;
    }
    QString plain = WithoutMnemonic(caption);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar c = plain[i];
        if (!c.isLetterOrNumber() || taken.contains(AltKey(c))) continue;
        taken.append(AltKey(c));
        QString out;
        for (qsizetype j = 0; j < plain.size(); ++j) {
            if (j == i) out += u'&';
            out += plain[j];
            // Ampersands that were literal in the caption are doubled again so they stay literal.
            if (plain[j] == u'&') out += u'&';
        }
        return out;
    }
    // With no free character the title gets no access key, and its ampersands stay literal.
    plain.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return plain;
}

TAction::TAction(const TMainActionDef* def, QObject* parent) : QAction(parent), Tag(def ? def->Tag : 0), Def(def) {
    if (!def) return;
    setObjectName(QString::fromLatin1(def->Name));
    setText(QString::fromUtf8(def->Caption));
    setShortcuts(ShortcutsOf(def->Shortcut));
    setCheckable((def->Flags & afCheckable) != 0);
    SetImage(def->Image);
}

TAction::TAction(int tag, QObject* parent) : QAction(parent), Tag(tag) {}

void TAction::SetImage(TMainImage image) {
    // Setting the same image again does not rebuild the icon.
    if (image == Image) return;
    Image = image;
    setIcon(MainImageIcon(image));
}

TMainActionList::TMainActionList(QMainWindow* owner) : window(owner) {
    for (int i = 0; i < kMainActionCount; ++i) {
        // The window is the parent of each action, and adding the action to the window makes its
        // shortcut work even when no menu or tool bar shows it.
        auto* a = new TAction(&kMainActions[i], window);
        Actions.push_back(a);
        byName[kMainActions[i].Name] = a;
        window->addAction(a);
    }

    // Every menu first (submenus are referred to by name), then their items.
    for (const TMenuDef& m : kMainMenus) {
        auto* menu = new QMenu(window);
        menu->setObjectName(QString::fromLatin1(m.Name));
        Menus[m.Name] = menu;
    }
    for (const TMenuDef& m : kMainMenus) {
        QMenu* menu = Menus[m.Name];
        for (const TMenuItemDef& item : m.Items) {
            if (item.Submenu) {
                menu->addMenu(Menus[item.Submenu]);
            } else if (item.Action) {
                TAction* a = Find(item.Action);
                // Hidden items keep their action and shortcut but get no menu entry.
                if (a && !(a->Def->Flags & afHiddenItem)) menu->addAction(a);
            } else {
                menu->addSeparator();
            }
        }
    }
    for (int i = 0; i < kMainControlTextCount; ++i) {
        auto it = Menus.find(kMainControlTexts[i].Name);
        // Only names that are menus get a title here; the other control texts are applied by
        // Localize.
        if (it != Menus.end()) it->second->setTitle(QString::fromUtf8(kMainControlTexts[i].Caption));
    }
    MenuBar = window->menuBar();
    for (const std::string& name : kMenuBarOrder) {
        QMenu* menu = Menus[name];
        MenuBar->addMenu(menu);
        // A hidden menu is still added to the bar, but its entry there is not shown.
        if (FindMainMenu(name)->Hidden) menu->menuAction()->setVisible(false);
    }
    FreeMenuMnemonics();

    auto makeBar = [this](const char* name, const std::vector<TToolButtonDef>& buttons) {
        auto* bar = new QToolBar(window);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setIconSize(QSize(24, 24));
        // The bar's toggle action is hidden, so the bar cannot be switched off from the window's
        // context menu.
        bar->toggleViewAction()->setVisible(false);
        for (const TToolButtonDef& b : buttons) {
            if (!b.Action) {
                bar->addSeparator();
                continue;
            }
            TAction* a = Find(b.Action);
            if (!a || (a->Def->Flags & afHiddenItem)) continue;
            bar->addAction(a);
            // The button Qt made for the action is named and recorded, so the popups below can
            // find it by name.
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a))) {
                button->setObjectName(QString::fromLatin1(b.Name));
                ToolButtons[b.Name] = button;
            }
        }
        window->addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    ToolBarSmall = makeBar("ToolBarSmall", kToolBarSmall);
    ToolBar = makeBar("ToolBar", kToolBarFull);
    // The zoom step popups hang on the zoom-in buttons of their direction.
    const std::pair<const char*, const char*> popups[] = {{"tbtnZoomXIn", "pmnZoomXSelect"},
                                                          {"tbtnZoomYIn", "pmnZoomYSelect"}};
    for (const auto& [button, popup] : popups) {
        auto it = ToolButtons.find(button);
        // A button missing because its action is hidden gets no popup.
        if (it == ToolButtons.end()) continue;
        it->second->setMenu(Menus[popup]);
        // With this mode, clicking the button runs its zoom action, and its arrow opens the step
        // popup.
        it->second->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void TMainActionList::FreeMenuMnemonics() {
    QList<QKeySequence> taken;
    // The actions' shortcuts count as taken first, so a menu title never gets a key that an action
    // already uses.
    for (TAction* a : Actions) taken.append(a->shortcuts());
    for (const std::string& name : kMenuBarOrder) {
        QMenu* menu = Menus[name];
        // Titles are handled in menu-bar order, so an earlier menu keeps a contested key and a
        // later one moves to a free one.
        const QString title = CaptionWithFreeMnemonic(menu->title(), taken);
        if (title != menu->title()) menu->setTitle(title);
    }
}

TAction* TMainActionList::Find(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

void TMainActionList::Localize(TStringResource* table) {
    if (!table) return;
    for (int i = 0; i < kMainControlTextCount; ++i) {
        const TMainControlText& t = kMainControlTexts[i];
        auto it = Menus.find(t.Name);
        // A name is looked up among the menus first, and otherwise among the window's children by
        // object name, such as the tool bars and their buttons.
        QObject* control = it != Menus.end() ? static_cast<QObject*>(it->second)
                                             : window->findChild<QObject*>(QString::fromLatin1(t.Name));
        if (control) LocalizeComponent(control, table, t.CaptionId);
    }
    for (TAction* a : Actions)
        if (a->Def->CaptionId) LocalizeComponent(a, table, a->Def->CaptionId);
    const TString font = table->GetFontName(), charset = table->GetCharset();
    for (TAction* a : Actions) {
        // A hint from the table comes first; otherwise a fixed hint is shown in the table's font
        // and character set.
        if (a->Def->HintId)
            LocalizeHint(a, table, a->Def->HintId);
        else if (a->Def->FixedHint)
            LocalizeHintText(a, font.c_str(), charset.c_str(), a->Def->FixedHint);
    }
    FreeMenuMnemonics();
}
