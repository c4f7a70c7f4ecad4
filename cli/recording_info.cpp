#include "cli/recording_info.h"

#include "engine/header_text.h"
#include "reader/reader.h"
#include "reader/string_view_helpers.h"

#include <charconv>
#include <string_view>

namespace vxconvert {

namespace {

// The shortest text that reads back as the same double.
std::string number_text(double value) {
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
    return failure == std::errc{} ? std::string(text, end) : std::string("?");
}

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// How the output specification names the column: channel values with their index.
std::string column_source(const vxfr::Replacement& column) {
    if (!column.name.starts_with('c')) return column.name;
    return column.name + "[" + std::to_string(column.index) + "]";
}

}  // namespace

std::string describe_recording(std::FILE* input) {
    vxfr::vx_metrics metrics{};
    const std::unique_ptr<vxfr::Reader> reader = vxfr::Reader::from(input, &metrics, nullptr);
    const vxfr::Reader::Header& header = reader->header;

    std::string text;
    text += "Version:     " + std::string(1, reader->version) + "\n";
    text += "Time base:   step " + number_text(header.time_step) + ", start " + std::to_string(header.start_time) +
            ", offset " + number_text(header.time_offset) + "\n";
    text += "Info:        byte " + std::to_string(header.info_byte) + ", number " +
            std::to_string(header.info_number) + "\n";
    text += "Channels:    " + std::to_string(header.channels.size()) + "\n";
    for (const vxfr::ChannelSpec& channel : header.channels) {
        text += "  channel " + std::to_string(channel.number) + ": record \"" + channel.record_spec +
                "\", processing \"" + channel.processing_spec + "\", constant " + number_text(channel.constant) + "\n";
    }
    text += "Output:      " + header.output_spec + "\n";
    text += "Columns:     " + std::to_string(reader->outputs.size()) + "\n";
    const std::vector<std::string> names = vxfr::column_names(header.comment, reader->outputs.size());
    for (std::size_t i = 0; i < reader->outputs.size(); ++i) {
        const vxfr::Replacement& column = reader->outputs[i];
        text += "  " + padded(std::to_string(i + 1), 4) + padded(column_source(column), 10) +
                padded(column.format, 10) + names[i] + "\n";
    }
    text += "Header text:\n";
    for (const std::string_view line : vxfr::string_view_split(header.comment, "\r\n")) {
        text += "  ";
        text += line;
        text += "\n";
    }
    return text;
}

}  // namespace vxconvert
