// The port settings dialog (offscreen): its captions and controls, what it shows of the file,
// OK and Reconnect with refused values, and the files it cannot read or write.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "app/base/ModalResult.h"
#include "app/base/Prompter.h"
#include "host/forms/sd_Port.h"
#include "model/Ini.h"
#include "support/BoxRecorder.h"
#include "support/TestData.h"
#include "tests/host/SaveFault.h"

namespace {

// The baseline file, with a serial link on COM2 at 19200 and a separate tcp_ip/tcp_port pair. The
// refused-values test compares the file byte for byte against this text, so any write the dialog
// makes, even an identical rewrite, shows up as a difference.
const std::string kFile = "; settings\n\n[hardware]\nport_type=com\nport_name=COM2\nport_speed=19200\n"
                          "tcp_ip=10.9.8.7\ntcp_port=4001\n\n[port]\ncom=kalocom.so\n\n";

// Writes the settings text into a scratch folder of its own per test name and hooks the link's two
// callbacks. Reconnect counts its calls, and CanReconnect answers with a field the test can flip
// between checks.
struct TPortFixture {
    explicit TPortFixture(const std::string& name, const std::string& text = kFile)
        : path(ScratchDir(name) + "/Vantrel.ini") {
        EXPECT_TRUE(WriteFileText(path, text));
        // The lambdas capture this, so the fixture must stay where it was built: a copy's link
        // would still count into the original.
        link.Reconnect = [this] { ++Reconnects; };
        link.CanReconnect = [this] { return CanReconnect; };
    }
    std::string path;
    TDeviceWindowLink link;
    int Reconnects = 0;
    bool CanReconnect = true;
};

} // namespace

// The captions and control counts come first, then the values read from kFile, then the panel
// switch that follows the port choice.
TEST(PortDialog, ShowsTheFileAndSwitchesTheTcpFields) {
    TPortFixture f("port-dialog-show");
    TfrmPort dialog(nullptr, f.link, f.path);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "OTDR Port Setup");
    EXPECT_EQ(dialog.lblPort->text().toStdString(), "Port:");
    EXPECT_EQ(dialog.lblSpeed->text().toStdString(), "Speed:");
    EXPECT_EQ(dialog.lblTCPport->text().toStdString(), "Port:");
    EXPECT_EQ(dialog.lblIP->text().toStdString(), "IP");
    EXPECT_EQ(dialog.btnOk->text().toStdString(), "&OK");
    EXPECT_EQ(dialog.btnCancel->text().toStdString(), "&Cancel");
    EXPECT_EQ(dialog.btnReconnect->text().toStdString(), "&Reconnect");
    ASSERT_EQ(dialog.cbxPort->count(), 6);
    EXPECT_EQ(dialog.cbxPort->itemText(5).toStdString(), "TCP/IP");
    EXPECT_EQ(dialog.cbxComSpeed->count(), 8);
    EXPECT_EQ(dialog.cbxPort->currentText().toStdString(), "COM2");
    EXPECT_EQ(dialog.cbxComSpeed->currentText().toStdString(), "19200");
    // The address and TCP port come from tcp_ip and tcp_port, even though the link type is com and
    // port_name holds COM2.
    EXPECT_EQ(dialog.editIP->text().toStdString(), "10.9.8.7");
    EXPECT_EQ(dialog.editTCPport->text().toStdString(), "4001");
    EXPECT_TRUE(dialog.pan1->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.panTCP->isVisibleTo(&dialog));
    // Index 5 (TCP/IP) hides the serial speed panel and shows the address panel; index 4 brings
    // the serial panel back.
    dialog.cbxPort->setCurrentIndex(5);
    EXPECT_FALSE(dialog.pan1->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.panTCP->isVisibleTo(&dialog));
    dialog.cbxPort->setCurrentIndex(4);
    EXPECT_TRUE(dialog.pan1->isVisibleTo(&dialog));
    EXPECT_FALSE(dialog.panTCP->isVisibleTo(&dialog));

    // A file holding only the link type leaves every other field at its default:
    // kDefaultTcpAddress, TCP port 10000 and speed 9600.
    TPortFixture tcp("port-dialog-tcp", "[hardware]\nport_type=tcp\n");
    TfrmPort tcpDialog(nullptr, tcp.link, tcp.path);
    EXPECT_EQ(tcpDialog.cbxPort->currentIndex(), 5);
    EXPECT_TRUE(tcpDialog.panTCP->isVisibleTo(&tcpDialog));
    EXPECT_FALSE(tcpDialog.pan1->isVisibleTo(&tcpDialog));
    EXPECT_EQ(tcpDialog.editIP->text().toStdString(), kDefaultTcpAddress);
    EXPECT_EQ(tcpDialog.editTCPport->text().toStdString(), "10000");
    EXPECT_EQ(tcpDialog.cbxComSpeed->currentText().toStdString(), "9600");
}

// For a TCP link, OK stores the address in port_name and the TCP port in port_speed. It closes
// with mrOk, shows no box and does not call Reconnect.
TEST(PortDialog, OkWritesAndCloses) {
    TPortFixture f("port-dialog-ok");
    TBoxes boxes;
    TfrmPort dialog(nullptr, f.link, f.path);
    dialog.cbxPort->setCurrentIndex(5);
    dialog.editIP->setText("10.0.0.5");
    dialog.editTCPport->setText("10001");
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), mrOk);
    EXPECT_TRUE(boxes.Texts.empty());
    TIni ini(f.path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "tcp");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "10.0.0.5");
    EXPECT_STREQ(ini.ReadString("hardware", "port_speed", ""), "10001");
    EXPECT_EQ(f.Reconnects, 0);
}

TEST(PortDialog, ATcpLinkShowsTheAddressInUseAndOkKeepsIt) {
    // A TCP link whose address and port only the link's keys hold (a file written by hand): the
    // dialog shows them, and OK after only looking keeps the link where it was.
    TPortFixture f("port-dialog-in-use", "[hardware]\nport_type=tcp\nport_name=127.0.0.1\nport_speed=40123\n"
                                         "\n[port]\ntcp=kalotcp.so\n\n");
    TBoxes boxes;
    TfrmPort dialog(nullptr, f.link, f.path);
    EXPECT_EQ(dialog.cbxPort->currentText().toStdString(), "TCP/IP");
    EXPECT_EQ(dialog.editIP->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(dialog.editTCPport->text().toStdString(), "40123");
    // Reconnect writes before it connects, so the OK that follows finds the values already stored
    // under both key pairs.
    dialog.btnReconnect->click();
    dialog.btnOk->click();
    EXPECT_TRUE(boxes.Texts.empty());
    TIni ini(f.path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    for (const char* key : {"port_name", "tcp_ip"}) EXPECT_STREQ(ini.ReadString("hardware", key, ""), "127.0.0.1");
    for (const char* key : {"port_speed", "tcp_port"}) EXPECT_STREQ(ini.ReadString("hardware", key, ""), "40123");
    EXPECT_EQ(f.Reconnects, 1);
}

// Each case is refused on both OK and Reconnect: a port above 65535, a port with a letter, an
// empty port, an address holding a line break and a section header, and an address with a control
// character.
TEST(PortDialog, RefusedValuesWriteNothingAndKeepTheDialogOpen) {
    TPortFixture f("port-dialog-refused");
    TBoxes boxes;
    TfrmPort dialog(nullptr, f.link, f.path);
    // Shown so that isVisible reports whether a click closed the dialog.
    dialog.show();
    dialog.cbxPort->setCurrentIndex(5);
    struct Case {
        const char* address;
        const char* port;
    } cases[] = {{"10.0.0.5", "70000"},
                 {"10.0.0.5", "12a"},
                 {"10.0.0.5", ""},
                 {"10.0.0.5\n[x]", "10001"},
                 {"10.0.0.5\x01", "10001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + ":" + c.port);
        dialog.editIP->setText(QString::fromLatin1(c.address));
        dialog.editTCPport->setText(QString::fromLatin1(c.port));
        // Cleared per case, so the count of two is one box from OK and one from Reconnect.
        boxes.Texts.clear();
        dialog.btnOk->click();
        dialog.btnReconnect->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(boxes.Texts.size(), 2u);
        EXPECT_EQ(ReadFileText(f.path), kFile);
        EXPECT_EQ(f.Reconnects, 0);
    }
}

// Reconnect saves and then calls the link, but unlike OK it leaves the dialog open.
TEST(PortDialog, ReconnectWritesThenConnectsWhileTheDialogStaysOpen) {
    TPortFixture f("port-dialog-reconnect");
    TBoxes boxes;
    TfrmPort dialog(nullptr, f.link, f.path);
    dialog.show();
    // Index 4 is stored as port_type=usb.
    dialog.cbxPort->setCurrentIndex(4);
    dialog.btnReconnect->click();
    EXPECT_EQ(f.Reconnects, 1);
    EXPECT_TRUE(dialog.isVisible());
    TIni ini(f.path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "usb");

    // A denied save is reported, and Reconnect still connects with the settings there are.
    {
        // The fault lasts only until the end of this block. A denied save gets its own wording,
        // and the link is still asked to reconnect (count 2) while the file keeps usb.
        TSaveFault denied(EACCES);
        dialog.cbxPort->setCurrentIndex(0);
        dialog.btnReconnect->click();
    }
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Error!|" + f.path + " - Error writing file: no write permissions.");
    EXPECT_EQ(f.Reconnects, 2);
    EXPECT_NE(ReadFileText(f.path).find("port_type=usb"), std::string::npos);

    // Any other failed save is reported with the path.
    {
        // A write that fails with EIO is reported with the system's text for the error, and OK
        // still closes with mrOk.
        TSaveFault failed(EIO, "write");
        dialog.btnOk->click();
    }
    ASSERT_EQ(boxes.Texts.size(), 2u);
    EXPECT_EQ(boxes.Texts[1], "Error!|" + f.path + " - Error writing file. " + std::strerror(EIO) + ".");
    EXPECT_EQ(dialog.result(), mrOk);
}

// The button's state is read from CanReconnect when the dialog is built and again only when
// UpdateReconnect is called.
TEST(PortDialog, ReconnectIsDisabledWhileAConnectionCannotStart) {
    TPortFixture f("port-dialog-measuring");
    f.CanReconnect = false;
    TfrmPort dialog(nullptr, f.link, f.path);
    EXPECT_FALSE(dialog.btnReconnect->isEnabled());
    f.CanReconnect = true;
    dialog.UpdateReconnect();
    EXPECT_TRUE(dialog.btnReconnect->isEnabled());
}

// A folder stands where the file should be. Reading it fails, so the dialog falls back to its
// defaults. The save then fails with EISDIR and is reported, and the folder is not replaced.
TEST(PortDialog, AFileThatCannotBeReadStaysIntact) {
    const std::string dir = ScratchDir("port-dialog-unreadable") + "/";
    const std::string folder = dir + "Vantrel.ini";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    TBoxes boxes;
    TDeviceWindowLink link;
    TfrmPort dialog(nullptr, link, folder);
    EXPECT_EQ(dialog.cbxPort->currentText().toStdString(), "COM1"); // the defaults
    dialog.cbxPort->setCurrentIndex(kPortUsb);
    dialog.btnOk->click();
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_EQ(boxes.Texts[0], "Error!|" + folder + " - Error writing file. " + std::strerror(EISDIR) + ".");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The serial devices present (USB-serial adapters, modems) are offered after the six items;
// choosing one writes it as a serial port with its speed.
TEST(PortDialog, OffersTheSerialDevicesPresent) {
    // The file names a device that is not in the list passed to the dialog.
    TPortFixture f("port-dialog-devices", "[hardware]\nport_type=com\nport_name=/dev/ttyUSB3\nport_speed=57600\n");
    TfrmPort dialog(nullptr, f.link, f.path, {"/dev/ttyACM0", "/dev/ttyUSB0"});
    // 9 items: the six fixed ones, then the device the file names at index 6, then the two devices
    // passed in, in the order given.
    ASSERT_EQ(dialog.cbxPort->count(), 9);
    EXPECT_EQ(dialog.cbxPort->itemText(5).toStdString(), "TCP/IP");
    EXPECT_EQ(dialog.cbxPort->itemText(6).toStdString(), "/dev/ttyUSB3"); // the one the file names
    EXPECT_EQ(dialog.cbxPort->itemText(7).toStdString(), "/dev/ttyACM0");
    EXPECT_EQ(dialog.cbxPort->itemText(8).toStdString(), "/dev/ttyUSB0");
    EXPECT_EQ(dialog.cbxPort->currentIndex(), 6);
    EXPECT_EQ(dialog.cbxComSpeed->currentText().toStdString(), "57600");
    EXPECT_TRUE(dialog.pan1->isVisibleTo(&dialog));
    dialog.cbxPort->setCurrentIndex(8);
    // Speed index 6 is stored as 115200, as the check below shows. Choosing a device writes
    // port_type=com with the device path as port_name.
    dialog.cbxComSpeed->setCurrentIndex(6);
    dialog.btnOk->click();
    TIni ini(f.path.c_str());
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_STREQ(ini.ReadString("hardware", "port_type", ""), "com");
    EXPECT_STREQ(ini.ReadString("hardware", "port_name", ""), "/dev/ttyUSB0");
    EXPECT_STREQ(ini.ReadString("hardware", "port_speed", ""), "115200");
}
