#include "libs/links/common/TelnetCodec.h"

#include <cstring>

bool IsCompleteSubnegotiation(const uint8_t* data, size_t size) {
    return size > 3 && data[0] == kTelnetIAC && data[1] == kTelnetSB && data[size - 2] == kTelnetIAC &&
           data[size - 1] == kTelnetSE;
}

size_t TelnetEncode(const uint8_t* data, size_t size, uint8_t* out) {
    if (IsCompleteSubnegotiation(data, size)) {
        std::memcpy(out, data, size);
        return size;
    }
    uint8_t* to = out;
    const uint8_t* end = data + size;
    while (data < end) {
        const void* found = std::memchr(data, kTelnetIAC, size_t(end - data));
        const uint8_t* stop = found ? static_cast<const uint8_t*>(found) : end;
        size_t run = size_t(stop - data);
        std::memcpy(to, data, run);
        to += run;
        data = stop;
        if (data < end) { // a data byte 0xFF goes twice
            *to++ = kTelnetIAC;
            *to++ = kTelnetIAC;
            ++data;
        }
    }
    return size_t(to - out);
}

bool TTelnetDecoder::Command(uint8_t b) {
    state = TState::Data;
    switch (b) {
    case kTelnetIAC: // an escaped data byte
        return true;
    case kTelnetSB:
        state = TState::Sub;
        subSize = 0;
        subTooLong = false;
        return false;
    case kTelnetWILL:
    case kTelnetWONT:
    case kTelnetDO:
    case kTelnetDONT:
        state = TState::Option;
        verb = b;
        return false;
    default:
        // NOP, a stray SE and the other two-byte commands (data mark, break, go ahead, ...) carry
        // no data. A byte below the commands after an IAC is a peer that did not escape: the
        // byte itself is data, its IAC is dropped.
        return b < kTelnetSE;
    }
}

size_t TTelnetDecoder::Decode(const uint8_t* in, size_t size, uint8_t* out, TListener* listener) {
    size_t i = 0, o = 0;
    while (i < size) {
        switch (state) {
        case TState::Data: {
            // The run up to the next IAC is data as it is.
            const void* found = std::memchr(in + i, kTelnetIAC, size - i);
            size_t stop = found ? size_t(static_cast<const uint8_t*>(found) - in) : size;
            size_t run = stop - i;
            if (run > 0 && out + o != in + i) std::memmove(out + o, in + i, run);
            o += run;
            i = stop;
            if (i < size) {
                state = TState::Command;
                ++i;
            }
            break;
        }
        case TState::Command: {
            uint8_t b = in[i++];
            if (Command(b)) out[o++] = b;
            break;
        }
        case TState::Option: {
            uint8_t option = in[i++];
            state = TState::Data;
            if (listener) listener->TelnetOption(verb, option);
            break;
        }
        case TState::Sub: {
            uint8_t b = in[i++];
            if (b == kTelnetIAC) {
                state = TState::SubCommand;
            } else if (subSize < kMaxSubnegotiation) {
                sub[subSize++] = b;
            } else {
                subTooLong = true;
            }
            break;
        }
        case TState::SubCommand: {
            uint8_t b = in[i++];
            if (b == kTelnetIAC) { // an escaped 0xFF inside the sub-negotiation
                state = TState::Sub;
                if (subSize < kMaxSubnegotiation)
                    sub[subSize++] = b;
                else
                    subTooLong = true;
            } else if (b == kTelnetSE) {
                state = TState::Data;
                if (listener && !subTooLong) listener->TelnetSubnegotiation(sub, subSize);
            } else {
                // Any other command breaks the sub-negotiation off; the command counts as such.
                if (Command(b)) out[o++] = b;
            }
            break;
        }
        }
    }
    return o;
}
