/*
 * Builds the --info report of one recording from the facts that read_recording_facts gathers from
 * the open input: header fields, the survey of its rows and data end, its channels and its output
 * columns. The report is either aligned text or one JSON object. Both forms reserve their whole
 * size up front with report_bytes. Both append the large specification strings on their own, so a
 * specification of megabytes is not copied more than once. The JSON form also names the
 * recording's path, the converter version and the input byte counts, which the text form leaves
 * out.
 */
#include "cli/recording_info.h"

#include "cli/json_text.h"
#include "engine/inspect/recording_facts.h"
#include "support/core/error.h"
#include "support/core/iso_time.h"
#include "support/core/string_view_helpers.h"
#include "support/core/version.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace vxconvert {

namespace {

// The shortest text that reads back as the same double.
std::string number_text(double value) {
    // Unlike json_number, NaN and the infinities come out as to_chars spells them; only a buffer
    // too small gives "?".
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
    return failure == std::errc{} ? std::string(text, end) : std::string("?");
}

std::string padded(std::string text, std::size_t width) {
    // Text is never cut: text at or past the width comes back whole, which is why the widths below
    // add a column for a space.
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Room for a report at once, or nearly: the specifications, output specification and header text
// it shows whole, the header text once more for the names, and a line of each channel and column.
// With a specification of megabytes, a report grown by doubling would hold it twice while copying.
std::size_t report_bytes(const vxfr::recording_facts& facts) {
    const vxfr::Reader::Header& header = facts.header;
    std::size_t bytes = 1024 + header.output_spec.size() + 2 * header.comment.size();
    for (const vxfr::ChannelSpec& channel : header.channels)
        bytes += 128 + channel.record_spec.size() + channel.processing_spec.size();
    // A fixed 128 bytes per channel and per column cover the labels and numbers around each entry.
    return bytes + 128 * facts.columns.size();
}

}  // namespace

std::string describe_recording(std::FILE* input) {
    const vxfr::recording_facts facts = vxfr::read_recording_facts(input);
    const vxfr::Reader::Header& header = facts.header;
    const vxfr::recording_survey& survey = facts.survey;

    std::string text;
    text.reserve(report_bytes(facts));
    // The version is a single character, shown as it is.
    text += "Version:     " + std::string(1, facts.version) + "\n";
    text += "Time base:   step " + number_text(header.time_step) + ", start " + std::to_string(header.start_time) +
            ", offset " + number_text(header.time_offset) + "\n";
    text += "Info:        byte " + std::to_string(header.info_byte) + ", number " + std::to_string(header.info_number) +
            "\n";
    text += "Rows:        " + std::to_string(survey.rows) + "\n";
    // last_time is dereferenced whenever first_time is set.
    if (survey.first_time) {
        text += "Start:       " + vxfr::iso8601_utc(*survey.first_time) + "\n";
        text += "End:         " + vxfr::iso8601_utc(*survey.last_time) + "\n";
        text += "Duration:    " + number_text(survey.duration) + " s\n";
    }
    text += "Data end:    " + vxfr::describe(survey.end) + "\n";
    text += "Channels:    " + std::to_string(header.channels.size()) + "\n";
    // A specification may run to megabytes: it is appended on its own, not first summed with its
    // neighbours into one more copy.
    for (const vxfr::ChannelSpec& channel : header.channels) {
        text += "  channel " + std::to_string(channel.number) + ": record \"";
        text += channel.record_spec;
        text += "\", processing \"";
        text += channel.processing_spec;
        text += "\", constant " + number_text(channel.constant) + "\n";
    }
    text += "Output:      ";
    text += header.output_spec;
    text += "\n";
    text += "Columns:     " + std::to_string(facts.columns.size()) + "\n";
    // The usual widths, wider where an entry would otherwise run into the next one.
    std::size_t source_width = 10;
    std::size_t format_width = 10;
    // Each width is the longest entry plus one space, and at least 10: a source of 12 characters
    // makes a 13-column field.
    for (const vxfr::column_facts& column : facts.columns) {
        source_width = std::max(source_width, column.source.size() + 1);
        format_width = std::max(format_width, column.format.size() + 1);
    }
    // The number column fits the largest number plus a space, and is at least 4 wide: 1500 columns
    // give 5.
    const std::size_t number_width = std::max<std::size_t>(4, std::to_string(facts.columns.size()).size() + 1);
    for (std::size_t i = 0; i < facts.columns.size(); ++i) {
        const vxfr::column_facts& column = facts.columns[i];
        // The fields are number, source and format, each padded, then the name unpadded as the
        // last field.
        text += "  " + padded(std::to_string(i + 1), number_width) + padded(column.source, source_width) +
                padded(column.format, format_width) + column.name + "\n";
    }
    text += "Header text:\n";
    // Each line of the header text is indented two spaces under the heading.
    for (const std::string_view line : vxfr::string_view_split(header.comment, "\r\n")) {
        text += "  ";
        text += line;
        text += "\n";
    }
    return text;
}

std::string describe_recording_json(std::FILE* input, std::string_view path) {
    const vxfr::recording_facts facts = vxfr::read_recording_facts(input);
    const vxfr::Reader::Header& header = facts.header;
    const vxfr::recording_survey& survey = facts.survey;

    std::string json;
    // The path is added to the size because only the JSON form carries it.
    json.reserve(report_bytes(facts) + path.size());
    json += "{\"recording\":" + json_string(path);
    json += ",\"version\":" + std::string(1, facts.version);
    json += ",\"converter_version\":" + json_string(vxfr::vx_version_string());
    json += ",\"time_base\":{\"step\":" + json_number(header.time_step) +
            ",\"start\":" + std::to_string(header.start_time) + ",\"offset\":" + json_number(header.time_offset) + "}";
    json += ",\"info\":{\"byte\":" + std::to_string(header.info_byte) +
            ",\"number\":" + std::to_string(header.info_number) + "}";
    json += ",\"rows\":" + std::to_string(survey.rows);
    if (survey.first_time) {
        json += ",\"start\":" + json_string(vxfr::iso8601_utc(*survey.first_time)) +
                ",\"end\":" + json_string(vxfr::iso8601_utc(*survey.last_time)) +
                ",\"duration\":" + json_number(survey.duration);
    }
    json += ",\"input_bytes\":" + std::to_string(survey.input_bytes);
    if (survey.input_size) json += ",\"input_size\":" + std::to_string(*survey.input_size);
    json += ",\"data_end\":{\"kind\":\"" + std::string(vxfr::kind_name(survey.end.how)) + "\"";
    // The data end is given as raw facts for scripts: its kind, whether it counts as early, where
    // it stopped, and the sentence the text report prints.
    json += ",\"early\":" + std::string(vxfr::ended_early(survey.end) ? "true" : "false");
    json += ",\"at_byte\":" + std::to_string(survey.end.at_byte);
    if (survey.end.chunk_end) json += ",\"chunk_end\":" + std::to_string(*survey.end.chunk_end);
    // A channel number only means something for an unlisted channel, so it is written only then.
    if (survey.end.how == vxfr::data_end::kind::unlisted_channel)
        json += ",\"channel\":" + std::to_string(survey.end.channel);
    json += ",\"text\":" + json_string(vxfr::describe(survey.end)) + "}";
    json += ",\"channels\":[";
    for (std::size_t i = 0; i < header.channels.size(); ++i) {
        const vxfr::ChannelSpec& channel = header.channels[i];
        // Each element after the first is preceded by a comma.
        json += i == 0 ? "{" : ",{";
        // As for the text report: a specification goes in on its own.
        json += "\"number\":" + std::to_string(channel.number) + ",\"record\":";
        json += json_string(channel.record_spec);
        json += ",\"processing\":";
        json += json_string(channel.processing_spec);
        json += ",\"constant\":" + json_number(channel.constant) + "}";
    }
    json += "],\"output\":";
    json += json_string(header.output_spec);
    json += ",\"columns\":[";
    for (std::size_t i = 0; i < facts.columns.size(); ++i) {
        const vxfr::column_facts& column = facts.columns[i];
        json += i == 0 ? "{" : ",{";
        // Columns are numbered from 1, as in the text report.
        json += "\"number\":" + std::to_string(i + 1) + ",\"name\":" + json_string(column.name) +
                ",\"format\":" + json_string(column.format) + ",\"source\":" + json_string(column.source) + "}";
    }
    json += "],\"header_text\":";
    // The header text goes in whole, not split into lines as the text report shows it.
    json += json_string(header.comment);
    json += "}";
    return json;
}

}  // namespace vxconvert
