/*
 * Checks output_plan.claim over the recordings of each case, claimed in order on one plan. A claim
 * is refused when an earlier recording already holds the same output, however the path is spelled,
 * or when the output is one of the recordings. An accepted claim returns nothing. Standard output,
 * given as an empty name, can be claimed by more than one recording.
 */
#include "engine/outputs/output_plan.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vxfr {
namespace {

using vxfr::testing::temp_folder;
using vxfr::testing::write_file;

struct claim_case {
    const char* recording;  // relative to the folder
    const char* output;     // relative to the folder; "" for standard output
    // Braces mark a path relative to the folder, which is replaced before comparison.
    const char* refused;    // the reason after "1: Not converted: its output <output> ", or null
};

struct plan_case {
    const char* label;
    std::vector<claim_case> claims;  // in order, on one plan over every recording named
};

TEST(OutputPlan, RefusesAnOutputTakenOrOverAnInput) {
    // clang-format off
    const plan_case cases[] = {
        {"names that differ only in case", {
            {"a.VX", "a.csv", nullptr},
            {"a.vx", "a.csv", "is also the output of {a.VX}"}}},
        {"one output spelled two ways", {
            {"a.vx", "out/a.csv", nullptr},
            {"b.vx", "out/../out/./a.csv", "is also the output of {a.vx}"}}},
        {"different outputs", {
            {"a.vx", "a.csv", nullptr},
            {"b.vx", "b.csv", nullptr}}},
        {"standard output is no file", {
            {"a.vx", "", nullptr},
            {"b.vx", "", nullptr}}},
        {"an output that is a recording", {
            {"a.vx", "b.vx", "would write over the input {b.vx}"},
            {"b.vx", "b.csv", nullptr}}},
        {"a refused output stays free", {
            {"x.csv", "x.csv", "would write over the input {x.csv}"},
            {"y.vx", "y.csv", nullptr}}},
        {"the third of three", {
            {"a.vx", "a.csv", nullptr},
            {"b.vx", "b.csv", nullptr},
            {"c.vx", "a.csv", "is also the output of {a.vx}"}}},
    };
    // clang-format on
    for (const plan_case& c : cases) {
        SCOPED_TRACE(c.label);
        const temp_folder folder;
        std::vector<std::string> recordings;
        for (const claim_case& claim : c.claims) {
            write_file(folder / claim.recording, "VX");
            recordings.push_back(folder / claim.recording);
        }
        // All recordings are known before any claim, so a.vx cannot claim b.vx even though b.vx is
        // claimed after it.
        output_plan plan(recordings);
        for (const claim_case& claim : c.claims) {
            SCOPED_TRACE(claim.recording);
            const std::string output = *claim.output == '\0' ? std::string() : folder / claim.output;
            std::optional<std::string> expected;
            if (claim.refused != nullptr) {
                std::string reason = claim.refused;
                const std::size_t open = reason.find('{');
                const std::size_t close = reason.find('}');
                // Replaces the braces and the name between them with that name joined to the
                // folder, so {a.vx} becomes the folder followed by /a.vx.
                reason.replace(open, close - open + 1, folder / reason.substr(open + 1, close - open - 1));
                expected = "1: Not converted: its output " + output + " " + reason;
            }
            // A refusal message starts with code 1 and names the output as the claim gave it.
            EXPECT_EQ(plan.claim(folder / claim.recording, output), expected);
        }
    }
}

}  // namespace
}  // namespace vxfr
