/*
 * Checks that exit_status echoes each failure to standard error in the order it is reported. Its
 * value, though, is the code of the failure at the earliest place in argument order, not the first
 * one reported.
 */
#include "cli/exit_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxconvert {
namespace {

struct failure_at {
    place where;
    int code;
};

struct status_case {
    const char* label;
    std::vector<failure_at> failures;  // in the order they are reported
    int status;
};

// Worked rows: failures at recordings 3, 1 and 2 give 7, the code at recording 1. At index 1, the
// place {1, false} ranks before {1}, giving 1. Two failures at one place keep the first code, 2.
TEST(ExitStatus, IsTheFirstFailureInArgumentOrder) {
    const status_case cases[] = {
        {"none", {}, 0},
        {"one", {{{2}, 7}}, 7},
        {"reported out of order", {{{3}, 3}, {{1}, 7}, {{2}, 1}}, 7},
        {"a folder before a recording", {{{1}, 7}, {{1, false}, 1}}, 1},
        {"the same place twice keeps the first", {{{0}, 2}, {{0}, 3}}, 2},
    };
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.label);
        exit_status status;
        std::string expected_lines;
        ::testing::internal::CaptureStderr();
        for (const failure_at& f : c.failures) {
            // The path serves only the message; the place passed alongside decides the ranking.
            const std::string path = "r" + std::to_string(f.where.recording) + ".vx";
            status.fail(f.where, path, f.code, std::to_string(f.code) + ": why");
            expected_lines += "vxconvert: " + path + ": " + std::to_string(f.code) + ": why\n";
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected_lines);
        EXPECT_EQ(status.value(), c.status);
    }
}

}  // namespace
}  // namespace vxconvert
