// Turning a header's specifications into channel states, tables and column bindings, and the
// headers that must be refused.

#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

namespace vxfr::testing {
namespace {

// One header to build, given as text, and the construction failure it should produce.
struct header_case {
    const char* what;
    int channels;  // version 3: channels 0 .. channels-1
    const char* record_spec;
    const char* processing_spec;  // every channel's
    const char* output_spec;
    const char* expected;  // what() of the failure, or "" for a usable header
};

// Every recording is version '3'; each channel i gets number i, a zero second field and the case's
// shared processing spec, so only the four case fields vary.
vxgen::recording recording_of(const header_case& c) {
    vxgen::recording r;
    r.version = '3';
    r.record_spec = c.record_spec;
    // With 13 channels the last is number 12, which is how the "channel 12 has no table" case
    // reaches the 0-11 limit.
    for (int i = 0; i < c.channels; ++i) r.channels.push_back(vxgen::channel{i, 0.0, c.processing_spec, std::nullopt});
    r.output_spec = c.output_spec;
    return r;
}

// construction_failure yields the what() text of the failure, or "" when the header is usable, so
// both outcomes share one comparison.
TEST(HeaderDerivationTest, UsableAndRefusedHeaders) {
    // Several cases differ in a single character or trailing space, e.g. "<u8u8  " against "<u8
    // u8": the first counts two value fields and fails only on "*2" processing (code 9), the
    // second fails on the record itself (code 7).
    const header_case cases[] = {
        {"plain", 1, "<u8", "", "{t},{ch0[0]}", ""},
        {"no channels", 0, "<u8", "", "{t}", "6: Bad output specification"},
        {"record spec unusable", 1, "u8", "", "{t}", "7: Bad record specification"},
        {"record spec empty", 1, "< ", "", "{t}", "7: Bad record specification"},
        {"12 bits", 1, "<u12", "", "{t}", "8: Bad record size"},
        {"processing unusable", 1, "<u8", "*", "{t}", "9: Bad processing specification"},
        {"output without brace", 1, "<u8", "", "t", "10: Bad output specification"},
        {"output empty", 1, "<u8", "", "", "10: Bad output specification"},
        {"unknown identifier", 1, "<u8", "", "{x}", "10: Invalid identifier in output specification"},
        {"c1", 1, "<u8", "", "{c1}", "10: Invalid identifier in output specification"},
        {"ch12", 1, "<u8", "", "{ch12}", "10: Invalid identifier in output specification"},
        {"chx", 1, "<u8", "", "{chx}", "10: Invalid identifier in output specification"},
        {"time is t", 1, "<u8", "", "{time},{Tabs},{num},{dt},{kind}", ""},
        // Limits of the data model, refused instead of reading or writing outside the tables.
        {"channel 12 has no table", 13, "<u8", "", "{t}", "6: Unrecognised file format: channel 12 is outside 0-11"},
        {"channel 11 is the common one", 12, "<u8", "", "{ch[0]}", ""},
        {"more value fields than lists", 1, "<u8u8", "*2", "{t}", "9: Bad processing specification"},
        {"markers and padding need no list", 1, "<u8,1:p8:u8", "*2", "{ch0[0]}", ""},
        {"field wider than 64 bits", 1, "<u72", "", "{t}", "8: Bad record size"},
        // The fields are read one by one: what the text holds after a field decides as much as
        // the field itself.
        {"too wide, then unusable", 1, "<u72:u8x", "", "{t}", "7: Bad record specification"},
        {"too wide among whole bytes", 1, "<u8:u64:u72:u8", ":::", "{t}", "8: Bad record size"},
        {"white space ends the fields", 1, "<u8:u8:  \t", ":", "{ch0[1]}", ""},
        {"white space before a field", 1, "<u8 u8", ":", "{t}", "7: Bad record specification"},
        {"both fields count before trailing space", 1, "<u8u8  ", "*2", "{t}", "9: Bad processing specification"},
        {"64-bit field", 1, "<u64", "", "{ch0[0]}", ""},
        {"empty record", 1, "<u0", "", "{t}", "8: Bad record size"},
        {"index past the values", 1, "<u8u8", ":", "{ch0[2]}", "10: Invalid identifier in output specification"},
        {"last index", 1, "<u8u8", ":", "{ch0[1]}", ""},
        {"negative index", 1, "<u8", "", "{ch[-1]}", "10: Invalid identifier in output specification"},
        {"index of t is ignored", 1, "<u8", "", "{t[99]}", ""},
    };
    // The case name is streamed into the failure message because no SCOPED_TRACE names the case.
    for (const header_case& c : cases) {
        EXPECT_EQ(construction_failure(recording_of(c)), c.expected) << c.what;
    }
}

// Width and precision in a column's conversion are each capped at 128, and the message names the
// column by its 1-based position and identifier, e.g. the third column "{ch0[0]:.0129e}" reports
// "column 3 (ch0)".
TEST(HeaderDerivationTest, FormatWidthAndPrecisionAreBounded) {
    const struct {
        const char* output_spec;
        const char* expected;
    } cases[] = {
        {"{t:128.128f}", ""},
        {"{t:-+ #0128e},{T:.128lG}", ""},
        // Leading zeros are flags before a width and plain digits in a precision.
        {"{t:000128.000128f}", ""},
        {"{t:129f}", "10: Bad output specification: column 1 (t) asks for a width above 128"},
        {"{t:.129f}", "10: Bad output specification: column 1 (t) asks for a precision above 128"},
        {"{t:129.129f}", "10: Bad output specification: column 1 (t) asks for a width above 128"},
        {"{t:5.3f},{T:1500000000.3f}", "10: Bad output specification: column 2 (T) asks for a width above 128"},
        {"{t},{n},{ch0[0]:.0129e}", "10: Bad output specification: column 3 (ch0) asks for a precision above 128"},
        // Digit runs beyond 64 bits neither wrap around nor slip through.
        {"{t:18446744073709551617f}", "10: Bad output specification: column 1 (t) asks for a width above 128"},
        {"{t:.99999999999999999999999999g}",
         "10: Bad output specification: column 1 (t) asks for a precision above 128"},
    };
    // Only the output spec varies; one channel and a "<u8" record keep every other part of the
    // header usable.
    for (const auto& c : cases) {
        EXPECT_EQ(construction_failure(recording_of({"", 1, "<u8", "", c.output_spec, ""})), c.expected)
            << c.output_spec;
    }
}

// Three channels with four 8-bit fields each and ":::" processing; the test inspects the derived
// formats, the value pointers and the metrics.
TEST(HeaderDerivationTest, FormatsAndBindings) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.25;
    r.record_spec = "<u8u8u8u8";
    r.channels = {vxgen::channel{0, 0, ":::", std::nullopt}, vxgen::channel{1, 0, ":::", std::nullopt},
                  vxgen::channel{2, 0, ":::", std::nullopt}};
    // Five items: two channel items, two common items d and k, and a bare ch.
    r.output_spec = "{ch1[3]:+.3e},{ch2},{d},{k:.1f},{ch}";
    auto opened = open_reader(r);
    auto& reader = dynamic_cast<ReaderPull&>(*opened->reader);

    // One output per braced item, so five.
    ASSERT_EQ(reader.outputs.size(), 5u);
    EXPECT_EQ(reader.outputs[0].format, "%+.3e");
    // {ch2} names no conversion and gets "%.10e".
    EXPECT_EQ(reader.outputs[1].format, "%.10e");
    EXPECT_EQ(reader.outputs[3].format, "%.1f");
    // The index carries over to the next item without brackets.
    EXPECT_EQ(reader.outputs[0].value, &reader.tables[1][slot_values + 3]);
    EXPECT_EQ(reader.outputs[1].value, &reader.tables[2][slot_values + 3]);
    // d, k and the bare ch name no channel, so they bind into common_table; the bare ch reads the
    // values slot at the carried-over index 3.
    EXPECT_EQ(reader.outputs[2].value, &reader.tables[common_table][slot_d]);
    EXPECT_EQ(reader.outputs[3].value, &reader.tables[common_table][slot_k]);
    EXPECT_EQ(reader.outputs[4].value, &reader.tables[common_table][slot_values + 3]);
    EXPECT_TRUE(reader.per_channel_rows);

    // Every table, the common one included, holds its own index plus one in slot_k and the time
    // step 0.25 in slot_d.
    for (std::size_t i = 0; i < table_count; ++i) {
        EXPECT_EQ(reader.tables[i][slot_k], static_cast<double>(i + 1));
        EXPECT_EQ(reader.tables[i][slot_d], 0.25);
    }
    // parsed has one entry per declared channel.
    EXPECT_EQ(reader.parsed.size(), 3u);
    EXPECT_EQ(opened->metrics.record_bytes, 12u);
    EXPECT_EQ(opened->metrics.row_bytes, 40u);
    // The input share is 1 / (row_bytes / record_bytes + 1) = 12 / (40 + 12) = 12/52, about
    // 0.2308.
    EXPECT_DOUBLE_EQ(opened->metrics.input_share, 1.0 / (40.0 / 12.0 + 1.0));
}

// A version '1' recording with one channel 2 carrying 2.5 and "*C", and one chunk holding the byte
// 4.
TEST(HeaderDerivationTest, ConstantReachesTheOperations) {
    vxgen::recording r;
    r.version = '1';
    r.record_spec = "<u8";
    r.channels = {vxgen::channel{2, 2.5, "*C", std::nullopt}};
    r.output_spec = "{ch2[0]}";
    r.chunks = {vxgen::chunk{2, "\x04", 0}};
    // The only row holds 10.0, which is 4 × 2.5, so the value given with the channel reaches its
    // processing.
    EXPECT_EQ(all_rows(*open_reader(r)->reader), (std::vector<std::vector<double>>{{10.0}}));
}

}  // namespace
}  // namespace vxfr::testing
