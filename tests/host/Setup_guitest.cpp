/*
 * GUI tests of the measurement-setup dialogs TfrmMeasSetup and TfrmMeasSetupQX. Each test builds a
 * scratch settings folder with TSetupFolder, which also creates an unconnected TOTDR. The test
 * then works the controls or clicks a button and reads the resulting ini files back through Key
 * and SectionLines. TDenyFile makes chosen writes fail through the global file-write fault hook,
 * with the name and error held in globals it shares with DenyNamedFile. MeasTimeService stands in
 * for the library and counts its calls. TBoxes collects any message boxes the dialog shows.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analysis/math/Thresholds.h"
#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/UnitOTDR.h"
#include "host/device/OTDR.h"
#include "host/forms/sd_SetQX.h"
#include "host/forms/sd_Setup.h"
#include "model/FileWrite.h"
#include "model/Ini.h"
#include "model/LenUnit.h"
#include "support/BoxRecorder.h"
#include "support/TestData.h"

namespace fs = std::filesystem;

namespace {

// Every label the form shows holds its whole text inside the form, and a label with a mnemonic
// ('&' before a letter) leads to a control, so that the '&' is not shown.
void ExpectReadableLabels(QDialog& dialog) {
    // Polishing first puts the style and fonts in place before the size hints are compared.
    dialog.ensurePolished();
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        // Hidden and empty labels are skipped, since they show no text that could be cut off.
        if (!label->isVisibleTo(&dialog) || label->text().isEmpty()) continue;
        const std::string name = label->objectName().toStdString() + " \"" + label->text().toStdString() + "\"";
        // A label narrower than its size hint would clip its text.
        EXPECT_GE(label->width(), label->sizeHint().width()) << name;
        // The label's rectangle is mapped into dialog coordinates so it can be tested against
        // dialog.rect().
        const QRect r(label->mapTo(&dialog, QPoint(0, 0)), label->size());
        EXPECT_TRUE(dialog.rect().contains(r)) << name;
        // The pattern finds a mnemonic and skips "&&", which Qt shows as a literal ampersand.
        if (label->text().contains(QRegularExpression("&[^&]"))) {
            EXPECT_NE(label->buddy(), nullptr) << name;
        }
    }
}

// Refuses every write of the file of this name, as a file without write permission (or with
// another cause).
std::string g_deniedFile;
// Only one name and one error are held at a time; a later TDenyFile overwrites both.
int g_deniedError = EACCES;
// Matches on the file name alone, whatever the folder, and returns the error as the write's
// result. Every other file gets 0.
int DenyNamedFile(const char*, const char* path) {
    return fs::path(path).filename() == g_deniedFile ? g_deniedError : 0;
}

class TDenyFile {
public:
    // The hook is set on construction and cleared on destruction, so writes fail only while the
    // object lives.
    explicit TDenyFile(const std::string& name, int error = EACCES) {
        g_deniedFile = name;
        g_deniedError = error;
        SetFileWriteFault(&DenyNamedFile);
    }
    ~TDenyFile() { SetFileWriteFault(nullptr); }
};

// The measurement library's service stand-in: the duration of a count-mode run.
int g_serviceCalls = 0;
// Gives 1234 only for dsMeasTime with a value to fill, and 0 otherwise. Every call is counted, so
// a test can tell whether the dialog asked the library at all.
int MeasTimeService(unsigned code, int* value, void*) {
    ++g_serviceCalls;
    if (code != dsMeasTime || !value) return 0;
    *value = 1234;
    return 1;
}

// A settings folder of one test: Model.ini for a model, unit.ini of a module with the given
// lasers, ThresH.ini with the thresholds of the first laser, and optionally a laser-settings
// file; a device object made on it without a connection, its measurement file named.
class TSetupFolder {
public:
    TSetupFolder(const std::string& name, int model, const char* moduleId, int lasers,
                 const std::string& laserFile = "")
        : dir(ScratchDir(name) + "/") {
        // Model.ini points the model at param.ini, laser.ini and meas.ini, all in the same folder,
        // where the tests read them back.
        EXPECT_TRUE(WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=" + std::to_string(model) + "\n\n[" +
                                                         std::to_string(model) +
                                                         "]\nFILE=param.ini\nFINILAS=laser.ini\nFMEAS=meas.ini\n"));
        TUnitOTDR unit;
        unit.ID = moduleId;
        unit.SetLaserCount(lasers);
        unit.SetLaserDefaults();
        for (int i = 0; i < lasers; ++i) {
            unit.Lasers[i].Tmax = 10000;
            unit.Lasers[i].Qmin = 100;
        }
        unit.CurLaser = 0;
        EXPECT_EQ(unit.Save((dir + "unit.ini").c_str()), 0);
        if (!laserFile.empty()) {
            EXPECT_TRUE(WriteFileText(dir + "laser.ini", laserFile));
        }
        // The thresholds section is named after the first laser, e.g. "SM1550" for a one-laser
        // module. The tests below expect THLoss 0.3, THRef -55, THEnd 7 and dBkm 0.4.
        EXPECT_TRUE(WriteFileText(dir + "ThresH.ini", "[" + std::string(unit.LaserName(0).c_str()) +
                                                          "]\nTHLoss=0.3\nTHRef=-55\nTHEnd=7\ndBkm=0.4\n"));
        thresholds = std::make_unique<TTH>((dir + "ThresH.ini").c_str());
        // thresholds is declared before device, so members are destroyed in reverse order and
        // device goes before the thresholds it points to.
        device = std::make_unique<TOTDR>(nullptr, dir);
        device->Thresholds = thresholds.get();
        // snprintf keeps the path inside the fixed MeasFile field.
        std::snprintf(device->DevInfo->MeasFile, sizeof device->DevInfo->MeasFile, "%s", (dir + "meas.ini").c_str());
    }

    std::string Read(const char* file) const { return ReadFileText(dir + file); }
    bool Exists(const char* file) const { return fs::exists(dir + file); }

    std::string dir;
    std::unique_ptr<TTH> thresholds;
    std::unique_ptr<TOTDR> device;
    TLenUnit len;
};

// The keys of a section of an ini file as "name=value", sorted (a section that existed keeps
// its own key order).
std::vector<std::string> SectionLines(const std::string& path, const char* section) {
    TIni ini(path.c_str());
    ini.Load();
    std::vector<std::string> out;
    // A missing file or section leaves s null, and the result is empty.
    const TIniSection* s = ini.FindSection(section);
    for (int i = 0; s && i < s->Keys.GetCount(); ++i) {
        const TIniKey* k = s->Keys.GetItem(i);
        out.push_back(std::string(k->Name) + "=" + (k->Value ? k->Value : ""));
    }
    // Sorting lets sections that were written in different key orders compare equal.
    std::sort(out.begin(), out.end());
    return out;
}

std::string Key(const std::string& path, const char* section, const char* key) {
    TIni ini(path.c_str());
    ini.Load();
    return ini.ReadString(section, key, "<none>");
}

} // namespace

TEST(MeasSetupDialog, WavelengthBoxAndSelectAllOnOpening) {
    {
        TSetupFolder f("setup-one-laser", 700, "SM1550", 1);
        TfrmMeasSetup dialog(nullptr, *f.device, f.len);
        // One laser: the wavelength list is disabled and Select All is not ticked.
        EXPECT_FALSE(dialog.cbxUnit->isEnabled());
        EXPECT_FALSE(dialog.cbxSelectAll->isChecked());
        EXPECT_EQ(dialog.cbxUnit->currentText(), QStringLiteral("SM1550"));
        // The form of the other platform, grown where this one's fonts need more room.
        EXPECT_GE(dialog.width(), 372);
        // The height is exact; the width may only grow.
        EXPECT_EQ(dialog.height(), 490);
        ExpectReadableLabels(dialog);
        EXPECT_TRUE(dialog.EditCT->isHidden());
    }
    TSetupFolder f("setup-series", 700, "SM/1310/1550", 2,
                   "[MAIN]\nOMID=SM/1310/1550\nLaserName1=SM1550\nLaserName2=SM1310\nLaserCount=2\n");
    TfrmMeasSetup dialog(nullptr, *f.device, f.len);
    // A laser file that names lasers in [MAIN] opens with Select All ticked, showing "ALL" in a
    // disabled list.
    EXPECT_TRUE(dialog.cbxSelectAll->isChecked());
    EXPECT_EQ(dialog.cbxUnit->currentText(), QStringLiteral("ALL"));
    EXPECT_FALSE(dialog.cbxUnit->isEnabled());
    // LaserName1 became the module's current laser.
    EXPECT_EQ(f.device->Unit->CurLaser, 1);
    // Unticked by its label: a list again, on the current laser.
    QTest::mouseClick(dialog.lblSelectAllWL, Qt::LeftButton);
    EXPECT_FALSE(dialog.cbxSelectAll->isChecked());
    EXPECT_TRUE(dialog.cbxUnit->isEnabled());
    // The list selects index 1, matching CurLaser after the opening.
    EXPECT_EQ(dialog.cbxUnit->currentIndex(), 1);
}

TEST(MeasSetupDialog, OkWithSelectAllWritesTheSeries) {
    // A module with three lasers and a file that lists two. After OK, the count is 3 and each
    // laser's section matches SM1310's.
    TSetupFolder f("setup-all", 700, "SM/1310/1550/1625", 3,
                   "[MAIN]\nOMID=SM/1310/1550/1625\nLaserName1=SM1310\nLaserName2=SM1550\nLaserCount=2\n"
                   "[SM1310]\nIniLm=5\nIniAVR=3\n");
    TBoxes boxes;
    TfrmMeasSetup dialog(nullptr, *f.device, f.len);
    ASSERT_TRUE(dialog.cbxSelectAll->isChecked());
    // Index 5 comes from IniLm=5 in the [SM1310] section.
    EXPECT_EQ(dialog.cbxLmax->currentIndex(), 5);
    dialog.EditET->setValue(9.5); // straight into the threshold set
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(boxes.Texts.empty());

    const std::string laser = f.dir + "laser.ini";
    EXPECT_EQ(Key(laser, "MAIN", "LaserCount"), "3");
    EXPECT_EQ(Key(laser, "MAIN", "LaserName1"), "SM1310");
    EXPECT_EQ(Key(laser, "MAIN", "LaserName2"), "SM1550");
    EXPECT_EQ(Key(laser, "MAIN", "LaserName3"), "SM1625");
    const std::vector<std::string> first = SectionLines(laser, "SM1310");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(SectionLines(laser, "SM1550"), first);
    EXPECT_EQ(SectionLines(laser, "SM1625"), first);
    // The measurement file and the thresholds are of laser 1.
    EXPECT_EQ(f.device->Unit->CurLaser, 0);
    EXPECT_EQ(Key(f.dir + "meas.ini", "MEAS", "Lmax"), "90");
    // The edited THEnd lands in the first laser's section.
    EXPECT_EQ(Key(f.dir + "ThresH.ini", "SM1310", "THEnd"), "9.5");
}

TEST(MeasSetupDialog, AFileNotWrittenIsReportedOnceByNameAndCauseAndTheThresholdsStillWritten) {
    const std::string laserFile = "[MAIN]\nOMID=SM1550\nLaserName1=SM1550\nLaserCount=1\n";
    // Without write permission the box says so; a read-only file system or a full disk is no
    // missing permission: the box gives the system's cause.
    const struct {
        int error;
        std::string told;
    } causes[] = {
        {EACCES, " - Error writing file: no write permissions."},
        {EROFS, " - Error writing file. " + std::string(std::strerror(EROFS)) + "."},
        {ENOSPC, " - Error writing file. " + std::string(std::strerror(ENOSPC)) + "."},
    };
    // The measurement file is written first: refused, nothing follows; the laser-settings file
    // after it.
    for (const auto& cause : causes) {
        // Each of the three causes is paired with each file, and every pair gets a fresh folder,
        // dialog and box recorder.
        for (const std::string denied : {"meas.ini", "laser.ini"}) {
            SCOPED_TRACE(denied + ": " + std::strerror(cause.error));
            TSetupFolder f("setup-denied", 700, "SM1550", 1, laserFile);
            TBoxes boxes;
            TfrmMeasSetup dialog(nullptr, *f.device, f.len);
            dialog.EditLT->setValue(0.5);
            {
                // The fault lives only for the click, so the files can be read back afterwards.
                TDenyFile deny(denied, cause.error);
                dialog.btnOk->click();
            }
            ASSERT_EQ(boxes.Texts.size(), 1u);
            // The box text is the caption, "|", the full path of the refused file, and then the
            // cause.
            EXPECT_EQ(boxes.Texts[0], "Error!|" + f.dir + denied + cause.told);
            // laser.ini keeps its old text in both cases: as the refused file itself, or because a
            // refused meas.ini stops the writes that follow.
            EXPECT_EQ(f.Read("laser.ini"), laserFile);
            EXPECT_EQ(f.Exists("meas.ini"), denied != "meas.ini");
            // The thresholds are written even after a failed write.
            EXPECT_EQ(Key(f.dir + "ThresH.ini", "SM1550", "THLoss"), "0.5");
        }
    }
}

TEST(MeasSetupDialog, CancelKeepsTheThresholdsInMemoryAndWritesNothing) {
    TSetupFolder f("setup-cancel", 700, "SM1550", 1);
    const std::string before = f.Read("ThresH.ini");
    TfrmMeasSetup dialog(nullptr, *f.device, f.len);
    EXPECT_DOUBLE_EQ(dialog.EditRT->value(), -55);
    dialog.EditRT->setValue(-40);
    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), mrCancel);
    // Cancel keeps the edit in the thresholds object in memory, while the file on disk stays as
    // before.
    EXPECT_DOUBLE_EQ(f.thresholds->THRef, -40);
    EXPECT_EQ(f.Read("ThresH.ini"), before);
    EXPECT_FALSE(f.Exists("laser.ini"));
    EXPECT_FALSE(f.Exists("meas.ini"));
}

TEST(MeasSetupDialog, AnUnnamedMeasurementFileLeavesNoStrayFile) {
    TSetupFolder f("setup-nomeas", 700, "SM1550", 1);
    f.device->DevInfo->MeasFile[0] = 0;
    // Lists the working directory, so a file created under an empty name would show up as a new
    // entry.
    auto names = [] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(fs::current_path())) out.insert(e.path().filename());
        return out;
    };
    const std::set<std::string> before = names();
    TBoxes boxes;
    TfrmMeasSetup dialog(nullptr, *f.device, f.len);
    dialog.btnOk->click();
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(boxes.Texts.empty());
    // The choices and thresholds still reach their files.
    EXPECT_EQ(Key(f.dir + "laser.ini", "MAIN", "LaserName1"), "SM1550");
    EXPECT_EQ(Key(f.dir + "ThresH.ini", "SM1550", "THLoss"), "0.3");
}

TEST(MeasSetupDialog, EstimatesComeFromTheLibraryUnlessAMeasurementRuns) {
    TSetupFolder f("setup-service", 700, "SM1550", 1, "[SM1550]\nIniAVR=6\nIniFlag=0\n");
    f.device->EntryServiceFunction = &MeasTimeService;
    g_serviceCalls = 0;
    {
        TfrmMeasSetup dialog(nullptr, *f.device, f.len);
        // The library's 1234 ms appears as "00:01", and the service was asked.
        EXPECT_EQ(dialog.cbxTime->itemText(0), QStringLiteral("00:01"));
        EXPECT_GT(g_serviceCalls, 0);
    }
    g_serviceCalls = 0;
    // While a measurement runs, the library is not asked; the list shows the dialog's own estimate
    // for IniAVR 6.
    TfrmMeasSetup dialog(nullptr, *f.device, f.len, /*measuring=*/true);
    EXPECT_EQ(g_serviceCalls, 0);
    EXPECT_EQ(dialog.cbxTime->itemText(0), QStringLiteral("01:55"));
    // Time mode by its panel: the count list shows the count taken.
    QTest::mouseClick(dialog.pnlTime, Qt::LeftButton);
    EXPECT_EQ(dialog.AverIndex(), 1);
    EXPECT_FALSE(dialog.cbxNum->isEnabled());
    EXPECT_TRUE(dialog.cbxTime->isEnabled());
    EXPECT_EQ(dialog.Parameters->IniFlag, 1);
    EXPECT_EQ(dialog.cbxNum->itemText(0), QString::number(dialog.Parameters->AVRCount));
}

TEST(MeasSetupDialog, ModeSwitchesByTheirLabels) {
    TSetupFolder f("setup-modes", 700, "SM1550", 1);
    // Both filters set means high resolution is off. Clicking the label ticks it and clears both
    // flags.
    ASSERT_TRUE(WriteFileText(f.dir + "param.ini", "[Flags]\nHW_Filter=1\nHW_Filter2=1\nlowPower=0\n"));
    TfrmMeasSetup dialog(nullptr, *f.device, f.len);
    EXPECT_FALSE(dialog.cbxHiRes->isChecked());
    QTest::mouseClick(dialog.lblHiRes, Qt::LeftButton);
    EXPECT_TRUE(dialog.cbxHiRes->isChecked());
    EXPECT_EQ(dialog.Parameters->GetFlag("HW_Filter", 0), 0);
    EXPECT_EQ(dialog.Parameters->GetFlag("HW_Filter2", 0), 0);
}

TEST(MeasSetupQXDialog, CountsAlwaysAndShowsAndWritesAllFourThresholds) {
    TSetupFolder f("setupqx-count", 200, "SM1550", 1,
                   "[MAIN]\nOMID=SM1550\nLaserName=SM1550\n[SM1550]\nIniFlag=1\nIniAVR=4\n");
    TBoxes boxes;
    TfrmMeasSetupQX dialog(nullptr, *f.device, f.len);
    EXPECT_GE(dialog.width(), 374);
    EXPECT_EQ(dialog.height(), 409);
    ExpectReadableLabels(dialog);
    // Model 200 gets the QX form: no averaging choice and no fast group, but the dBkm edit is
    // shown.
    EXPECT_FALSE(dialog.rgAver->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.grbFast->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.EditCT->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.cbxNum->isEnabled());
    // IniFlag=1 from the file is forced to 0, since this form only counts.
    EXPECT_EQ(dialog.Parameters->IniFlag, 0);
    EXPECT_DOUBLE_EQ(dialog.EditCT->value(), 0.4);
    dialog.EditCT->setValue(0.35);
    dialog.btnOk->click();
    EXPECT_TRUE(boxes.Texts.empty());
    const std::string laser = f.dir + "laser.ini";
    EXPECT_EQ(Key(laser, "SM1550", "IniFlag"), "0");
    EXPECT_EQ(Key(laser, "MAIN", "LaserName"), "SM1550");
    // This form writes LaserName but no LaserCount.
    EXPECT_EQ(Key(laser, "MAIN", "LaserCount"), "<none>");
    const std::string th = f.dir + "ThresH.ini";
    EXPECT_EQ(Key(th, "SM1550", "THLoss"), "0.3");
    EXPECT_EQ(Key(th, "SM1550", "THRef"), "-55");
    EXPECT_EQ(Key(th, "SM1550", "THEnd"), "7");
    // Only dBkm changes, taken from EditCT; the other three are written as they were loaded.
    EXPECT_EQ(Key(th, "SM1550", "dBkm"), "0.35");
}

TEST(MeasSetupQXDialog, AResolutionAfterAGapStoresItsOwnEntry) {
    TSetupFolder f("setupqx-gap", 200, "SM1550", 1);
    // Three cycles on the 10 km range (Value 100000); the middle one needs a longer range.
    ASSERT_TRUE(WriteFileText(f.dir + "param.ini",
                              "[Lmax]\nIniLm=0\nNLm=1\nLabel0=10\nValue0=100000\nDiskret0=10\n"
                              "[Cikl]\nIniCM=0\nNCM=3\n"
                              "Label0=4\nSerial0=2\nTakt0=1\nLmin0=0\nLmax0=150000\nOffsBeg0=0\nOffsEnd0=0\n"
                              "Label1=2\nSerial1=2\nTakt1=1\nLmin1=900000\nLmax1=310000\nOffsBeg1=0\nOffsEnd1=0\n"
                              "Label2=1\nSerial2=2\nTakt2=1\nLmin2=0\nLmax2=450000\nOffsBeg2=0\nOffsEnd2=0\n"));
    TfrmMeasSetupQX dialog(nullptr, *f.device, f.len);
    ASSERT_EQ(dialog.cbxLres->count(), 2);
    ASSERT_EQ(dialog.LresIndex, (std::vector<int>{0, 2}));
    dialog.cbxLres->setCurrentIndex(1);
    // The handler is called after the index is set, so IniCM is updated before the check.
    dialog.cbxLresChange();
    EXPECT_EQ(dialog.Parameters->IniCM, 2);
    dialog.btnOk->click();
    EXPECT_EQ(Key(f.dir + "laser.ini", "SM1550", "IniCM"), "2");
}

TEST(MeasSetupQXDialog, ALongLaserNameRoundTripsWhole) {
    const std::string name(60, 'W');
    // The 60-character name serves as the module ID, the [MAIN] laser name and the section name.
    // It must come back whole both when read and when written.
    TSetupFolder f("setupqx-long", 200, name.c_str(), 1,
                   "[MAIN]\nOMID=" + name + "\nLaserName=" + name + "\n[" + name + "]\nIniLm=2\n");
    TfrmMeasSetupQX dialog(nullptr, *f.device, f.len);
    EXPECT_EQ(dialog.cbxLmax->currentIndex(), 2);
    dialog.btnOk->click();
    const std::string laser = f.dir + "laser.ini";
    EXPECT_EQ(Key(laser, "MAIN", "LaserName"), name);
    EXPECT_EQ(Key(laser, name.c_str(), "IniLm"), "2");
}
