/*
 * Checks the --columns parser and resolver. parse_columns splits a list into entries that hold
 * either a name or a number counted from 1, keeping their order and any repeats. It trims blanks
 * around each entry and refuses empty entries and zero. resolve_columns maps entries to zero-based
 * positions in a recording's names and lists those names when an entry is unknown.
 */
#include "cli/column_choice.h"

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vxconvert {
namespace {

// A name entry carries number 0; numbered() gives a number with an empty name.
column_ref named(const char* name) { return {0, name}; }

struct refusal_case {
    const char* text;
    const char* message;
};

// Each text, through `call`, raises Error saying the case's message.
template <class Error, std::size_t N, class Call>
void expect_each_refused(const refusal_case (&cases)[N], Call call) {
    for (const refusal_case& c : cases) {
        try {
            call(c.text);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}
column_ref numbered(std::size_t number) { return {number, {}}; }

TEST(ColumnChoice, ReadsNamesAndNumbersInTheOrderGiven) {
    struct row {
        const char* text;
        std::vector<column_ref> columns;
    };
    const row rows[] = {
        {"Time", {named("Time")}},
        {"Time,Load", {named("Time"), named("Load")}},
        {"3,1", {numbered(3), numbered(1)}},
        {"Load,2,Load", {named("Load"), numbered(2), named("Load")}},
        // Blanks around an entry go, as the names line spells the list; those inside stay.
        {"Supply, Load", {named("Supply"), named("Load")}},
        {" Time\t,  Load ", {named("Time"), named("Load")}},
        {"ch1 [V], 07", {named("ch1 [V]"), numbered(7)}},
        {"007", {numbered(7)}},
        {"x1", {named("x1")}},
    };
    for (const row& r : rows) EXPECT_EQ(parse_columns(r.text), r.columns) << r.text;
}

TEST(ColumnChoice, RefusesEmptyEntriesAndTheNumberZero) {
    const refusal_case rows[] = {
        {"", "empty column in '' for --columns"},
        {"Time,", "empty column in 'Time,' for --columns"},
        {",Time", "empty column in ',Time' for --columns"},
        {"Time,,Load", "empty column in 'Time,,Load' for --columns"},
        {"Time, ,Load", "empty column in 'Time, ,Load' for --columns"},
        {"0", "invalid column number '0' for --columns (counted from 1)"},
        {"1,00", "invalid column number '00' for --columns (counted from 1)"},
        {"99999999999999999999", "invalid column number '99999999999999999999' for --columns (counted from 1)"},
    };
    expect_each_refused<usage_error>(rows, [](const char* text) { parse_columns(text); });
}

TEST(ColumnChoice, ResolvesAgainstTheRecordingsNames) {
    // The name "7" shows that a number picks a position, not a name equal to it.
    const std::vector<std::string> names = {"Time", "Load", "Load_", "7"};
    struct row {
        const char* text;
        std::vector<std::size_t> positions;
    };
    const row rows[] = {
        {"Time", {0}},
        {"Load_,Time", {2, 0}},
        {"4,1,4", {3, 0, 3}},
        {"Load,2", {1, 1}},
    };
    for (const row& r : rows) EXPECT_EQ(resolve_columns(parse_columns(r.text), names), r.positions) << r.text;
}

TEST(ColumnChoice, AnUnknownEntryListsTheNames) {
    const std::vector<std::string> names = {"Time", "Load"};
    const refusal_case rows[] = {
        {"Time,Force", "unknown column 'Force' (the columns are Time, Load)"},
        {"time", "unknown column 'time' (the columns are Time, Load)"},
        {"3", "unknown column 3 (the columns are Time, Load)"},
    };
    expect_each_refused<unknown_column>(rows,
                                        [&names](const char* text) { resolve_columns(parse_columns(text), names); });
}

}  // namespace
}  // namespace vxconvert
