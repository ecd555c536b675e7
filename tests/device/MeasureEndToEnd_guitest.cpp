// A measurement of the program end to end: the main window connects through kalotcp.so to a
// loopback server of simulated instruments with a fibre, loads Korvane.so for them, runs an
// averaged measurement on its thread and analyses the result with automat.so; the trace window
// then holds the measured trace with the fibre's events where the fibre has them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cmath>
#include <memory>
#include <string>

#include "app/MainActionList.h"
#include "app/base/Ref.h"
#include "app/sd_Child.h"
#include "app/sd_Main.h"
#include "host/abi/DevInfo.h"
#include "host/abi/MeasParams.h"
#include "host/device/OTDR.h"
#include "host/forms/sd_Conn.h"
#include "korvane/RelmoBench.h"
#include "model/SorData.h"
#include "model/SorFxdParams.h"
#include "model/SorKeyEvents.h"
#include "platform/Beep.h"
#include "sim/SimTcpServer.h"
#include "support/BoxRecorder.h"
#include "tests/device/DeviceFixture.h"

namespace {

class TQuietBeeper : public TBeeper {
public:
    TQuietBeeper() { SetBeeper(this); }
    ~TQuietBeeper() override { SetBeeper(nullptr); }
    bool DefaultBeep() override { return true; }
    bool Tone(int, int) override { return true; }
};

} // namespace

TEST(MeasureEndToEnd, AnAveragedRunThroughTheTcpDriverShowsTheFibresEvents) {
    const std::string dir = ScratchDir("measure_e2e") + "/";
    const std::string bin = TestBinDir() + "/";
    TServedReflectometers instruments;
    TSimTcpServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(WriteFileText(dir + "ref_user.ini", "[preferences]\nKeepPosSize=0\nKeepWorkDir=0\nDoAuto=1\n"));
    ASSERT_TRUE(WriteFileText(dir + "Vantrel.ini", "[hardware]\nport_type=tcp\nport_name=127.0.0.1\nport_speed=" +
                                                       std::to_string(server.Port()) + "\n\n[port]\ntcp=" + bin +
                                                       "kalotcp.so\n\n[modules]\nauto=" + bin + "automat.so\n"));
    ASSERT_TRUE(WriteFileText(dir + "Model.ini", "[ACTUAL]\nMODEL=650\n\n[650]\nFDLL=" + bin +
                                                     "Korvane.so\nFILE=param650.ini\nFINILAS=laser650.ini\n"
                                                     "FMEAS=meas650.ini\n"));
    ASSERT_TRUE(WriteFileText(dir + "param650.ini", "[Model]\nNumOvl=2\nlsT=6\n"));
    TBoxes boxes;
    TQuietBeeper beeper;

    // The connection dialog closes itself once it shows the outcome.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        auto* d = dynamic_cast<TfrmConnection*>(QApplication::activeModalWidget());
        if (d && d->isVisible() && !d->Timer1->isActive()) d->close();
    });
    closer.start();
    auto main = std::make_unique<TfrmMain>(nullptr, dir);
    main->ProcessCommandLine = "Vantrel";
    EXPECT_EQ(main->ConnectDevice(), 1);
    ASSERT_EQ(main->Connected, 1) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    closer.stop();

    // The set-up the user would choose: 250 us of round trip, 600 x 16 averages.
    TParametersMF set = TRelmoBench::Set(250000, 600, 16);
    set.GI = 1.4682;
    set.BC = -81.0;
    ASSERT_EQ(set.Save(main->Otdr->DevInfo->MeasFile), 0);

    main->MeasStart(main->ActionList->Find("actMeasAverStart"));
    ASSERT_EQ(main->Measuring, 1) << (boxes.Texts.empty() ? "" : boxes.Texts[0]);
    QElapsedTimer timer;
    timer.start();
    while ((main->Measuring || !main->Measure.isNull()) && timer.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(main->Measuring, 0);
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts[0];

    ASSERT_NE(main->MeasChild, nullptr);
    ASSERT_EQ(main->MeasChild->RefList->GetCount(), 1);
    TSorData& trace = *main->MeasChild->RefList->GetSorData(0);
    EXPECT_EQ(trace.FxdParams->NAV, 600 * 16);
    EXPECT_EQ(trace.Progress.Mode, 0u);
    ASSERT_GT(trace.DataPts->TNDP, 1000);

    std::string list;
    const double spacing = trace.FxdParams->GetSampleDistance();
    auto near = [&](double km) -> const TSorBlockKeyEvents1E* {
        for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
            const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i);
            if (e && std::fabs(trace.FxdParams->TimeToDistance(e->EPT) - km) <= 2 * spacing + 0.02) return e;
        }
        return nullptr;
    };
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i)
        if (const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i))
            list += std::to_string(trace.FxdParams->TimeToDistance(e->EPT)) + " km; ";
    const TSorBlockKeyEvents1E* splice = near(5.0);
    const TSorBlockKeyEvents1E* connector = near(12.0);
    ASSERT_NE(splice, nullptr) << list;
    ASSERT_NE(connector, nullptr) << list;
    EXPECT_NE(near(20.0), nullptr) << list;
    EXPECT_NEAR(splice->GetLoss(), 0.3, 0.1) << list;
    EXPECT_NEAR(connector->GetReflectance(), -45, 2) << list;
    main.reset();
    server.Stop();
}
