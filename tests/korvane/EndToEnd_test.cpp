// The measurement library as the program loads it: Korvane.so from the build's bin folder,
// bound by name, driven over the simulated instrument in the program's order (device ini,
// attach, the module, name and serial, then a measurement step by step), the trace written and
// read back through the trace model and analysed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <future>
#include <list>
#include <mutex>
#include <thread>

#include "host/abi/AutoData.h"
#include "host/abi/ModuleApi.h"
#include "host/abi/RangeView.h"
#include "host/abi/UnitOTDR.h"
#include "korvane/KorvaneLibrary.h"
#include "korvane/RelmoBench.h"
#include "libs/links/kalousb/UsbLink.h"
#include "links/FakeUsb.h"
#include "sim/SimUsbDevice.h"
#include "sim/Rfc2217Server.h"
#include "sim/SimPtyServer.h"
#include "sim/SimTcpServer.h"
#include "libs/automat/Auto.h"
#include "model/SorData.h"
#include "model/SorFile.h"
#include "model/SorFxdParams.h"
#include "model/SorKeyEvents.h"
#include "model/SorSave.h"
#include "platform/DynamicLibrary.h"
#include "support/TestData.h"

namespace {

// Events of a trace as (km, loss, reflectance).
struct TFound {
    double Km, Loss, Reflectance;
};

// Returns one entry per key event up to TNKE and skips any index for which GetEvent returns null,
// so the list can be shorter than TNKE. The place is the event's EPT converted by the fixed
// parameters' TimeToDistance.
std::vector<TFound> Events(TSorData& trace) {
    std::vector<TFound> out;
    for (int i = 0; i < trace.KeyEvents->TNKE; ++i) {
        const TSorBlockKeyEvents1E* e = trace.KeyEvents->GetEvent(i);
        if (!e) continue;
        out.push_back({trace.FxdParams->TimeToDistance(e->EPT), e->GetLoss(), e->GetReflectance()});
    }
    return out;
}

} // namespace

TEST(KorvaneFrame, VersionAndHandles) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    // With no buffer the call returns the length the version needs, terminator included. The
    // exact-size call below shows this by ending in '\0'.
    const int size = k.GetModuleVersion(nullptr, 0);
    ASSERT_GT(size, 1);
    std::string exact(size_t(size), 'x');
    EXPECT_EQ(k.GetModuleVersion(exact.data(), size), size);
    EXPECT_EQ(exact.back(), '\0');
    // A buffer shorter than the text gets only the first characters it can hold, returns that
    // count and is not terminated, so the byte after them keeps its 'x'.
    std::string small(4, 'x');
    EXPECT_EQ(k.GetModuleVersion(small.data(), 2), 2);
    EXPECT_EQ(small.substr(0, 2), exact.substr(0, 2));
    EXPECT_EQ(small[2], 'x'); // no terminator
    std::string large(size_t(size) + 10, 'x');
    // A longer buffer still returns the text's own length. A negative length returns 0.
    EXPECT_EQ(k.GetModuleVersion(large.data(), size + 10), size);
    EXPECT_EQ(k.GetModuleVersion(large.data(), -1), 0);

    TString* name = nullptr;
    EXPECT_EQ(k.MDService(nullptr, dsName, nullptr, &name), 1); // the default device
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->c_str(), "Relmo-  0 ");
    // The new handle answers on its own. Once DeleteDevice has run, the same pointer gives -1 to
    // dsName.
    TRelmoPlus* handle = k.AddDevice();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(k.MDService(handle, 9, nullptr, nullptr), 1);
    k.DeleteDevice(handle);
    EXPECT_EQ(k.MDService(handle, dsName, nullptr, &name), -1);
    int value = 0;
    EXPECT_EQ(k.Service(13, &value, nullptr), 0);
    EXPECT_EQ(k.Service(21, &value, nullptr), 0);
    EXPECT_EQ(k.Service(9, &value, nullptr), 1);
    EXPECT_EQ(k.Service(dsName, nullptr, nullptr), 0);    // no cell to write to
    EXPECT_EQ(k.Service(dsProgress, &value, nullptr), 1); // before a parameter set
    EXPECT_EQ(value, 0);
}

TEST(KorvaneFrame, SensorsDoNotWaitForAStep) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    TRelmoBench bench(1, "MFID=X\nTS=2\n$");
    TRelmoPlus* handle = k.AddDevice();
    // With a device initialised on the bench link, the temperature reading returns 10 when nothing
    // else holds the link.
    ASSERT_EQ(k.MDInitDevice(handle, &bench.link, &bench.info), 0);
    int t = 99;
    EXPECT_EQ(k.MDService(handle, dsTemperature, &t, nullptr), 10);
    // While a step holds the device's link (here another thread), the reading gives up at once.
    std::promise<void> held, release;
    // The thread locks the device's LinkLock and keeps it until release is set. The held promise
    // makes the reading below wait until the lock is really taken; without it the reading could
    // run first and the test would race.
    std::thread step([&] {
        std::lock_guard<std::mutex> lock(handle->LinkLock);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    t = 99;
    // With the link held, the reading returns 0 at once and leaves t at its old 99 instead of
    // blocking.
    EXPECT_EQ(k.MDService(handle, dsTemperature, &t, nullptr), 0);
    EXPECT_EQ(t, 99);
    // Releasing lets the thread drop the lock so join returns, and the reading after it gets 10
    // again.
    release.set_value();
    step.join();
    EXPECT_EQ(k.MDService(handle, dsTemperature, &t, nullptr), 10);
    k.DeleteDevice(handle);
}

namespace {

// The program's sequence over a link to an instrument with the simulated fibre: device ini,
// attach, module, name, serial, an averaged measurement step by step, the trace written, read
// back and analysed; the events are checked against the fibre.
void MeasureTheFibre(TKorvane& k, TPort* link, TQZVDevInfo info, const std::string& name,
                     std::vector<double>* levels = nullptr) {
    // Each caller passes its own name, so runs over different links keep their ini, measurement
    // and trace files apart.
    const std::string dir = ScratchDir("korvane_e2e_" + name);
    const std::string measFile = dir + "/meas.ini";
    TRelmoBench model;
    // The checks after the measurement expect NAV = 600 × 16 = 9600 from this set.
    TParametersMF set = model.Set(250000, 600, 16);
    set.GI = 1.4682;
    set.BC = -81.0;
    ASSERT_EQ(set.Save(measFile.c_str()), 0);
    // snprintf cuts the path to fit MeasFile and always terminates it.
    std::snprintf(info.MeasFile, sizeof info.MeasFile, "%s", measFile.c_str());

    TString deviceIni((dir + "/device.ini").c_str());
    WriteFileText(deviceIni.c_str(), "[Model]\nNumOvl=2\nlsT=6\n");
    TString* cell = &deviceIni;
    int value = 0;
    // The device ini is handed over through a pointer to a TString cell before InitDevice, so the
    // device is created with it.
    EXPECT_EQ(k.Service(dsLoadDeviceIni, &value, &cell), 1);
    ASSERT_EQ(k.InitDevice(link, &info), 0);
    TUnitOTDR* unit = nullptr;
    TString* deviceName = nullptr;
    TString* serial = nullptr;
    EXPECT_EQ(k.Service(dsUnit, nullptr, &unit), 1);
    EXPECT_EQ(k.Service(dsName, nullptr, &deviceName), 1);
    EXPECT_EQ(k.Service(dsSerial, nullptr, &serial), 1);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->ID.c_str(), "SMD/1.31/1.55");
    EXPECT_STREQ(deviceName->c_str(), "Relmo-650");

    TSorData sor;
    ASSERT_EQ(k.InitMeasure(&sor, 1), 0);
    TRangeView view;
    int state = msStart;
    int steps = 0;
    // The cap of 1000 steps stops a measurement that never reaches msDone, and the check after the
    // loop then fails instead of hanging. The view is filled again before every step.
    while (state != msDone && steps < 1000) {
        view.Kind = 2;
        view.Points = 1500;
        ASSERT_EQ(k.MeasStep(&sor, &view, &state), 0) << steps;
        ++steps;
    }
    ASSERT_EQ(state, msDone);
    EXPECT_EQ(k.Service(dsBadBlocks, nullptr, nullptr), 0);
    // AR and NAV are read from the trace the measurement filled, before it is written, so a fault
    // here lies in the measurement and not in the file.
    EXPECT_EQ(sor.FxdParams->AR, 1249999);
    EXPECT_EQ(sor.FxdParams->NAV, 600 * 16);

    const std::string path = dir + "/measured.sor";
    ASSERT_TRUE(WriteSorFile(sor, path.c_str()));
    TSorData back;
    {
        TSorFile f(path.c_str(), "rb");
        back.Read(&f);
    }
    ASSERT_EQ(back.DataPts->TNDP, sor.DataPts->TNDP);
    ASSERT_GT(back.DataPts->TNDP, 1000);
    // Levels come from the read-back trace, so callers compare what two links stored in the file,
    // point by point.
    if (levels)
        for (int i = 0; i < back.DataPts->TNDP; ++i) levels->push_back(back.GetLevel(i));
    automat::TAuto a;
    TAutoData data;
    data.Trace = &back;
    EXPECT_EQ(a.ServiceCall(acAnalyse, nullptr, &data), 1);
    const std::vector<TFound> found = Events(back);
    const double spacing = back.FxdParams->GetSampleDistance();
    // Returns the first found event within two sample spacings plus 0.02 km of km. With samples
    // 0.5 m apart the window is 0.001 + 0.02 = 0.021 km either side.
    auto near = [&](double km) -> const TFound* {
        for (const TFound& e : found)
            if (std::fabs(e.Km - km) <= 2 * spacing + 0.02) return &e;
        return nullptr;
    };
    // Every found event is listed in the messages of the assertions below, so a failure shows what
    // the analysis did find.
    std::string list;
    for (const TFound& e : found) list += std::to_string(e.Km) + " km " + std::to_string(e.Loss) + " dB; ";
    const TFound* splice = near(5.0);
    const TFound* connector = near(12.0);
    ASSERT_NE(splice, nullptr) << list;
    ASSERT_NE(connector, nullptr) << list;
    ASSERT_NE(near(20.0), nullptr) << list;
    // The simulated fibre is expected to hold a splice of about 0.3 dB near 5 km, a connector of
    // about -45 dB reflectance near 12 km and an event near 20 km.
    EXPECT_NEAR(splice->Loss, 0.3, 0.1) << list;
    EXPECT_NEAR(connector->Reflectance, -45, 2) << list;
}

// The same through a link driver loaded by name to a loopback server of simulated instruments.
void MeasureThroughDriver(TKorvane& k, const std::string& driver, TSimTcpServer& server, const std::string& name,
                          std::vector<double>* levels = nullptr) {
    TDynamicLibrary library;
    // The driver is loaded from the test bin folder by file name, and its connect function is
    // found by its exported symbol.
    ASSERT_TRUE(library.Load(TestBinDir() + "/" + driver + ".so")) << library.LastError();
    auto connect = reinterpret_cast<TConnectProc>(library.Symbol(kExportConnect));
    ASSERT_NE(connect, nullptr);
    ASSERT_TRUE(server.Start());
    TPort* raw = nullptr;
    // The server must be started first so that Port() is the one it listens on.
    ASSERT_EQ(connect(&raw, "127.0.0.1", server.Port(), 2000), 0);
    std::unique_ptr<TPort> link(raw); // deleted while its driver is still loaded
    TQZVDevInfo info;
    info.Version = 108;
    info.Serial = 123;
    MeasureTheFibre(k, link.get(), info, name, levels);
    // The link is deleted before the server stops and before the library leaves scope, so the
    // driver code that deletes it is still loaded.
    link.reset();
    server.Stop();
}

} // namespace

TEST(KorvaneEndToEnd, AveragedMeasurementOverTheInProcessLink) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
    MeasureTheFibre(k, &bench.link, bench.info, "inprocess");
}

TEST(KorvaneEndToEnd, DeviceServerGivesTheSameTraceAsTheInProcessLink) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    std::vector<double> direct, served;
    {
        TRelmoBench bench(2, kSimIdentityText, kSimModuleText, true);
        MeasureTheFibre(k, &bench.link, bench.info, "direct", &direct);
    }
    // Without this the second run would carry the default device state of the first.
    k.DllInit(nullptr); // a fresh default device, as after loading again
    TServedReflectometers instruments;
    TRfc2217Knobs knobs;
    knobs.NotifyInData = true; // notifications in the middle of every answer, downloads included
    // The same served instruments sit behind an RFC 2217 server that sends notifications in the
    // middle of every answer. The trace read back over it must equal the direct one exactly, value
    // for value.
    TRfc2217Server server({}, knobs, instruments.Setup());
    MeasureThroughDriver(k, "kalotcpch", server, "rfc2217", &served);
    EXPECT_EQ(served, direct);
}

TEST(KorvaneEndToEnd, AveragedMeasurementOverTcp) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    TServedReflectometers served;
    TSimTcpServer server({}, served.Setup());
    MeasureThroughDriver(k, "kalotcp", server, "tcp");
}

TEST(KorvaneEndToEnd, AveragedMeasurementOverUsb) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    // The fake backend offers one device whose ids match the filter the link is built with, and
    // that device is backed by a simulated instrument set up like the served ones.
    auto backend = std::make_shared<TFakeUsbBackend>();
    TFakeUsbDeviceScript device;
    device.Candidate = {0x1234, 0x5678, "/dev/bus/usb/001/004"};
    backend->Devices = {device};
    auto sim = std::make_shared<TSimUsbDevice>();
    TServedReflectometers instruments;
    instruments.Setup()(sim->Instrument, 0);
    backend->Devices.at(0).Sim = sim;
    TUsb link(backend, {TUsbId{0x1234, 0x5678}});
    link.Setup("", 9600, 800);
    // The link is opened here, before the measurement, so InitDevice gets a port that is already
    // open.
    ASSERT_EQ(link.Open(), 0);
    TQZVDevInfo info;
    info.Version = 108;
    info.Serial = 123;
    MeasureTheFibre(k, &link, info, "usb");
}

TEST(KorvaneEndToEnd, AveragedMeasurementOverASerialLine) {
    TKorvane k;
    ASSERT_TRUE(k.loaded) << k.Library.LastError();
    TDynamicLibrary com;
    ASSERT_TRUE(com.Load(TestBinDir() + "/kalocom.so")) << com.LastError();
    auto connect = reinterpret_cast<TConnectProc>(com.Symbol(kExportConnect));
    ASSERT_NE(connect, nullptr);
    TServedReflectometers instruments;
    TSimPtyServer server({}, instruments.Setup());
    ASSERT_TRUE(server.Start());
    TPort* raw = nullptr;
    // The serial driver connects to the pty server's slave path. The path is printed if connecting
    // fails.
    ASSERT_EQ(connect(&raw, server.SlavePath().c_str(), 115200, 2000), 0) << server.SlavePath();
    std::unique_ptr<TPort> link(raw);
    TQZVDevInfo info;
    info.Version = 108;
    info.Serial = 123;
    MeasureTheFibre(k, link.get(), info, "serial");
    link.reset();
    server.Stop();
}
