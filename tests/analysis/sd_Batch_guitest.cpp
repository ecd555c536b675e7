// The batch list dialog and the fibre data dialog (offscreen), every box and file dialog
// answered by the test: the header fields and their titles, the mode and the protocol name, the
// rows of the list with dragging, deleting, adding and the fibre data of an entry, opening,
// saving and clearing the list, and the result the dialog ends with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <cerrno>
#include <string>
#include <vector>

#include "analysis/batch/FieldLayout.h"
#include "analysis/batch/Refbatch.h"
#include "analysis/batch/sd_AddData.h"
#include "analysis/batch/sd_Batch.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "app/base/Ref.h"
#include "host/SaveFault.h"
#include "model/SorData.h"
#include "model/SorSave.h"
#include "support/SorFixtures.h"
#include "support/TestData.h"
#include "tests/app/ModalAnswer.h"

namespace {

// Answers every box with the next answer (No when none is left) and keeps "caption|text".
class TBoxes : public TPrompter {
public:
    TBoxes() { SetPrompter(this); }
    ~TBoxes() override { SetPrompter(nullptr); }
    int MessageBox(const std::string& text, const std::string& caption, TPromptIcon, TPromptButtons b) override {
        Seen.push_back(caption + "|" + text);
        if (!Answers.empty()) {
            const int a = Answers.front();
            Answers.erase(Answers.begin());
            return a;
        }
        return b == pbOk ? prOk : prNo;
    }
    std::vector<int> Answers;
    std::vector<std::string> Seen;
};

// A list entry of a trace named path (not read from a file) with the fields.
TBatchData* Entry(const std::string& path, std::vector<std::string> fields) {
    TRef ref(path.c_str());
    sorfix::MakeTrace(*ref.SorData, 500, false);
    auto* entry = new TBatchData;
    entry->SetRef(&ref, 0);
    std::vector<TString> texts;
    for (const std::string& f : fields) texts.emplace_back(f.c_str());
    entry->SetFields(&texts);
    return entry;
}

// The dialog's file dialog goes to the file's folder, takes its name and accepts.
void ChooseFile(const std::string& file) {
    AnswerModal<QFileDialog>([file](QFileDialog* d) {
        d->setDirectory(QString::fromStdString(file.substr(0, file.rfind('/'))));
        d->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(file.substr(file.rfind('/') + 1)));
        static_cast<QDialog*>(d)->accept();
    });
}

void LeaveField(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w, &out);
}

std::vector<std::string> GridPaths(const TfrmBatch& d) {
    std::vector<std::string> paths;
    for (int r = 0; r < d.gridBatchData->rowCount(); ++r) {
        EXPECT_EQ(d.gridBatchData->item(r, 0)->text().toStdString(), std::to_string(r + 1));
        paths.push_back(d.gridBatchData->item(r, 1)->text().toStdString());
    }
    return paths;
}

std::vector<std::string> Titles(const TBatchDataList& list) {
    std::vector<std::string> t;
    for (int i = 0; i < list.GetTitleCount(); ++i) t.emplace_back(list.GetTitle(i).c_str());
    return t;
}

class BatchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = ScratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        list.ClearTitles();
        for (int i = 0; i < 8; ++i) list.AddTitle(("T" + std::to_string(i)).c_str());
        for (const char* name : {"a.sor", "b.sor", "c.sor"})
            list.Add(Entry("/cable/" + std::string(name), {"1", "red"}));
    }
    std::string dir;
    TBatchDataList list;
    TBoxes boxes;
};

} // namespace

TEST(FieldLayout, TwoHeaderFieldsARowAndTheFibreDataInOneRow) {
    const TFieldLayout header = LayOutFields(8, 393, 10, 30, 150, 21, 52);
    ASSERT_EQ(header.Places.size(), 8u);
    const int tops[8] = {30, 30, 82, 82, 134, 134, 186, 186};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(header.Places[size_t(i)].Left, i % 2 ? 167 : 10) << i;
        EXPECT_EQ(header.Places[size_t(i)].Top, tops[i]) << i;
        EXPECT_EQ(header.Places[size_t(i)].LabelTop, tops[i] - 14) << i;
    }
    const TFieldLayout fibre = LayOutFields(4, 579, 10, 40, 100, 21, 46);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fibre.Places[size_t(i)].Top, 40);
    EXPECT_EQ(fibre.Places[3].Left, 331);
    EXPECT_EQ(fibre.MaxLeft, 438);
}

TEST_F(BatchDialogTest, ShowsTheListAndSwapsEntriesWhenARowIsDragged) {
    TfrmBatch d(nullptr, &list, 8);
    EXPECT_EQ(d.size(), QSize(549, 528));
    EXPECT_EQ(d.gridBatchData->horizontalHeaderItem(0)->text(), QStringLiteral("№"));
    EXPECT_EQ(d.gridBatchData->horizontalHeaderItem(1)->text(), QStringLiteral("Наименование"));
    EXPECT_EQ(d.gridBatchData->columnWidth(0), 25);
    EXPECT_EQ(d.gridBatchData->columnWidth(1), 488);
    ASSERT_EQ(d.HeaderEdits.size(), 8u);
    EXPECT_EQ(d.HeaderEdits[7]->geometry(), QRect(167, 186, 150, 21));
    EXPECT_EQ(d.HeaderLabels[7]->text(), QStringLiteral("Длина нормализ. катушки, м "));
    EXPECT_EQ(d.HeaderEdits[3]->text(), QStringLiteral("T3"));
    EXPECT_EQ(GridPaths(d), (std::vector<std::string>{"/cable/a.sor", "/cable/b.sor", "/cable/c.sor"}));
    EXPECT_EQ(d.SelectedEntry(), -1);

    // Row 3 dragged onto row 1: entries 2 and 0 change places, the view follows the list.
    d.gridBatchData->verticalHeader()->moveSection(2, 0);
    EXPECT_EQ(list.GetItem(0)->GetRef()->FileName, TString("/cable/c.sor"));
    EXPECT_EQ(list.GetItem(2)->GetRef()->FileName, TString("/cable/a.sor"));
    EXPECT_EQ(GridPaths(d), (std::vector<std::string>{"/cable/c.sor", "/cable/b.sor", "/cable/a.sor"}));
    EXPECT_EQ(d.gridBatchData->verticalHeader()->visualIndex(0), 0);

    // Deleting the current row's entry.
    d.gridBatchData->setCurrentCell(1, 1);
    d.SpeedButton1Click();
    EXPECT_EQ(GridPaths(d), (std::vector<std::string>{"/cable/c.sor", "/cable/a.sor"}));
}

TEST_F(BatchDialogTest, FibreDataOfAnEntryOnlyFromItsCells) {
    TfrmBatch d(nullptr, &list, 8);
    // The header row and the number column select nothing: a double click there opens nothing.
    int opened = 0;
    AnswerModal<TfrmAddData>([&](TfrmAddData* a) { ++opened, a->done(mrCancel); }, 20);
    emit d.gridBatchData->cellDoubleClicked(1, 0);
    emit d.gridBatchData->horizontalHeader()->sectionDoubleClicked(1);
    d.gridBatchDataSelectCell(1, 0);
    d.gridBatchDataDblClick();
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10), QThread::msleep(5);
    EXPECT_EQ(opened, 0);

    // An entry with two fields opens with the other two empty; OK stores four.
    AnswerModal<TfrmAddData>([&](TfrmAddData* a) {
        ++opened;
        ASSERT_EQ(a->Edits.size(), 4u);
        EXPECT_EQ(a->Edits[0]->text(), QStringLiteral("1"));
        EXPECT_EQ(a->Edits[1]->text(), QStringLiteral("red"));
        EXPECT_TRUE(a->Edits[2]->text().isEmpty());
        EXPECT_TRUE(a->Edits[3]->text().isEmpty());
        EXPECT_EQ(a->width(), 458);
        EXPECT_EQ(a->windowTitle(), QStringLiteral("Дополнительные параметры"));
        EXPECT_EQ(a->Labels[1]->text(), QStringLiteral("Цвет ОM"));
        a->Edits[2]->setText(QStringLiteral("G652"));
        a->Edits[3]->setText(QStringLiteral("Синий ✓"));
        a->btnOkClick();
    });
    emit d.gridBatchData->cellDoubleClicked(1, 1); // the second entry
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(d.SelectedEntry(), -1);
    const TBatchData* entry = list.GetItem(1);
    ASSERT_EQ(entry->GetFieldCount(), 4);
    EXPECT_STREQ(entry->GetField(2).c_str(), "G652");
    EXPECT_STREQ(entry->GetField(3).c_str(), "\xD1\xE8\xED\xE8\xE9 ?"); // code page 1251, '?' for the tick

    // Cancel changes nothing.
    AnswerModal<TfrmAddData>([&](TfrmAddData* a) {
        a->Edits[0]->setText(QStringLiteral("9"));
        a->btnCancel->click();
    });
    d.gridBatchDataSelectCell(1, 2);
    d.gridBatchDataDblClick();
    EXPECT_STREQ(list.GetItem(1)->GetField(0).c_str(), "1");
}

TEST_F(BatchDialogTest, ClearingKeepsTheHeaderTextsWhichLeavingAFieldStores) {
    TfrmBatch d(nullptr, &list, 8);
    boxes.Answers = {prNo};
    d.BitBtn1Click();
    EXPECT_EQ(list.GetCount(), 3);
    boxes.Answers = {prYes};
    d.BitBtn1Click();
    ASSERT_EQ(boxes.Seen.size(), 2u);
    EXPECT_EQ(boxes.Seen[1], "?|Удалить все элементы списка?");
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetTitleCount(), 0);
    EXPECT_EQ(d.gridBatchData->rowCount(), 0);
    EXPECT_EQ(d.HeaderEdits[0]->text(), QStringLiteral("T0"));
    // Leaving a header field stores every field's text, in code page 1251.
    d.HeaderEdits[2]->setText(QStringLiteral("Сертификат 7"));
    LeaveField(d.HeaderEdits[5]);
    EXPECT_EQ(Titles(list), (std::vector<std::string>{"T0", "T1", "\xD1\xE5\xF0\xF2\xE8\xF4\xE8\xEA\xE0\xF2 7", "T3",
                                                      "T4", "T5", "T6", "T7"}));
    // Saving an empty list does nothing, not even the dialog.
    d.btnSaveClick();
}

TEST_F(BatchDialogTest, TenTitlesShowEightAndStoreEight) {
    for (int i = 8; i < 10; ++i) list.AddTitle(("T" + std::to_string(i)).c_str());
    TfrmBatch d(nullptr, &list, 8);
    EXPECT_EQ(d.HeaderEdits[7]->text(), QStringLiteral("T7"));
    EXPECT_EQ(list.GetTitleCount(), 10);
    d.btnOkClick();
    EXPECT_EQ(list.GetTitleCount(), 8);
    EXPECT_EQ(d.result(), mrOk);
}

TEST_F(BatchDialogTest, ModeAndProtocolNameAndTheResultThatOpensTheList) {
    TfrmBatch d(nullptr, &list, 8);
    EXPECT_EQ(d.cbxReportMode->count(), 2);
    EXPECT_EQ(d.cbxReportMode->itemText(0), QStringLiteral("Пасспорт"));
    EXPECT_FALSE(d.edtProtocolName->isEnabled());
    EXPECT_FALSE(d.lblProtocol->isEnabled());
    d.cbxReportMode->setCurrentIndex(1);
    EXPECT_EQ(list.GetMode(), 1);
    EXPECT_TRUE(d.edtProtocolName->isEnabled());
    d.edtProtocolName->setText(QStringLiteral("Протокол 12"));
    LeaveField(d.edtProtocolName);
    EXPECT_STREQ(list.GetProtocol().c_str(), "\xCF\xF0\xEE\xF2\xEE\xEA\xEE\xEB 12");
    EXPECT_TRUE(d.cbxSavePath->isChecked());
    EXPECT_FALSE(d.cbxOpenInVantrel->isChecked());
    d.cbxOpenInVantrel->setChecked(true);
    d.reject(); // Escape: as "Выход"
    EXPECT_EQ(d.result(), 8);
}

TEST_F(BatchDialogTest, OpensSavesAndAddsTracesThroughItsFileDialogs) {
    // Saving, without full paths; the list file then opens into another dialog.
    ASSERT_TRUE(sorfix::WriteTraceFile(dir + "/x.sor", 800, false));
    TBatchDataList other;
    TfrmBatch add(nullptr, &other, 8);
    ChooseFile(dir + "/x.sor");
    add.SpeedButton2Click();
    ASSERT_EQ(other.GetCount(), 1);
    EXPECT_EQ(other.GetItem(0)->GetFieldCount(), 4);
    // A file that is no trace adds nothing.
    ASSERT_TRUE(WriteFileText(dir + "/bad.sor", "not a trace"));
    ChooseFile(dir + "/bad.sor");
    add.SpeedButton2Click();
    EXPECT_EQ(other.GetCount(), 1);
    EXPECT_TRUE(boxes.Seen.empty());

    add.cbxSavePath->setChecked(false);
    ChooseFile(dir + "/cable");
    add.btnSaveClick();
    ASSERT_NE(ReadFileText(dir + "/cable.rfl").find("0=x.sor\n"), std::string::npos)
        << ReadFileText(dir + "/cable.rfl");

    TfrmBatch open(nullptr, &list, 8);
    ChooseFile(dir + "/cable.rfl");
    open.btnOpenClick();
    EXPECT_EQ(GridPaths(open), (std::vector<std::string>{dir + "/x.sor"}));

    // A list that could not be written says so with its name.
    {
        TSaveFault fault(EACCES);
        ChooseFile(dir + "/cable-2");
        open.btnSaveClick();
    }
    ASSERT_EQ(boxes.Seen.size(), 1u);
    EXPECT_EQ(boxes.Seen[0], "Error!|" + dir + "/cable-2.rfl - Error writing file.");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/cable-2.rfl")));
}
