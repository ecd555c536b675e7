/*
 * Turns the instsim command line into a TSimOptions. ParseSimOptions walks the arguments once. It
 * looks each one up first among the switches, which take no value, and then among the valued
 * options, whose handlers parse the next argument into the matching field. Number reads one
 * bounded decimal or 0x value, Numbers splits a comma list and bounds each piece and the count,
 * and Into makes a handler bound to one field. The first refused argument ends the parse with a
 * message, and at the end exactly one transport must have been named.
 */
#include "sim/SimOptions.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <functional>
#include <map>

// The --help text. Every option it lists has an entry in one of the two maps of ParseSimOptions,
// so adding an option means adding it in both places.
const char* const kSimUsage =
    "usage: instsim --tcp PORT | --rfc2217 PORT | --pty [options]\n"
    "Serves a simulated instrument until SIGTERM or SIGINT:\n"
    "  --tcp PORT      on 127.0.0.1:PORT over plain TCP (0: a free port, printed at start), one\n"
    "                  instrument per connection\n"
    "  --rfc2217 PORT  the same behind a serial device server: Telnet with the COM-PORT-OPTION, an\n"
    "                  RTS pulse wakes the instrument\n"
    "  --pty           on a pseudo-terminal whose slave path is printed at start (the serial port\n"
    "                  name for the program)\n"
    "  --ready N  --version N  --model N  --serial N\n"
    "  --timebase WHOLE,FRACTION   time base WHOLE + FRACTION x 0.00002\n"
    "  --month N  --day N          month counted from January 1990 (1), day of the month\n"
    "  --info-addr N               program-memory address of the identity text (16 bits)\n"
    "  --measure                   a model-650 reflectometer that measures a 20 km test fibre\n"
    "                              (splice at 5 km, connector at 12 km; 0.33 dB/km for the 1310 nm\n"
    "                              laser, 0.2 for 1550 nm); its identity replaces\n"
    "                              --model, --serial and --version; the program's folder needs the\n"
    "                              model's files of tests/sim/model650 (make try-instrument)\n"
    "  --fibre 'KEY=VALUE ...'     with --measure, the fibre of both lasers in sorsynth's keys instead\n"
    "                              of the test fibres: att (dB/km), level (dB at 0 km with a pulse\n"
    "                              of 100 ns; a longer pulse raises it), index, bc, wavelength,\n"
    "                              front (dB), event=km,loss[,refl[,att]], end=km[,refl],\n"
    "                              noise=DB (one sweep's noise floor; each tenfold of sweeps lowers\n"
    "                              it 2.5 dB) or none, seed (draws that noise); the pulse is the\n"
    "                              instrument's\n"
    "  --fibre-file PATH           the same, read from a file ('#' starts a comment)\n"
    "faults:\n"
    "  --silent-connections N      the first N connections get no answer\n"
    "  --silent-wakes N            the first N wake-ups of a connection get no answer\n"
    "  --wake-reply N              the byte that answers a wake-up step (6 by default)\n"
    "  --limit OPCODE,K            only the first K bytes of OPCODE's answer\n"
    "  --close-after OPCODE        drop the connection once OPCODE is answered\n"
    "  --chunks S1,S2,...          answers in chunks of these sizes (the last repeats)\n"
    "  --chunk-pause MS            pause between chunks\n"
    "  --corrupt OPCODE,INDEX[,MASK]  spoil one answer byte (XOR MASK, 0xFF by default)\n"
    "  --slow-read BYTES,MS        read at most BYTES every MS milliseconds\n"
    "  --bad-checksum N1,N2,...    (--measure) these block downloads (0 the first) carry a wrong\n"
    "                              checksum\n"
    "  --short-download N,BYTES    (--measure) block download N stops after BYTES bytes\n"
    "  --drop-download N           (--measure) the connection goes after download N\n"
    "device server (--rfc2217):\n"
    "  --no-control-answer         answer no port command\n"
    "  --negotiate                 offer and ask for Telnet options at connect\n"
    "  --notify                    NOP and line/modem-state notifications inside each answer\n"
    "  --split-iac                 send an escaped 0xFF as two TCP segments\n"
    "  --verbose                   print each connection's received bytes when it ends\n"
    "Numbers may be decimal or 0x hexadecimal.\n";

namespace {

// A whole number in [low, high], decimal or 0x hexadecimal.
bool Number(const std::string& text, long low, long high, long& value) {
    // Refused before strtol because strtol reads "" as 0 with end at the terminator, which would
    // pass as a valid zero; this is also what rejects the empty piece of "1,,2".
    if (text.empty()) return false;
    // strtol sets errno only on overflow, so a value left over from an earlier call would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes 0x hexadecimal and, as a side effect, a leading 0 as octal ("010" is 8); a sign
    // is accepted, so "-1" parses and then fails a low bound of 0.
    long v = std::strtol(text.c_str(), &end, 0);
    // end must reach the terminator, which refuses trailing text such as "12x".
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// Comma-separated numbers, each in [low, high]; between minCount and maxCount of them.
bool Numbers(const std::string& text, long low, long high, size_t minCount, size_t maxCount,
             std::vector<long>& values) {
    // v is shared by the handlers, so it is emptied first; after a refusal it may hold the pieces
    // read so far.
    values.clear();
    size_t at = 0;
    for (;;) {
        // Each piece is the text up to the next comma. "1,10" gives "1" and "10", while a leading,
        // doubled or trailing comma leaves an empty piece that Number refuses.
        size_t comma = text.find(',', at);
        long v = 0;
        if (!Number(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), low, high, v))
            return false;
        values.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // The count is checked only once every piece has parsed, so "0x50" for --limit is one good
    // value but fewer than the two required.
    return values.size() >= minCount && values.size() <= maxCount;
}

using TTake = std::function<bool(const std::string&)>;

// Takes one number in [low, high] into field.
template <class T> TTake Into(T& field, long low, long high) {
    // field is captured by reference, so the handler is only usable while that field lives; here
    // the fields belong to the caller's options and the map is local to ParseSimOptions.
    return [&field, low, high](const std::string& text) {
        long v = 0;
        if (!Number(text, low, high, v)) return false;
        // The narrowing to T comes after the range check, so each caller's bounds must fit T
        // (0..255 for a uint8_t field).
        field = T(v);
        return true;
    };
}

} // namespace

bool ParseSimOptions(const std::vector<std::string>& args, TSimOptions& o, std::string& error) {
    TSimIdentity& id = o.Config.Identity;
    TSimFaults& f = o.Config.Faults;
    // Scratch list for every Numbers call; each handler reads it straight after filling it.
    std::vector<long> v;
    // Counts every transport option named, repeats included, so "--tcp 0 --tcp 1" fails the final
    // check just as "--tcp 0 --pty" does.
    int transports = 0;
    // Returns true so it can be chained with && ahead of the port parse; a refused port still ends
    // the whole parse.
    auto Transport = [&](TSimTransport t) {
        o.Transport = t;
        ++transports;
        return true;
    };
    // A fibre description over sorsynth's defaults; its error replaces the bad value's message.
    std::string fibreError;
    // Parses into a fresh description so sorsynth's defaults fill the keys not given. Success sets
    // o.Fibre and empties o.Fibres, which means one fibre for every laser; a failure leaves its
    // text in fibreError for the bad-value message.
    auto Fibre = [&](const std::string& text) {
        TSynthDescription d;
        if (!ParseSynthDescription(text, d, &fibreError) || !CheckSynthDescription(d, &fibreError)) return false;
        o.Fibre = d;
        o.Fibres.clear();
        return true;
    };
    const std::map<std::string, TTake> valued = {
        {"--tcp", [&](const std::string& t) { return Transport(TSimTransport::Tcp) && Into(o.TcpPort, 0, 65535)(t); }},
        {"--rfc2217",
         [&](const std::string& t) { return Transport(TSimTransport::Rfc2217) && Into(o.TcpPort, 0, 65535)(t); }},
        {"--ready", Into(id.Ready, 0, 255)},
        {"--version", Into(id.Version, 0, 255)},
        {"--model", Into(id.Model, 0, 65535)},
        {"--serial", Into(id.Serial, 0, 65535)},
        {"--timebase",
         [&](const std::string& t) {
             // Both parts are first bounded to 16 bits, then the whole part is held to a byte:
             // "40,10000" passes, "256,1" is refused.
             if (!Numbers(t, 0, 65535, 2, 2, v) || v[0] > 255) return false;
             id.TimeBaseWhole = uint8_t(v[0]);
             id.TimeBaseFraction = uint16_t(v[1]);
             return true;
         }},
        {"--month", Into(id.Month, 0, 255)},
        {"--day", Into(id.Day, 0, 255)},
        {"--info-addr",
         [&](const std::string& t) {
             // Split into two bytes: 0x0240 gives InfoAddrHi 0x02 and InfoAddrLo 0x40.
             long a;
             if (!Number(t, 0, 65535, a)) return false;
             id.InfoAddrHi = uint8_t(a >> 8);
             id.InfoAddrLo = uint8_t(a & 0xFF);
             return true;
         }},
        {"--fibre", [&](const std::string& t) { return Fibre(t); }},
        {"--fibre-file",
         [&](const std::string& t) {
             // The text is read through the file's buffer, so the stream's own state reflects only
             // whether the open succeeded.
             std::ifstream in(t);
             std::stringstream text;
             text << in.rdbuf();
             // A file that fails to open leaves failbit set, so neither test holds and the option
             // is refused without calling Fibre; fibreError then stays empty.
             return in.good() || in.eof() ? Fibre(text.str()) : false;
         }},
        {"--silent-connections", Into(f.SilentConnections, 0, 1000000)},
        {"--silent-wakes", Into(f.SilentWakes, 0, 1000000)},
        {"--wake-reply", Into(f.WakeReply, 0, 255)},
        {"--limit",
         [&](const std::string& t) {
             // The opcode must fit a byte. A limit is kept per opcode, so repeating --limit for
             // the same opcode overwrites it and a different opcode adds one.
             if (!Numbers(t, 0, 1L << 30, 2, 2, v) || v[0] > 255) return false;
             f.AnswerLimit[uint8_t(v[0])] = size_t(v[1]);
             return true;
         }},
        {"--close-after",
         [&](const std::string& t) {
             // Parsed into a local byte first, so CloseAfter is touched only when the value is
             // good.
             uint8_t op = 0;
             if (!Into(op, 0, 255)(t)) return false;
             f.CloseAfter = op;
             return true;
         }},
        {"--chunks",
         [&](const std::string& t) {
             // Sizes start at 1, so a zero-byte chunk ("0") is refused; from one to 64 sizes are
             // allowed.
             if (!Numbers(t, 1, 1L << 30, 1, 64, v)) return false;
             f.ChunkSizes.assign(v.begin(), v.end());
             return true;
         }},
        {"--chunk-pause", Into(f.ChunkPauseMs, 0, 60000)},
        {"--corrupt",
         [&](const std::string& t) {
             // The mask is optional. Without it CorruptMask keeps its default, and a mask given
             // must fit a byte like the opcode.
             if (!Numbers(t, 0, 1L << 30, 2, 3, v) || v[0] > 255 || (v.size() == 3 && v[2] > 255)) return false;
             f.CorruptOpcode = uint8_t(v[0]);
             f.CorruptIndex = size_t(v[1]);
             if (v.size() == 3) f.CorruptMask = uint8_t(v[2]);
             return true;
         }},
        {"--bad-checksum",
         [&](const std::string& t) {
             // Inserts into a set, so repeated --bad-checksum options add up and duplicate block
             // numbers collapse.
             if (!Numbers(t, 0, 1000000, 1, 64, v)) return false;
             o.MeasureFaults.WrongChecksumBlocks.insert(v.begin(), v.end());
             return true;
         }},
        {"--short-download",
         [&](const std::string& t) {
             // Replaces the set with a single block, so only the last --short-download counts.
             if (!Numbers(t, 0, 1L << 30, 2, 2, v)) return false;
             o.MeasureFaults.ShortBlocks = {int(v[0])};
             o.MeasureFaults.ShortBytes = size_t(v[1]);
             return true;
         }},
        {"--drop-download", Into(o.MeasureFaults.DropAt, 0, 1000000)},
        {"--slow-read",
         [&](const std::string& t) {
             // Both the byte count and the pause must be at least 1.
             if (!Numbers(t, 1, 1L << 30, 2, 2, v)) return false;
             f.SlowReadBytes = size_t(v[0]);
             f.SlowReadPauseMs = int(v[1]);
             return true;
         }},
    };
    // Switches are looked up before the valued options and consume no argument.
    const std::map<std::string, std::function<void()>> switches = {
        {"--verbose", [&] { o.Verbose = true; }},
        {"--measure", [&] { o.Measure = true; }},
        {"--pty", [&] { Transport(TSimTransport::Pty); }},
        {"--no-control-answer", [&] { o.DeviceServer.AnswerControl = false; }},
        {"--negotiate", [&] { o.DeviceServer.NegotiateAtConnect = true; }},
        {"--notify", [&] { o.DeviceServer.NotifyInData = true; }},
        {"--split-iac", [&] { o.DeviceServer.SplitIac = true; }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (auto s = switches.find(a); s != switches.end()) {
            s->second();
            continue;
        }
        auto it = valued.find(a);
        if (it == valued.end()) {
            error = "unknown option: " + a;
            return false;
        }
        // A valued option as the last argument has nothing to take.
        if (i + 1 >= args.size()) {
            error = "missing value for " + a;
            return false;
        }
        // ++i consumes the next argument whatever it is, so in "--model --tcp" the text "--tcp" is
        // handed to --model as its value and refused.
        if (!it->second(args[++i])) {
            // The fibre parser's reason is appended in parentheses only when one was recorded.
            error = "bad value for " + a + ": " + args[i] + (fibreError.empty() ? "" : " (" + fibreError + ")");
            return false;
        }
    }
    // One check covers both no transport and more than one.
    if (transports != 1) {
        error = "one of --tcp PORT, --rfc2217 PORT or --pty is required";
        return false;
    }
    return true;
}
