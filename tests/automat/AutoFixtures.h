// Generated traces for the analysis library's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/SorData.h"
#include "synth/SynthTrace.h"

// A trace made from the text of a synthetic-trace description; a failure fails the test.
inline std::unique_ptr<TSorData> GenerateTrace(const std::string& description) {
    auto trace = std::make_unique<TSorData>();
    std::string error;
    EXPECT_TRUE(BuildSynthTrace(description, *trace, &error)) << description << ": " << error;
    return trace;
}
