// Attaching the newer generation to the simulated instrument: identity text, module from the
// EEPROM, the DAC calibration, the sensors, and a first measured part against the simulated fibre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/LogCapture.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/RelmoBench.h"
#include "libs/korvane/LinCode.h"
#include "libs/links/common/IdentDevCom.h"
#include "support/TestData.h"

TEST(RelmoAttach, IdentityModuleAndDacCalibration) {
    TRelmoBench bench(0);
    ASSERT_EQ(bench.Attach(), 0);
    TRelmoPlus& d = bench.device;
    EXPECT_STREQ(d.Texts.ModelName.c_str(), "Relmo-650");
    EXPECT_STREQ(d.Texts.Supplier.c_str(), "QZV");
    EXPECT_STREQ(d.Texts.ModuleRevision.c_str(), "2.1");
    EXPECT_STREQ(d.Texts.SerialText.c_str(), "123");
    EXPECT_EQ(d.Ring.NumOvl, 2);
    ASSERT_NE(d.Unit, nullptr);
    EXPECT_STREQ(d.Unit->ID.c_str(), "SMD/1.31/1.55");
    // The calibration brings the dark level (0.2 at the start value) to Z = 0.13.
    EXPECT_GE(d.DacState.DacValue, 0);
    EXPECT_LE(d.DacState.DacValue, 65535);
    EXPECT_NE(d.DacState.DacValue, 0x5800);
    EXPECT_NEAR(d.MeasureMeanLevel(), 0.13, 0.01);
    EXPECT_EQ(d.Error, 0);
}

TEST(RelmoAttach, SecondAttachOnARunningProgramSendsOnlyThePing) {
    TRelmoBench bench(1);
    ASSERT_EQ(bench.Attach(), 0);
    bench.instrument.Identity.Version = bench.device.Info.DspVersion;
    const size_t before = bench.instrument.Log().size();
    ASSERT_EQ(bench.device.ConnectDevice(1), 0);
    const std::vector<uint8_t> sent(bench.instrument.Log().begin() + long(before), bench.instrument.Log().end());
    EXPECT_EQ(sent, std::vector<uint8_t>{0x08});
}

TEST(RelmoAttach, FallbacksOfNamesAndSerial) {
    {
        // No identity text and a module text without MFID: the built-in name stays.
        TRelmoBench bench(1, "");
        bench.instrument.Identity.Serial = 0;
        bench.info.Serial = 0;
        ASSERT_EQ(bench.Attach(), 0);
        EXPECT_STREQ(bench.device.Texts.ModelName.c_str(), "Relmo-  0 ");
        // A serial of 0 takes the module's OMSN.
        EXPECT_STREQ(bench.device.Texts.SerialText.c_str(), "0421");
    }
    {
        // A TS 1 module skips the calibration and takes the 10-bit converter.
        TRelmoBench bench(0, "MFID=X\nTS=1\n$");
        ASSERT_EQ(bench.Attach(), 0);
        EXPECT_EQ(bench.device.DacState.DacValue, 0x5800);
        EXPECT_EQ(bench.device.Plan.SweepUnit, 63);
        EXPECT_EQ(bench.device.Adc->MaxCode, 1023);
    }
}

TEST(RelmoAttach, HostileIdentityTextsAndRecords) {
    struct Row {
        std::string text;
        int numOvl;
        double z;
    } rows[] = {
        {"MFID=A\nOVL=0\n$", 2, 0.13},
        {"MFID=A\nOVL=9\n$", 2, 0.13},
        {"MFID=A\nBW0=1e12\nZ=nan\n$", 2, 0.13},
    };
    for (const Row& r : rows) {
        TRelmoBench bench(1, r.text);
        EXPECT_EQ(bench.Attach(), 0) << r.text;
        EXPECT_EQ(bench.device.Ring.NumOvl, r.numOvl) << r.text;
        EXPECT_DOUBLE_EQ(bench.device.DacState.Z, r.z) << r.text;
        EXPECT_EQ(bench.device.Adc->BW[0], r.text.find("BW0") != std::string::npos ? 65535 : 2000);
    }
    // A record without a time base cannot be measured with.
    TRelmoBench bench(1);
    bench.instrument.Identity.TimeBaseWhole = 0;
    bench.instrument.Identity.TimeBaseFraction = 0;
    EXPECT_EQ(bench.Attach(), 7);
}

TEST(RelmoAttach, AnIdentificationThatDoesNotHoldIsRefused) {
    // The record the program passes (the link driver's read) and the instrument's answer now:
    // fields that differ mean one of the two reads was spoiled on the way.
    {
        TRelmoBench bench(1);
        TQZVDevInfo record = bench.info;
        ASSERT_TRUE(TIdentDevCom().ReadDevInfo(&bench.link, &record));
        record.Model = 650;
        ASSERT_EQ(record.Serial, 123);
        for (const char* field : {"", "Serial", "TimeBase", "Date", "InfoAddrLo"}) {
            SCOPED_TRACE(field);
            TLogCapture log("relmo_ident_differs");
            TRelmoBench b(1);
            b.info = record;
            const std::string f = field;
            if (f == "Serial") b.info.Serial = 132; // a flipped byte of the serial: 123 ^ 0xFF
            if (f == "TimeBase") b.info.TimeBase = 41.2;
            if (f == "Date") b.info.Date += 86400;
            if (f == "InfoAddrLo") b.info.InfoAddrLo ^= 0x10;
            EXPECT_EQ(b.Attach(), f.empty() ? 0 : 7);
            if (!f.empty()) {
                EXPECT_NE(log.Text().find("identification record read twice differs"), std::string::npos) << log.Text();
            }
        }
    }
    // A time base that both reads give alike but that the model's files rule out: the sample
    // spacing, 2000 / TimeBase ns, is the model's NomTakt (49.75 ns for 40.2) within 1 %. A bit
    // flipped in the whole part of the time base moves it by 2.4 % and more.
    const std::string ini = ScratchDir("relmo-ident") + "/param650.ini";
    struct Row {
        const char* name;
        const char* model; // the device ini's [Model] section
        int whole, fraction;
        int result;
    } rows[] = {
        {"as the model's files give", "NomTakt=49.75\n", 40, 10000, 0},
        {"a small calibration off it", "NomTakt=49.75\n", 40, 12000, 0},
        {"bit 0 of the whole part", "NomTakt=49.75\n", 41, 10000, 7},
        {"bit 3", "NomTakt=49.75\n", 48, 10000, 7},
        {"bit 4", "NomTakt=49.75\n", 56, 10000, 7},
        {"no NomTakt in the files: not checked", "NumOvl=2\n", 41, 10000, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(WriteFileText(ini, std::string("[Model]\n") + r.model));
        TLogCapture log("relmo_ident_timebase");
        TRelmoBench bench(1);
        bench.instrument.Identity.TimeBaseWhole = uint8_t(r.whole);
        bench.instrument.Identity.TimeBaseFraction = uint16_t(r.fraction);
        bench.device.ReadDeviceIni(ini.c_str());
        EXPECT_EQ(bench.Attach(), r.result);
        if (r.result) {
            EXPECT_NE(log.Text().find("time base the model does not have"), std::string::npos) << log.Text();
        }
    }
}

TEST(RelmoAttach, SensorsByKindAndState) {
    struct Row {
        int ts;
        int16_t raw;
        int expected;
    } rows[] = {{2, 16, 10}, {2, -16, -10}, {2, -1, 0}, {1, -1, -5}};
    for (const Row& r : rows) {
        TRelmoBench bench(1, "MFID=X\nTS=" + std::to_string(r.ts) + "\n$");
        ASSERT_EQ(bench.Attach(), 0);
        bench.measure->TemperatureRaw = r.raw;
        int value = 99;
        EXPECT_EQ(bench.device.Service(12, &value, nullptr), r.expected) << r.ts << " " << r.raw;
        EXPECT_EQ(value, r.expected);
    }
    TRelmoBench bench(1);
    ASSERT_EQ(bench.Attach(), 0);
    bench.device.Unit->kVcc = 2.0;
    int mv = 0;
    EXPECT_EQ(bench.device.Service(20, &mv, nullptr), 1);
    EXPECT_EQ(mv, int(40000 * 2.5 * 2.0 / 65535 * 1000));
    // Outside the idle state (a fast measurement, or a step under way) nothing is asked.
    bench.device.Run.Mode = 0;
    EXPECT_EQ(bench.device.Service(20, &mv, nullptr), 0);
    bench.device.Run.Mode = 1;
    bench.device.Run.StepState = 7;
    EXPECT_EQ(bench.device.Service(12, &mv, nullptr), 0);
}

TEST(RelmoAttach, MeasuredPartFollowsTheSimulatedFibre) {
    for (int generation : {0, 2}) {
        TRelmoBench bench(generation, kSimIdentityText, kSimModuleText, true);
        ASSERT_EQ(bench.Attach(), 0);
        TRelmoPlus& d = bench.device;
        TParametersMF set = bench.Set(250000, 64);
        set.Modes.crcMode = 1;
        ASSERT_EQ(d.RangeSetup(&set), 1) << d.Error;
        ASSERT_EQ(d.StartAccumulation(d.AcqRecord), 1);
        ASSERT_EQ(d.WaitAccumulation(set), 1);
        // 15 sweeps per start: 4 starts, and the set's count follows.
        EXPECT_EQ(set.ScaleAVR, 60);
        EXPECT_EQ(d.Run.Accumulated, 60);
        TLinCode part;
        part.Main.First = 0;
        part.Main.Step = 1;
        part.Main.Count = d.Plan.RawLength;
        ASSERT_TRUE(part.Main.Alloc());
        part.NoiseStart = d.Plan.RawLength * 9 / 10;
        part.NoiseLength = d.Plan.RawLength - part.NoiseStart;
        ASSERT_EQ(d.ReadPart(&part), 1) << d.Error;
        ASSERT_GT(part.Ceiling, 0u);
        int compared = 0;
        for (int i = 10; i < d.Plan.RawLength; i += 37) {
            const double expected = bench.measure->SampleLight(i);
            if (expected >= 0.999) continue; // saturated
            EXPECT_NEAR(double(part.Main.Data[size_t(i)]) / part.Ceiling, expected, 0.003) << i;
            ++compared;
        }
        EXPECT_GT(compared, 20);
        EXPECT_EQ(d.ModeRecord[mcrcMode], 1); // no checksum failed
    }
}
