/*
 * Tests that LocalizeComponentText sets each kind of control's caption through the property that
 * kind uses, and applies the given font only to some kinds. Text entry controls keep their text
 * and get no font of their own. The tests also cover the hint and string-table helpers, which take
 * their texts by number from a TStringResource.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include "app/base/Vcl_util.h"

TEST(Vcl_util, CaptionsAndFontsByKindOfControl) {
    QDialog form;
    auto* button = new QPushButton(&form);
    auto* check = new QCheckBox(&form);
    auto* radio = new QRadioButton(&form);
    auto* speed = new QToolButton(&form);
    auto* label = new QLabel(&form);
    auto* group = new QGroupBox(&form);
    auto* panel = new QFrame(&form);
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    tabs->addTab(page, "old");
    auto* edit = new QLineEdit("keep", &form);
    auto* combo = new QComboBox(&form);
    auto* list = new QListWidget(&form);
    QAction action("old", &form);
    QMenu menu("old", &form);

    const char* font = "Liberation Serif";
    // Each kind keeps its caption in a different place: the window title, text(), title() or the
    // tab text for a tab's page.
    LocalizeComponentText(&form, font, "1251", "Colors setup");
    LocalizeComponentText(button, font, "1251", "&OK");
    LocalizeComponentText(check, font, "1251", "Show grid");
    LocalizeComponentText(radio, font, "1251", "center");
    LocalizeComponentText(speed, font, "1251", "S");
    LocalizeComponentText(label, font, "1251", "Distance unit:");
    LocalizeComponentText(group, font, "1251", "Elements");
    LocalizeComponentText(panel, font, "1251", "panel");
    LocalizeComponentText(page, font, "1251", "General");
    LocalizeComponentText(edit, font, "1251", "changed");
    LocalizeComponentText(combo, font, "1251", "changed");
    LocalizeComponentText(list, font, "1251", "changed");
    LocalizeComponentText(&action, font, "1251", "&Open...");
    LocalizeComponentText(&menu, font, "1251", "&File");
    // A null control is passed to check that the call is ignored.
    LocalizeComponentText(nullptr, font, "1251", "x");

    EXPECT_EQ(form.windowTitle(), "Colors setup");
    EXPECT_EQ(button->text(), "&OK");
    EXPECT_EQ(check->text(), "Show grid");
    EXPECT_EQ(radio->text(), "center");
    EXPECT_EQ(speed->text(), "S");
    EXPECT_EQ(label->text(), "Distance unit:");
    EXPECT_EQ(group->title(), "Elements");
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(action.text(), "&Open...");
    EXPECT_EQ(menu.title(), "&File");
    // Only these kinds get the font set directly; tabs, radio and check boxes are not checked for
    // it.
    for (QWidget* w : {static_cast<QWidget*>(button), static_cast<QWidget*>(label), static_cast<QWidget*>(group),
                       static_cast<QWidget*>(panel), page})
        EXPECT_EQ(w->font().family(), font) << w->metaObject()->className();
    // The other kinds get no font of their own (they follow the form's, as controls do).
    EXPECT_EQ(edit->text(), "keep");
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(combo), static_cast<QWidget*>(list)})
        EXPECT_FALSE(w->testAttribute(Qt::WA_SetFont)) << w->metaObject()->className();

    // An empty font name (no language loaded yet) leaves the font.
    QPushButton other;
    // With an empty font name the text is still set, but no font is forced on the control.
    LocalizeComponentText(&other, "", "", "x");
    EXPECT_EQ(other.text(), "x");
    EXPECT_FALSE(other.testAttribute(Qt::WA_SetFont));
}

TEST(Vcl_util, HintsAndTablesTexts) {
    TStringResource table;
    // Loading with an empty name from a folder that does not exist leaves the table's own texts,
    // such as 5101 and 1000 used below.
    LoadLanguage(table, "", "/nowhere/", nullptr);
    table.Set(25001, "\xD6\xE2\xE5\xF2\xE0"); // code page 1251

    QDialog form;
    QAction action("x", &form);
    auto* button = new QPushButton(&form);
    auto* speed = new QToolButton(&form);
    speed->setText("keep");
    auto* edit = new QLineEdit(&form);
    // An action's hint goes to both its tool tip and its status tip, and its text is left
    // unchanged.
    LocalizeHint(&action, &table, 5101);
    LocalizeHint(button, &table, 1000);
    // A tool button keeps its text, and a line edit gets no hint for this number.
    LocalizeHint(speed, &table, 1000);
    LocalizeHint(edit, &table, 1000);
    LocalizeComponent(&form, &table, 25001);
    // A null table leaves the title set by the call before it.
    LocalizeComponent(&form, nullptr, 1000);

    EXPECT_EQ(action.toolTip(), "Open Existing Trace");
    EXPECT_EQ(action.statusTip(), "Open Existing Trace");
    EXPECT_EQ(action.text(), "x");
    EXPECT_EQ(button->text(), "&OK");
    EXPECT_EQ(speed->text(), "keep");
    EXPECT_EQ(edit->toolTip(), "");
    // The table stores code page 1251 bytes, and the title is converted from them to Unicode.
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("\u0426\u0432\u0435\u0442\u0430"));
    EXPECT_EQ(TStringToUnicodeString("\xB9"), QString::fromUtf8("\u2116"));
}
