/*
 * Checks the header-text helpers: splitting a header line into fields after optional leader
 * characters, choosing column names, rewriting the names line for chosen columns, and finding the
 * acquisition timestamp. Column names come from the last line with exactly the right number of
 * fields; without one, the first line is used, padded with "unnamed" or cut to length. Repeated
 * names are made unique with underscores, and past 16 added underscores with a number instead. The
 * naming tests read their output back through `column_names`, tying the writer side to the reader
 * side.
 */
#include "engine/conversion/header_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {
namespace {

using names = std::vector<std::string>;

// The column names count a line's fields after its comment characters, the MAT legend before
// them: a leading "%," is a field of its own only for the legend.
TEST(HeaderText, NamesFieldsCountAfterTheLeadersGiven) {
    // `leaders` is the set of characters stripped before fields are counted; an empty set keeps
    // them as part of the first field.
    struct row {
        const char* label;
        std::string header;
        std::size_t count;
        std::string_view leaders;
        std::vector<std::string_view> expected;
    };
    // clang-format off
    const row rows[] = {
        {"leaders stripped before counting", "x\r\n%, a, b\r\n", 2, comment_leaders, {" a", " b"}},
        {"leaders counted as a field", "x\r\n%, a, b\r\n", 3, "", {"%", " a", " b"}},
        {"no match with leaders counted: the first line", "x\r\n%, a, b\r\n", 2, "", {"x"}},
        {"a line of leaders only has no field", "a\r\n%\r\n", 1, comment_leaders, {"a"}},
        {"a line of leaders only is a field as written", "a\r\n%\r\n", 1, "", {"%"}},
        {"empty header", "", 2, comment_leaders, {}},
    };
    // clang-format on
    for (const row& r : rows) {
        // The label is streamed into the failure so each row can be told apart.
        EXPECT_EQ(names_fields(r.header, r.count, r.leaders), r.expected) << r.label;
    }
}

// Each row gives a header, a column count and the names expected back.
TEST(HeaderText, ColumnNames) {
    struct row {
        const char* label;
        std::string header;
        std::size_t count;
        names expected;
    };
    // clang-format off
    const row rows[] = {
        {"last line with the count wins", "% a, b, c\r\n% Time, Input\r\n", 2, {"Time", "Input"}},
        {"searched from the end", "% Time, Input\r\n% a, b, c\r\n% note\r\n", 2, {"Time", "Input"}},
        {"later match beats an earlier one", "x, y\r\nTime, Input\r\n", 2, {"Time", "Input"}},
        {"no match takes the first line, padded", "% a, b\r\n% c, d, e, f\r\n", 3, {"a", "b", "unnamed"}},
        {"no match takes the first line, cut", "% a, b, c, d\r\n% e\r\n", 2, {"a", "b"}},
        {"empty header", "", 2, {"unnamed", "unnamed_"}},
        {"leaders %#/ space and tab stripped", "#/%\t ch A ,\tch B\t\r\n", 2, {"ch A", "ch B"}},
        {"runs of commas and end commas add no field", ",a,,b,\r\n", 2, {"a", "b"}},
        {"lone line ends of any kind", "\n\r\n% p, q\r\r\n", 2, {"p", "q"}},
        {"duplicates get underscores", "ch, ch, ch\r\n", 3, {"ch", "ch_", "ch__"}},
        {"an appended name can collide again", "a, a_, a\r\n", 3, {"a", "a_", "a__"}},
        {"padding is made unique", "x\r\n", 4, {"x", "unnamed", "unnamed_", "unnamed__"}},
        {"inner spaces stay", "% first col, second col\r\n", 2, {"first col", "second col"}},
        {"a field of spaces is an empty name", "a,  ,b\r\n", 3, {"a", "", "b"}},
        {"bytes beyond ASCII kept", "% U \xc2\xb0" "C, I \xc2\xb5" "A\r\n", 2, {"U \xc2\xb0" "C", "I \xc2\xb5" "A"}},
    };
    // clang-format on
    for (const row& r : rows) {
        // The label is streamed into the failure so each row can be told apart.
        EXPECT_EQ(column_names(r.header, r.count), r.expected) << r.label;
    }
}

// Returns `name` followed by the given count of underscores, for building the expected names.
std::string underscored(const std::string& name, std::size_t underscores) {
    return name + std::string(underscores, '_');
}

// A name repeated more than 16 times would keep growing by one "_" per repeat; from the 17th
// repeat on it gets "_" and the repeat's number instead, skipping numbers that are taken.
TEST(HeaderText, ManyRepeatsGetNumbers) {
    struct row {
        const char* label;
        std::string header;
        std::size_t count;
        names expected;
    };
    // Seventeen names: "unnamed" followed by 0 to 16 underscores.
    names nineteen_unnamed;
    for (std::size_t i = 0; i <= 16; ++i) nineteen_unnamed.push_back(underscored("unnamed", i));
    // The 18th and 19th repeats get their numbers, 17 and 18.
    nineteen_unnamed.insert(nineteen_unnamed.end(), {"unnamed_17", "unnamed_18"});
    // The header's own "a_17" comes first, then "a" with 0 to 16 underscores.
    names taken_number{"a_17"};
    for (std::size_t i = 0; i <= 16; ++i) taken_number.push_back(underscored("a", i));
    // Number 17 is already taken by the header's first field, so the next repeats get 18 and 19.
    taken_number.insert(taken_number.end(), {"a_18", "a_19"});
    std::string a_17_then_a = "a_17";
    // The header is "a_17" followed by 19 fields of "a", 20 fields in all, matching the count of
    // 20.
    for (int i = 0; i < 19; ++i) a_17_then_a += ", a";

    // An empty header makes every name "unnamed"; the first row expects only the first 17 of the
    // list.
    const row rows[] = {
        {"17 alike keep their underscores", "", 17, names(nineteen_unnamed.begin(), nineteen_unnamed.begin() + 17)},
        {"the 18th and 19th get numbers", "", 19, nineteen_unnamed},
        {"a number in use is skipped", a_17_then_a + "\r\n", 20, taken_number},
    };
    for (const row& r : rows) {
        EXPECT_EQ(column_names(r.header, r.count), r.expected) << r.label;
    }
}

// Thousands of columns alike: every name distinct and short, so headers grow with the columns.
TEST(HeaderText, WideHeadersStayLinear) {
    // 16383 columns, all starting from the same "unnamed" name.
    const std::size_t count = 16383;
    const names got = column_names("", count);
    ASSERT_EQ(got.size(), count);
    EXPECT_EQ(got[16], underscored("unnamed", 16));
    // Index 17 is the 18th repeat, the first to get a number instead of another underscore.
    EXPECT_EQ(got[17], "unnamed_17");
    EXPECT_EQ(got[count - 1], "unnamed_16382");
    std::size_t characters = 0;
    for (const std::string& name : got) characters += name.size();
    // Every name is at most as long as the longest numbered one, so the total size grows linearly
    // with the column count.
    EXPECT_LE(characters, count * std::string("unnamed_16382").size());
    // A set of the names has as many members as there are columns, so no two names are the same.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()).size(), count);
}

// `count` is the number of fields the names line has before selection; `chosen` is the list of
// names to put in its place.
TEST(HeaderText, NamingChosenColumns) {
    struct row {
        const char* label;
        std::string header;
        std::size_t count;
        names chosen;
        std::string expected;
    };
    // clang-format off
    const row rows[] = {
        {"the names line renamed in place", "% Run\r\n% Time, Load, Flags\r\n", 3, {"Flags", "Time"},
         "% Run\r\n% Flags, Time\r\n"},
        {"its leaders kept", "#/ a,b,c\r\n", 3, {"c"}, "#/ c\r\n"},
        {"lines after it kept", "% t, v\r\n% units s, V, -, -\r\n", 2, {"v", "v", "t"},
         "% v, v, t\r\n% units s, V, -, -\r\n"},
        {"no names line: a line of its own", "% Run 12\r\n", 3, {"unnamed_"}, "% Run 12\r\n% unnamed_\r\n"},
        {"an empty header gets one", "", 2, {"a", "b"}, "% a, b\r\n"},
        {"a header without a last line end gets one first", "% note", 2, {"x"}, "% note\r\n% x\r\n"},
        {"a later line of as many fields would be read instead", "% t, v, w\r\n% s, V\r\n", 3, {"t", "w"},
         "% t, v, w\r\n% s, V\r\n% t, w\r\n"},
    };
    // clang-format on
    for (const row& r : rows) {
        const std::string named = header_text_naming(r.header, r.count, r.chosen);
        // The rewritten header must match the expected text exactly.
        EXPECT_EQ(named, r.expected) << r.label;
        // What the writers read back: the chosen names, a repeated one made unique.
        names read_back = r.chosen;
        // The repeated "v" reads back as "v_", the same way `column_names` makes any duplicate
        // unique.
        if (read_back == names{"v", "v", "t"}) read_back[1] = "v_";
        // Reading the rewritten header with the chosen count must give back the chosen names.
        EXPECT_EQ(column_names(named, r.chosen.size()), read_back) << r.label;
    }
}

// The timestamp is the text after "% Acquired " on a line that follows a CRLF, trimmed of spaces
// and tabs at its end. Only the first such line counts; the start of the header, a bare LF before
// it, or a missing space gives no match and an empty string.
TEST(HeaderText, Timestamp) {
    struct row {
        std::string header;
        std::string expected;
    };
    const row rows[] = {
        {"% Run\r\n% Acquired 2026-03-14 09:26:53\r\n% t, v\r\n", "2026-03-14 09:26:53"},
        {"% Run\r\n% Acquired   2026-03-14 09:26:53 \t\r\n", "2026-03-14 09:26:53"},
        {"% Run\r\n% Acquired 2026-03-14\n% next", "2026-03-14"},
        {"% Run\r\n% Acquired 12:00", "12:00"},
        {"% Run\r\n% Acquired one\r\n% Acquired two\r\n", "one"},
        {"% Acquired at the start has no line end before it\r\n", ""},
        {"% Run\n% Acquired needs a carriage return too\r\n", ""},
        {"% Run\r\n%Acquired no space\r\n", ""},
        {"% Run\r\n% Acquired \r\n", ""},
        {"", ""},
    };
    for (const row& r : rows) {
        // The header is streamed into the failure so each row can be told apart.
        EXPECT_EQ(header_timestamp(r.header), r.expected) << r.header;
    }
}

}  // namespace
}  // namespace vxfr
