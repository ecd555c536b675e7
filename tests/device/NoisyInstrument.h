// An instrument of the simulator that answers the wake-up as it should and then every command
// with bytes of noise, different for each connection: what a link to the wrong device, or a
// device gone mad, brings.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "sim/SimInstrument.h"
#include "sim/SimServer.h"

inline TSimServer::TInstrumentSetup NoisyInstrument() {
    return [](TSimInstrument& instrument, int connection) {
        auto random = std::make_shared<std::mt19937>(uint32_t(connection) * 7919u + 1u);
        for (int opcode = 0; opcode < 256; ++opcode)
            instrument.AddCommand(uint8_t(opcode), {.Name = "noise", .Handler = [random](TSimInstrument&, auto) {
                                                        std::vector<uint8_t> bytes(16);
                                                        for (uint8_t& b : bytes) b = uint8_t((*random)() & 0xFF);
                                                        return TSimAnswer(bytes);
                                                    }});
    };
}
