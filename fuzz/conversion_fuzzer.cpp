// The whole conversion over arbitrary bytes, every version: the recording is converted into every
// output format, in a fresh folder on a memory file system, and only vxfr::exception may leave a
// conversion. Where both the .npy and the CSV conversion succeed, the CSV text is read back and
// must be, row for row, what each column's printf format gives the .npy value.

#include "engine/conversion/csv_dialect.h"
#include "engine/writers/output_format.h"
#include "reader/reader.h"
#include "support/core/error.h"
#include "support/core/owned_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Level 5 MAT writer stages its columns in tmpfile(), which the C library makes in /tmp, on
// disk: each input would create and delete a file there. Its staging stays in memory instead, with
// the rest of the outputs.
extern "C" std::FILE* tmpfile() {
    const int descriptor = memfd_create("staging", MFD_CLOEXEC);
    return descriptor < 0 ? nullptr : fdopen(descriptor, "w+b");
}

namespace {

// Values converted per input at most: rows enough for two of the CSV writer's blocks of rows, a
// few rows of the widest recordings, and inputs that take well under a second.
constexpr std::uint64_t value_budget = std::uint64_t{1} << 18;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "conversion_fuzzer: %s\n", what.c_str());
    std::abort();
}

// A file in memory with a descriptor, as a recording opened from disk: it seeks and reads by position.
vx::owned_file input_of(const std::uint8_t* data, std::size_t size) {
    const int descriptor = memfd_create("recording", MFD_CLOEXEC);
    vx::owned_file input(descriptor < 0 ? nullptr : fdopen(descriptor, "w+b"));
    if (input == nullptr || std::fwrite(data, 1, size, input.get()) != size ||
        std::fseek(input.get(), 0, SEEK_SET) != 0)
        fail("cannot make the input file");
    return input;
}

constexpr std::string_view scratch_parent = "/dev/shm";
constexpr std::string_view scratch_prefix = "vx-conversion-fuzz-";

// A run that ends on a finding dies without removing its folder, outputs and all, which would
// otherwise take memory until the machine restarts.
void remove_abandoned_folders() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_parent, ignored)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(scratch_prefix)) continue;
        const long owner = std::strtol(name.c_str() + scratch_prefix.size(), nullptr, 10);
        if (owner > 0 && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

// A fresh folder on a memory file system, named after this process, removed with everything in it
// when the input is done.
class scratch_folder {
public:
    scratch_folder() {
        static const bool tidied = (remove_abandoned_folders(), true);
        (void)tidied;
        std::string name =
            std::string(scratch_parent) + "/" + std::string(scratch_prefix) + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(name.data()) == nullptr) fail("cannot make a folder in " + std::string(scratch_parent));
        path_ = std::move(name);
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// What the reader says of the recording before any row: the columns with their formats and the
// header text every CSV file starts with.
struct recording_facts {
    std::vector<std::string> formats;
    std::string header_text;
};

std::optional<recording_facts> facts_of(const std::uint8_t* data, std::size_t size) {
    const vx::owned_file input = input_of(data, size);
    try {
        vxfr::vx_metrics metrics{};
        const auto reader = vxfr::Reader::from(input.get(), &metrics, nullptr);
        recording_facts facts;
        for (const vxfr::Replacement& column : reader->outputs) facts.formats.push_back(column.format);
        facts.header_text = reader->header_text();
        return facts;
    } catch (const vxfr::exception&) {
        return std::nullopt;
    }
}

std::optional<vxfr::conversion_report> convert(const vxfr::output_format& format, const std::uint8_t* data,
                                               std::size_t size, vxfr::conversion_settings settings) {
    const vx::owned_file input = input_of(data, size);
    const std::string what = std::string(format.name) + " conversion";
    try {
        return format.entry(input.get(), std::move(settings));
    } catch (const vxfr::exception&) {
        return std::nullopt;
    } catch (const std::exception& e) {
        fail(what + " let out an exception other than vxfr::exception: " + e.what());
    } catch (...) {
        fail(what + " let out something that is no exception");
    }
}

std::string file_text(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) fail("cannot open " + path);
    std::string text(static_cast<std::size_t>(file.tellg()), '\0');
    if (!file.seekg(0) || !file.read(text.data(), static_cast<std::streamsize>(text.size())))
        fail("cannot read " + path);
    return text;
}

std::string only_file(const vxfr::conversion_report& report, std::string_view format) {
    if (report.files.size() != 1)
        fail(std::string(format) + " wrote " + std::to_string(report.files.size()) + " files where one was allowed");
    return report.files.front();
}

// The rows of a .npy file of `width` doubles a row, as the NumPy writer lays them out.
std::vector<double> npy_values(const std::string& bytes, std::size_t width) {
    constexpr std::string_view magic = "\x93NUMPY";
    if (bytes.size() < 12 || std::string_view(bytes).substr(0, magic.size()) != magic) fail(".npy: no magic string");
    const auto major = static_cast<unsigned char>(bytes[6]);
    if (major < 1 || major > 3) fail(".npy: version " + std::to_string(major));
    const std::size_t length_bytes = major == 1 ? 2 : 4;
    std::size_t dictionary_length = 0;
    for (std::size_t i = 0; i < length_bytes; ++i)
        dictionary_length |= std::size_t{static_cast<unsigned char>(bytes[8 + i])} << (8 * i);
    const std::size_t data_start = 8 + length_bytes + dictionary_length;
    if (data_start > bytes.size() || data_start % 16 != 0 || bytes[data_start - 1] != '\n')
        fail(".npy: header length " + std::to_string(dictionary_length) + " in a file of " +
             std::to_string(bytes.size()) + " bytes");
    const std::string_view dictionary = std::string_view(bytes).substr(8 + length_bytes, dictionary_length);

    // Names have their quotes escaped, so "'<f8')" only ends a field.
    std::size_t fields = 0;
    for (std::size_t at = dictionary.find("'<f8')"); at != std::string_view::npos;
         at = dictionary.find("'<f8')", at + 1))
        ++fields;
    if (fields != width) fail(".npy: " + std::to_string(fields) + " fields for " + std::to_string(width) + " columns");
    constexpr std::string_view shape = "'shape':(";
    std::size_t at = dictionary.find(shape);
    if (at == std::string_view::npos) fail(".npy: no shape");
    std::uint64_t rows = 0;
    for (at += shape.size(); at < dictionary.size() && dictionary[at] >= '0' && dictionary[at] <= '9'; ++at)
        rows = rows * 10 + static_cast<std::uint64_t>(dictionary[at] - '0');
    if (dictionary.substr(at, 3) != ", )") fail(".npy: shape not a row count: " + std::string(dictionary));

    if (bytes.size() - data_start != rows * width * sizeof(double))
        fail(".npy: " + std::to_string(rows) + " rows of " + std::to_string(width) + " columns in " +
             std::to_string(bytes.size() - data_start) + " bytes of data");
    std::vector<double> values(rows * width);
    if (!values.empty()) std::memcpy(values.data(), bytes.data() + data_start, values.size() * sizeof(double));
    return values;
}

// Text for a message, its line ends and other control bytes made visible.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string printf_of(const std::string& format, double value) {
    char buffer[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) fail("printf cannot give " + format);
    return {buffer, static_cast<std::size_t>(n)};
}

// Reads the CSV text field by field, each field being the one expected next, and stops at the
// first that is not.
void expect_csv_of_npy(const std::string& csv, const std::vector<double>& values, const recording_facts& facts) {
    const vxfr::csv_dialect dialect;
    const std::size_t width = facts.formats.size();
    const std::size_t rows = values.size() / width;
    // The writer prints the header text with "%s": a NUL byte in it ends the copy.
    std::string header = dialect.header_text(facts.header_text, {});
    header.resize(std::min(header.size(), header.find('\0')));
    if (!std::string_view(csv).starts_with(header)) fail("CSV does not start with the recording's header text");

    std::size_t at = header.size();
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            const double value = values[row * width + column];
            const std::string expected = printf_of(facts.formats[column], value) +
                                         std::string(column + 1 < width ? dialect.separator() : dialect.line_end());
            if (csv.compare(at, expected.size(), expected) == 0) {
                at += expected.size();
                continue;
            }
            if (at == csv.size()) fail("CSV has " + std::to_string(row) + " rows, .npy " + std::to_string(rows));
            char bits[32];
            std::snprintf(bits, sizeof bits, "%a", value);
            fail("CSV row " + std::to_string(row + 1) + " of " + std::to_string(rows) + ", column " +
                 std::to_string(column + 1) + " of " + std::to_string(width) + ", format \"" + facts.formats[column] +
                 "\", .npy value " + bits + ": expected \"" + shown(expected) + "\", found \"" +
                 shown(csv.substr(at, expected.size() + 8)) + "\"");
        }
    }
    if (at != csv.size())
        fail("CSV goes on after the " + std::to_string(rows) + " rows of the .npy file: \"" +
             shown(csv.substr(at, 80)) + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<recording_facts> facts = facts_of(data, size);
    const std::uint64_t width = facts ? facts->formats.size() : 1;

    const scratch_folder folder;
    std::optional<vxfr::conversion_report> csv;
    std::optional<vxfr::conversion_report> npy;
    const auto convert_into = [&](const vxfr::output_format& format, vxfr::mat_version mat_version,
                                  const std::string& name) {
        vxfr::conversion_settings settings;
        settings.output_name = folder / name;
        settings.limits.row_count_limit = std::max<std::uint64_t>(1, value_budget / width);
        settings.limits.max_output_files = 1;
        settings.mat_version = mat_version;
        return convert(format, data, size, std::move(settings));
    };
    for (const vxfr::output_format& format : vxfr::output_formats()) {
        const std::string name = "recording." + std::string(format.extension);
        std::optional<vxfr::conversion_report> report = convert_into(format, vxfr::mat_version::level5, name);
        if (format.value == DEVezoVerurizurFormatCSV) csv = std::move(report);
        if (format.value == DEVezoVerurizurFormatNumPy) npy = std::move(report);
        if (format.value == DEVezoVerurizurFormatMATLAB)
            convert_into(format, vxfr::mat_version::v7_3, "recording-v73." + std::string(format.extension));
    }

    if (!csv || !npy) return 0;
    if (!facts) fail("the conversions read a recording the reader refuses");
    if (csv->rows != npy->rows)
        fail("CSV reports " + std::to_string(csv->rows) + " rows, .npy " + std::to_string(npy->rows));
    const std::vector<double> values = npy_values(file_text(only_file(*npy, "npy")), facts->formats.size());
    if (values.size() != npy->rows * width)
        fail(".npy holds " + std::to_string(values.size() / width) + " rows, its report " + std::to_string(npy->rows));
    expect_csv_of_npy(file_text(only_file(*csv, "csv")), values, *facts);
    return 0;
}
