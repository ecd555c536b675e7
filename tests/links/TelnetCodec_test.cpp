// The Telnet layer of the device-server link on its own: escaping on the way out, decoding on the
// way in (also with the wire bytes cut at every place between two receives), and the answers to
// the server's option negotiation.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "libs/links/common/TelnetCodec.h"
#include "libs/links/common/TelnetOptions.h"

namespace {

using TBytes = std::vector<uint8_t>;

// What the decoder handed on: data, and the commands in order.
struct TDecoded : TTelnetDecoder::TListener {
    TBytes data;
    std::vector<std::pair<uint8_t, uint8_t>> options;
    std::vector<TBytes> subs;
    void TelnetOption(uint8_t verb, uint8_t option) override { options.emplace_back(verb, option); }
    void TelnetSubnegotiation(const uint8_t* body, size_t size) override { subs.emplace_back(body, body + size); }
    bool operator==(const TDecoded& o) const { return data == o.data && options == o.options && subs == o.subs; }
};

// The wire bytes in pieces cut at the given places, decoded in place call after call.
TDecoded Decode(const TBytes& wire, std::vector<size_t> cuts = {}) {
    TDecoded d;
    TTelnetDecoder decoder;
    cuts.push_back(wire.size());
    size_t from = 0;
    for (size_t cut : cuts) {
        TBytes piece(wire.begin() + long(from), wire.begin() + long(cut));
        size_t n = decoder.Decode(piece.data(), piece.size(), piece.data(), &d);
        EXPECT_LE(n, piece.size());
        d.data.insert(d.data.end(), piece.begin(), piece.begin() + long(n));
        from = cut;
    }
    return d;
}

TBytes Encode(const TBytes& data) {
    TBytes wire(2 * data.size() + 1);
    wire.resize(TelnetEncode(data.data(), data.size(), wire.data()));
    return wire;
}

} // namespace

TEST(TelnetCodec, Encoding) {
    struct {
        TBytes data, wire;
    } cases[] = {
        {{0x01, 0xFF, 0x02}, {0x01, 0xFF, 0xFF, 0x02}},
        {{0xFF, 0xFA, 0x2C, 0x05, 0x0B, 0xFF, 0xF0},
         {0xFF, 0xFA, 0x2C, 0x05, 0x0B, 0xFF, 0xF0}},               // a whole sub-negotiation
        {{0xFF, 0xFA, 0x00}, {0xFF, 0xFF, 0xFA, 0x00}},             // too short for one
        {{0xFF, 0xFA, 0xFF, 0xF0}, {0xFF, 0xFA, 0xFF, 0xF0}},       // the shortest one
        {{0xFF, 0xFA, 0x2C, 0xF0}, {0xFF, 0xFF, 0xFA, 0x2C, 0xF0}}, // no IAC before its end
        {{0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{}, {}},
        {{0x11, 0x13, 0x0D}, {0x11, 0x13, 0x0D}},
    };
    for (const auto& c : cases) EXPECT_EQ(Encode(c.data), c.wire);
}

TEST(TelnetCodec, DecodingHandsOnDataOnly) {
    const TBytes notify = {0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0};
    struct {
        const char* what;
        TBytes wire, data;
        std::vector<std::pair<uint8_t, uint8_t>> options;
        std::vector<TBytes> subs;
    } cases[] = {
        {"escaped 0xFF", {0x41, 0xFF, 0xFF, 0x42}, {0x41, 0xFF, 0x42}, {}, {}},
        {"NOP", {0xFF, 0xF1, 0x41, 0x42}, {0x41, 0x42}, {}, {}},
        {"negotiation",
         {0xFF, 0xFB, 0x2C, 0x41, 0xFF, 0xFE, 0x01, 0x42},
         {0x41, 0x42},
         {{0xFB, 0x2C}, {0xFE, 0x01}},
         {}},
        {"a notification",
         {0x01, 0xFF, 0xFA, 0x2C, 0x6B, 0x30, 0xFF, 0xF0, 0x02},
         {0x01, 0x02},
         {},
         {{0x2C, 0x6B, 0x30}}},
        {"0xFF escaped inside a sub-negotiation",
         {0xFF, 0xFA, 0x2C, 0x69, 0xFF, 0xFF, 0xFF, 0xF0},
         {},
         {},
         {{0x2C, 0x69, 0xFF}}},
        {"other commands", {0xFF, 0xF2, 0xFF, 0xF9, 0xFF, 0xF0, 0x07}, {0x07}, {}, {}},
        {"a byte no IAC should precede", {0xFF, 0x41, 0x42}, {0x41, 0x42}, {}, {}},
        {"a sub-negotiation broken off", {0xFF, 0xFA, 0x2C, 0x05, 0xFF, 0xF1, 0x43}, {0x43}, {}, {}},
        {"a sub-negotiation too long",
         [] {
             TBytes w = {0xFF, 0xFA};
             w.insert(w.end(), 100, 0x2C);
             w.insert(w.end(), {0xFF, 0xF0, 0x44});
             return w;
         }(),
         {0x44},
         {},
         {}},
        // However long a sub-negotiation runs, its bytes are never data: a 300-byte signature of
        // the server, escaped bytes in it too, is skipped whole up to its end.
        {"a long sub-negotiation",
         [] {
             TBytes w = {0xFF, 0xFA, 0x2C, 0x00};
             for (int i = 0; i < 300; ++i) w.push_back(uint8_t('A' + i % 26));
             for (int i = 0; i < 40; ++i) w.insert(w.end(), {0xFF, 0xFF});
             w.insert(w.end(), {0xFF, 0xF0, 0x45, 0x46, 0xFF, 0xFF, 0x47});
             return w;
         }(),
         {0x45, 0x46, 0xFF, 0x47},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDecoded whole = Decode(c.wire);
        EXPECT_EQ(whole.data, c.data);
        EXPECT_EQ(whole.options, c.options);
        EXPECT_EQ(whole.subs, c.subs);
        // Cut anywhere between two receives, the same comes out.
        for (size_t cut = 1; cut < c.wire.size(); ++cut)
            EXPECT_TRUE(Decode(c.wire, {cut}) == whole) << "cut at " << cut;
    }

    // The whole of a 300-byte block with 1 % 0xFF and a notification in its middle comes back,
    // however the receives cut it.
    TBytes block(300);
    for (size_t i = 0; i < block.size(); ++i) block[i] = i % 100 == 7 ? 0xFF : uint8_t(i * 37);
    TBytes wire = Encode(TBytes(block.begin(), block.begin() + 150));
    wire.insert(wire.end(), notify.begin(), notify.end());
    TBytes rest = Encode(TBytes(block.begin() + 150, block.end()));
    wire.insert(wire.end(), rest.begin(), rest.end());
    for (size_t cut = 0; cut < wire.size(); cut += 7) {
        TDecoded d = Decode(wire, {cut, std::min(wire.size(), cut + 3)});
        EXPECT_EQ(d.data, block) << "cut at " << cut;
        EXPECT_EQ(d.subs.size(), 1u);
    }
}

TEST(TelnetCodec, DecoderKnowsWhenACommandIsHalfReceived) {
    TTelnetDecoder decoder;
    uint8_t b[2] = {0x41, 0xFF};
    EXPECT_EQ(decoder.Decode(b, 2, b, nullptr), 1u);
    EXPECT_FALSE(decoder.AtDataBoundary());
    uint8_t partner = 0xFF;
    EXPECT_EQ(decoder.Decode(&partner, 1, &partner, nullptr), 1u);
    EXPECT_EQ(partner, 0xFF);
    EXPECT_TRUE(decoder.AtDataBoundary());
}

TEST(TelnetOptions, AgreesToBinaryAndThePortOptionOnly) {
    struct {
        uint8_t verb, option;
        TBytes answer;
    } steps[] = {
        {kTelnetWILL, kTelnetBinary, {0xFF, kTelnetDO, 0x00}},
        {kTelnetWILL, kTelnetBinary, {}}, // in force already: a confirmation gets no answer
        {kTelnetDO, kComPortOption, {0xFF, kTelnetWILL, 0x2C}},
        {kTelnetDO, kComPortOption, {}},
        {kTelnetWILL, 0x01, {0xFF, kTelnetDONT, 0x01}}, // ECHO refused
        {kTelnetDO, 0x18, {0xFF, kTelnetWONT, 0x18}},   // TERMINAL-TYPE refused
        {kTelnetWONT, 0x01, {}},                        // never in force: nothing to confirm
        {kTelnetDONT, 0x18, {}},
        {kTelnetWONT, kTelnetBinary, {0xFF, kTelnetDONT, 0x00}},
        {kTelnetWONT, kTelnetBinary, {}},
        {kTelnetDONT, kComPortOption, {0xFF, kTelnetWONT, 0x2C}},
        {kTelnetDONT, kComPortOption, {}},
        {kTelnetSB, kComPortOption, {}}, // not a negotiation
    };
    TTelnetOptions options;
    for (const auto& s : steps) {
        uint8_t answer[3];
        size_t n = options.Answer(s.verb, s.option, answer);
        EXPECT_EQ(TBytes(answer, answer + n), s.answer) << int(s.verb) << " " << int(s.option);
    }
    EXPECT_FALSE(options.ServerUses(kTelnetBinary));
    EXPECT_FALSE(options.LinkUses(kComPortOption));
}
