#include "libs/links/common/TelnetOptions.h"

#include "libs/links/common/TelnetCodec.h"

bool TTelnetOptions::Agreeable(uint8_t option) { return option == kTelnetBinary || option == kComPortOption; }

size_t TTelnetOptions::Answer(uint8_t verb, uint8_t option, uint8_t (&answer)[3]) {
    if (verb < kTelnetWILL || verb > kTelnetDONT) return 0;
    // WILL and WONT speak of the server's side of an option, DO and DONT of the link's.
    bool serverSide = verb == kTelnetWILL || verb == kTelnetWONT;
    bool wanted = verb == kTelnetWILL || verb == kTelnetDO;
    std::bitset<256>& side = serverSide ? server : link;
    uint8_t yes = serverSide ? kTelnetDO : kTelnetWILL;
    uint8_t no = serverSide ? kTelnetDONT : kTelnetWONT;
    uint8_t reply = 0;
    if (wanted && !Agreeable(option)) {
        reply = no; // refused, and so never in force
    } else if (side[option] != wanted) {
        side[option] = wanted; // a change is agreed to; a request for the state in force is not answered
        reply = wanted ? yes : no;
    }
    if (reply == 0) return 0;
    answer[0] = kTelnetIAC;
    answer[1] = reply;
    answer[2] = option;
    return 3;
}
