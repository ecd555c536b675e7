/*
 * Checks the texts that explain why a link or an identification failed. Each text starts with the
 * driver's file name, without its folder. For tcp and tcpS it then gives host:port after "to"; for
 * other types it gives the port after "on", and nothing for usb or an empty name. Then comes what
 * the code means for that port type. A code that the type does not give, and a type of the user's
 * own, both fall back to a general phrase.
 */
#include "host/device/LinkCause.h"

#include <gtest/gtest.h>

TEST(LinkFailureCause, NamesTheDriverThePortAndWhatItsCodeMeans) {
    // One row: the port type key, the driver path, the port or host name, the speed (used as the
    // TCP port), the driver's error code and the exact expected text.
    struct TCase {
        const char *type, *driver, *name;
        int speed, code;
        const char* cause;
    } cases[] = {
        {"com", "/opt/v/kalocom.so", "/dev/ttyUSB0", 115200, 1,
         "kalocom.so on /dev/ttyUSB0: opening the port failed (error 1)."},
        {"com", "kalocom.so", "COM2", 9600, 3, "kalocom.so on COM2: writing the port's settings failed (error 3)."},
        {"com", "kalocom.so", "", 9600, 4, "kalocom.so: no port name was given (error 4)."},
        // A refused connection: an address needs no lookup, a host name may not have resolved.
        {"tcp", "/opt/v/kalotcp.so", "10.0.0.5", 10000, 1,
         "kalotcp.so to 10.0.0.5:10000: the connection was refused or not answered (error 1)."},
        {"tcpS", "kalotcpch.so", "ds.lab", 4001, 1,
         "kalotcpch.so to ds.lab:4001: the host name did not resolve or the connection was refused or not answered "
         "(error 1)."},
        {"tcpS", "kalotcpch.so", "ds.lab", 4001, 3,
         "kalotcpch.so to ds.lab:4001: the instrument did not answer the wake-up (error 3)."},
        {"usb", "kalousb.so", "COM1", 9600, 4,
         "kalousb.so: no instrument that usb.ini lists could be opened (error 4)."},
        // A code the driver does not give, or a driver of the user's own.
        {"tcp", "kalotcp.so", "10.0.0.5", 10000, 7, "kalotcp.so to 10.0.0.5:10000: the link did not open (error 7)."},
        {"mine", "mylink.so", "x", 1, 2, "mylink.so on x: the link did not open (error 2)."},
    };
    // The type and code in the message tell which row failed.
    for (const TCase& c : cases)
        EXPECT_EQ(LinkFailureCause(c.type, c.driver, c.name, c.speed, c.code), c.cause) << c.type << " " << c.code;
    // A driver without _Connect has its own text, also cut to the file name.
    EXPECT_EQ(MissingConnectCause("/x/link.so"), "link.so: the driver has no _Connect.");
    // Only a port that one program opens alone can be busy.
    for (const char* type : {"com", "usb", "mine"}) EXPECT_TRUE(PortMayBeBusy(type)) << type;
    // A network link is never reported as possibly held by another program.
    for (const char* type : {"tcp", "tcpS"}) EXPECT_FALSE(PortMayBeBusy(type)) << type;
}

TEST(IdentityFailureCause, NamesTheLinkAndTheAnswerThatDidNotCome) {
    // The code picks the step that failed: 3 is the wake-up or 0x80, 4 is the version query 0x08,
    // 7 is the 0x50 record, and any other code gives the general phrase.
    EXPECT_EQ(IdentityFailureCause("tcpS", "/opt/v/kalotcpch.so", "ds.lab", 4001, 3),
              "kalotcpch.so to ds.lab:4001: the instrument did not wake or did not answer the identification (0x80): "
              "it took no command or sent nothing back in time (error 3).");
    EXPECT_EQ(IdentityFailureCause("com", "kalocom.so", "/dev/pts/3", 115200, 4),
              "kalocom.so on /dev/pts/3: the instrument did not answer the version query (0x08) (error 4).");
    EXPECT_EQ(IdentityFailureCause("usb", "kalousb.so", "COM1", 9600, 7),
              "kalousb.so: the instrument's identification record (0x50) did not come whole (error 7).");
    EXPECT_EQ(IdentityFailureCause("mine", "mylink.so", "x", 1, 26),
              "mylink.so on x: the instrument was not identified (error 26).");
}
