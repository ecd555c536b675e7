// The generated cases' judge: which of a described fibre's events the analysis must find, may
// find, or cannot tell from the reflection before them.
#include <gtest/gtest.h>

#include <string>

#include "synth/EventScore.h"
#include "synth/SynthTrace.h"

namespace {

TKnownEvents Known(const std::string& text) {
    TSynthDescription d;
    std::string error;
    EXPECT_TRUE(ParseSynthDescription(text, d, &error)) << error;
    return DescribedEvents(d, -65);
}

} // namespace

// Behind the front reflection, as behind any other, the fibre shows past its pulse and the fall
// to the backscatter: a splice 2 pulses behind a -35 dB launch at 100 ns, inside what is left of
// the reflection, may be told apart (found at its place it is no false event). Inside the pulse
// it is part of the fibre's start; behind the whole dead zone it must be found.
TEST(EventScore, AnEventBehindTheFrontReflectionsFallMayBeFound) {
    struct TCase {
        const char* EventKm;
        size_t Events;
        bool Optional;
    };
    for (const TCase& c : {TCase{"0.0204", 1, true}, TCase{"0.005", 0, false}, TCase{"0.1", 1, false}}) {
        SCOPED_TRACE(c.EventKm);
        const TKnownEvents known = Known(std::string("pulse=100 spacing=1 length=30 level=-14 front=-35 noise=none "
                                                     "end=24 event=") +
                                         c.EventKm + ",0.4");
        ASSERT_EQ(known.Events.size(), c.Events);
        if (c.Events > 0) {
            EXPECT_EQ(known.Events[0].Optional, c.Optional);
        }
    }
}
