#include "tests/reader/reader_fixture.h"

#include <stdexcept>

namespace vxfr::testing {

file_ptr stream_of(const std::string& bytes) {
    file_ptr file(std::tmpfile());
    if (!file) throw std::runtime_error("tmpfile failed");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        throw std::runtime_error("fwrite failed");
    std::rewind(file.get());
    return file;
}

std::unique_ptr<opened_reader> open_reader(const std::string& bytes) {
    auto opened = std::make_unique<opened_reader>();
    opened->file = stream_of(bytes);
    opened->reader = Reader::from(opened->file.get(), &opened->metrics, nullptr);
    return opened;
}

std::unique_ptr<opened_reader> open_reader(const vxgen::recording& recording) {
    return open_reader(vxgen::write(recording));
}

std::vector<std::vector<double>> all_rows(Reader& reader) {
    std::vector<std::vector<double>> rows;
    while (reader.return_record() != nullptr) {
        std::vector<double> row;
        for (const Replacement& column : reader.outputs) row.push_back(*column.value);
        rows.push_back(std::move(row));
    }
    return rows;
}

vxgen::recording basic_recording(char version) {
    vxgen::recording r;
    r.version = version;
    r.time_step = 0.5;
    r.record_spec = "<u8";
    const std::int64_t first = version == '1' ? 1 : 0;
    r.channels = {vxgen::channel{first, 0.0, "", std::nullopt}};
    r.output_spec = "{t},{ch" + std::to_string(first) + "[0]}";
    r.comment = "% Time, Value\r\n";
    return r;
}

}  // namespace vxfr::testing
