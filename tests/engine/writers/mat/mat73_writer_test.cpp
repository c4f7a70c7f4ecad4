/*
 * Converts table recordings to MAT 7.3 through vx_to_mat and reads every output back with the HDF5
 * C library. read_back opens the "tarn" group and collects several things into a mat73_contents:
 * the MATLAB_class attributes, the MATLAB_fields names, the data matrix (or, in the empty form,
 * its stored dimensions), the three texts, and the legend cell, whose object references it
 * follows. The tests compare these against the fixture table, transposed by table_columns into the
 * column-after-column order of the data. Every HDF5 id passes through ok and own, so a failed call
 * throws and each opened object is closed when its handle leaves scope.
 */
#include "engine/writers/mat/mat73_writer.h"
#include "engine/writers/mat/mat_writer.h"
#include "support/core/version.h"
#include "tests/engine/recording_fixture.h"
#include "tests/engine/row_table_fixture.h"

#include <gtest/gtest.h>

#include <hdf5.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// MAT 7.3 files read back through the HDF5 library: the layout MATLAB's readers go by (classes,
// reversed dimensions, UTF-16 texts, a cell of references, the empty form) and every value.
namespace vxfr::testing {
namespace {

using detail::h5_handle;

// HDF5 calls report failure with a negative id or status. Throwing here stops the read at the
// first failure instead of passing an invalid id on, and a valid id is returned unchanged so calls
// can be wrapped inline.
hid_t ok(hid_t id, const char* call) {
    if (id < 0) throw std::runtime_error(std::string(call) + " failed while reading back");
    return id;
}

// Checks the id, then gives it to an h5_handle that calls `close` on it when the handle is
// destroyed.
h5_handle own(hid_t id, const char* call, h5_handle::closer close) { return h5_handle(ok(id, call), close, "close"); }

// MATLAB_class as stored: its text, and whether its type is a null-terminated ASCII string of
// exactly the text's length.
struct class_attribute {
    std::string text;
    // Starts false and is set only when every condition in read_class holds.
    bool exact = false;
};

class_attribute read_class(hid_t object) {
    const h5_handle attribute = own(H5Aopen(object, "MATLAB_class", H5P_DEFAULT), "H5Aopen", H5Aclose);
    const h5_handle type = own(H5Aget_type(attribute.get()), "H5Aget_type", H5Tclose);
    const std::size_t size = H5Tget_size(type.get());
    // The buffer is exactly the fixed type's size, so a terminator counted in that size shows up
    // as a '\0'. For example, "struct" stored with size 7 reads as "struct\0", which fails both
    // the text comparison and `exact`.
    std::string text(size, '\0');
    ok(H5Aread(attribute.get(), type.get(), text.data()), "H5Aread");
    const bool exact = H5Tget_class(type.get()) == H5T_STRING && H5Tis_variable_str(type.get()) == 0 &&
                       H5Tget_strpad(type.get()) == H5T_STR_NULLTERM && H5Tget_cset(type.get()) == H5T_CSET_ASCII &&
                       text.find('\0') == std::string::npos;
    return {text, exact};
}

std::vector<hsize_t> dims_of(hid_t dataset) {
    const h5_handle space = own(H5Dget_space(dataset), "H5Dget_space", H5Sclose);
    // HDF5 lists dimensions in the reverse of MATLAB's order, so a MATLAB 1 x n array reads here
    // as {n, 1}.
    std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space.get())));
    H5Sget_simple_extent_dims(space.get(), dims.data(), nullptr);
    return dims;
}

bool has_attribute(hid_t object, const char* name) { return H5Aexists(object, name) > 0; }

// A character array as UTF-16 units; the empty form reads as no units.
std::u16string read_text(hid_t dataset) {
    if (read_class(dataset).text != "char") throw std::runtime_error("not a char array");
    // The empty form's dataset holds dimensions rather than characters, so it has to be recognised
    // before its dims or contents are read.
    if (has_attribute(dataset, "MATLAB_empty")) return {};
    const std::vector<hsize_t> dims = dims_of(dataset);
    if (dims.size() != 2 || dims[1] != 1) throw std::runtime_error("not a 1 x n char array");
    std::u16string units(dims[0], u'\0');
    // Reads one uint16 per UTF-16 unit, so n counts units rather than characters: U+1D11E takes
    // two.
    ok(H5Dread(dataset, H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, units.data()), "H5Dread");
    return units;
}

// Opens the named dataset under `parent` and closes it once the text has been read.
std::u16string read_text(hid_t parent, const char* name) {
    const h5_handle dataset = own(H5Dopen2(parent, name, H5P_DEFAULT), "H5Dopen2", H5Dclose);
    return read_text(dataset.get());
}

struct mat73_contents {
    std::string user_block;
    std::map<std::string, class_attribute> classes;  // of "tarn" and of each field
    std::vector<std::string> fields;
    std::vector<hsize_t> data_dims;
    std::vector<double> values;             // column after column
    std::vector<std::uint64_t> empty_dims;  // the values of an empty "data"
    // Stays -1 for the empty form, where no filters are read.
    int data_filters = -1;
    std::u16string comment, version, timestamp;
    std::vector<std::u16string> legend;
};

mat73_contents read_back(const std::string& path) {
    mat73_contents got;
    // Only the first 128 bytes of this block are checked by the tests.
    got.user_block = read_file(path).substr(0, 512);
    const h5_handle file = own(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), "H5Fopen", H5Fclose);
    const h5_handle tarn = own(H5Gopen2(file.get(), "tarn", H5P_DEFAULT), "H5Gopen2", H5Gclose);
    got.classes["tarn"] = read_class(tarn.get());
    {
        const h5_handle fields = own(H5Aopen(tarn.get(), "MATLAB_fields", H5P_DEFAULT), "H5Aopen", H5Aclose);
        const h5_handle type = own(H5Aget_type(fields.get()), "H5Aget_type", H5Tclose);
        const h5_handle space = own(H5Aget_space(fields.get()), "H5Aget_space", H5Sclose);
        // Holds one variable-length entry per field name. HDF5 allocates each entry's bytes during
        // the read.
        std::vector<hvl_t> names(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space.get())));
        ok(H5Aread(fields.get(), type.get(), names.data()), "H5Aread");
        for (const hvl_t& name : names) got.fields.emplace_back(static_cast<const char*>(name.p), name.len);
        // Frees what H5Aread allocated, after the names have been copied out of it.
        H5Dvlen_reclaim(type.get(), space.get(), H5P_DEFAULT, names.data());
    }
    for (const char* field : {"comment", "data", "legend", "version", "timestamp"}) {
        const h5_handle dataset = own(H5Dopen2(tarn.get(), field, H5P_DEFAULT), "H5Dopen2", H5Dclose);
        got.classes[field] = read_class(dataset.get());
    }
    const h5_handle data = own(H5Dopen2(tarn.get(), "data", H5P_DEFAULT), "H5Dopen2", H5Dclose);
    // In the empty form the dataset stores the two dimensions as uint64, and the test expects {0,
    // columns}.
    if (has_attribute(data.get(), "MATLAB_empty")) {
        got.empty_dims.resize(2);
        ok(H5Dread(data.get(), H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, got.empty_dims.data()), "H5Dread");
    } else {
        got.data_dims = dims_of(data.get());
        // The at() calls throw if the dataset has fewer than two dimensions. With HDF5 dims
        // {columns, rows}, the rows of one column are contiguous, so the values come out column
        // after column.
        got.values.resize(got.data_dims.at(0) * got.data_dims.at(1));
        ok(H5Dread(data.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, got.values.data()), "H5Dread");
        const h5_handle creation = own(H5Dget_create_plist(data.get()), "H5Dget_create_plist", H5Pclose);
        // The test expects 2 filters when compression is set and none when it is 0.
        got.data_filters = H5Pget_nfilters(creation.get());
    }
    got.comment = read_text(tarn.get(), "comment");
    got.version = read_text(tarn.get(), "version");
    got.timestamp = read_text(tarn.get(), "timestamp");
    const h5_handle legend = own(H5Dopen2(tarn.get(), "legend", H5P_DEFAULT), "H5Dopen2", H5Dclose);
    if (!has_attribute(legend.get(), "MATLAB_empty")) {
        const std::vector<hsize_t> dims = dims_of(legend.get());
        if (dims.size() != 2 || dims[1] != 1) throw std::runtime_error("not a 1 x c cell");
        // Holds one object reference per cell entry, and each reference points to a char dataset.
        std::vector<hobj_ref_t> references(dims[0]);
        ok(H5Dread(legend.get(), H5T_STD_REF_OBJ, H5S_ALL, H5S_ALL, H5P_DEFAULT, references.data()), "H5Dread");
        for (hobj_ref_t& reference : references) {
            const h5_handle entry =
                own(H5Rdereference2(legend.get(), H5P_DEFAULT, H5R_OBJECT, &reference), "H5Rdereference2", H5Oclose);
            got.legend.push_back(read_text(entry.get()));
        }
    }
    return got;
}

// The values of rows first_row .. first_row + rows - 1, column after column.
std::vector<double> table_columns(const row_table& table, std::uint64_t first_row, std::uint64_t rows) {
    // Transposes the table's row-major values. For example, with 2 columns and 2 rows, {a0, b0,
    // a1, b1} becomes {a0, a1, b0, b1}.
    const std::vector<double> by_row = table_rows(table, first_row, rows);
    std::vector<double> by_column(by_row.size());
    for (std::uint64_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < table.columns; ++c) by_column[c * rows + r] = by_row[r * table.columns + c];
    return by_column;
}

std::vector<std::string> convert_mat73(std::FILE* input, const std::string& output, std::uint64_t row_limit,
                                       unsigned compression) {
    conversion_settings settings;
    settings.output_name = output;
    // The middle limit is the row count per file: 10000 splits 25000 rows into run-1, run-2 and
    // run-3, and 0 leaves one file.
    settings.limits = {0, row_limit, 0};
    settings.mat_version = vxfr::mat_version::v7_3;
    // 0 writes the data without filters; the "deflated" case passes 6.
    settings.hdf5_compression = compression;
    // Through the format table's entry: the version in the settings picks the layout.
    return vx_to_mat(input, std::move(settings)).files;
}

struct read_back_case {
    const char* label;
    row_table table;
    std::uint64_t row_limit;
    unsigned compression;
    std::vector<std::u16string> legend;
    std::u16string timestamp;
    std::vector<expected_file> files;
};

TEST(Mat73Writer, LibraryReadsTheStructOfEveryFileBack) {
    // 2 columns: 262144 rows to a block of the writer.
    // clang-format off
    const read_back_case cases[] = {
        {"three named columns", {"% Tarn\r\n% Acquired 2024-05-06 07:08:09\r\n% time, volts, amps\r\n", 3, 5}, 0, 0,
         {u"time", u"volts", u"amps"}, u"2024-05-06 07:08:09", {{"run.mat", 0, 5}}},
        {"non-ASCII names, one beyond U+FFFF", {"% T \xC2\xB0" "C, \xF0\x9D\x84\x9E\r\n", 2, 3}, 0, 0,
         {u"T \u00B0C", u"\U0001D11E"}, u"", {{"run.mat", 0, 3}}},
        {"names padded with ?, duplicates kept", {"ch, ch\r\n", 3, 2}, 0, 0, {u"ch", u"ch", u"?"}, u"",
         {{"run.mat", 0, 2}}},
        {"no rows: the empty form", {"a, b\r\n", 2, 0}, 0, 0, {u"a", u"b"}, u"", {{"run.mat", 0, 0}}},
        {"a block and a row", {"a, b\r\n", 2, 262145}, 0, 0, {u"a", u"b"}, u"", {{"run.mat", 0, 262145}}},
        {"deflated", {"a, b\r\n", 2, 262145}, 0, 6, {u"a", u"b"}, u"", {{"run.mat", 0, 262145}}},
        {"split: each file its own rows", {"a, b\r\n", 2, 25000}, 10000, 0, {u"a", u"b"}, u"",
         {{"run-1.mat", 0, 10000}, {"run-2.mat", 10000, 10000}, {"run-3.mat", 20000, 5000}}},
    };
    // clang-format on
    for (const read_back_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(c.table));
        const std::vector<std::string> outputs =
            convert_mat73(input.get(), dir / "run.mat", c.row_limit, c.compression);
        std::vector<std::string> expected_outputs;
        for (const expected_file& file : c.files) expected_outputs.push_back(dir / file.name);
        ASSERT_EQ(outputs, expected_outputs);
        // Checked after the conversion and before any read-back, so it counts only objects the
        // writer left open.
        EXPECT_EQ(H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_ALL), 0);

        for (const expected_file& file : c.files) {
            SCOPED_TRACE(file.name);
            const mat73_contents got = read_back(dir / file.name);
            // The user block starts with MATLAB's header text for 7.3.
            EXPECT_EQ(got.user_block.substr(0, 20), "MATLAB 7.3 MAT-file,");
            // From offset 116 the expected bytes are eight zeros, the two bytes 0x00 0x02, and
            // "IM".
            EXPECT_EQ(got.user_block.substr(116, 12), std::string(8, '\0') + std::string("\x00\x02IM", 4));
            EXPECT_EQ(got.fields, (std::vector<std::string>{"comment", "data", "legend", "version", "timestamp"}));
            const std::map<std::string, std::string> classes{{"tarn", "struct"},  {"comment", "char"},
                                                             {"data", "double"},  {"legend", "cell"},
                                                             {"version", "char"}, {"timestamp", "char"}};
            for (const auto& [name, text] : classes) {
                EXPECT_EQ(got.classes.at(name).text, text) << name;
                EXPECT_TRUE(got.classes.at(name).exact) << name;
            }
            // A file with no rows uses the empty form, so there are no data dims, values or filter
            // count to check.
            if (file.rows == 0) {
                EXPECT_EQ(got.empty_dims, (std::vector<std::uint64_t>{0, c.table.columns}));
            } else {
                // HDF5 order {columns, rows} corresponds to MATLAB's rows x columns.
                EXPECT_EQ(got.data_dims, (std::vector<hsize_t>{c.table.columns, file.rows}));
                EXPECT_TRUE(got.values == table_columns(c.table, file.first_row, file.rows)) << "the values differ";
                EXPECT_EQ(got.data_filters, c.compression != 0 ? 2 : 0);
            }
            // Placing the u"" prefix before the macro makes the project version a UTF-16 literal.
            EXPECT_EQ(got.version, u"" VX_PROJECT_VERSION);
            EXPECT_EQ(got.timestamp, c.timestamp);
            EXPECT_EQ(got.legend, c.legend);
        }
    }
}

// Texts are MATLAB's UTF-16 units of the text's code points; ill-formed UTF-8 becomes U+FFFD.
TEST(Mat73Writer, CommentIsTheHeaderTextInUtf16) {
    struct text_case {
        const char* label;
        std::string comment;
        std::u16string units;
    };
    const text_case cases[] = {
        {"ASCII", "a, b\r\n", u"a, b\r\n"},
        {"two-byte sequences",
         "\xC2\xB0"
         "C, b\r\n",
         u"\u00B0C, b\r\n"},
        {"a surrogate pair", "\xF0\x9D\x84\x9E, b\r\n", u"\U0001D11E, b\r\n"},
        {"ill-formed byte", "\xFF, b\r\n", u"\uFFFD, b\r\n"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        // A table of 2 columns and 1 row whose header text is the case's comment.
        const vx::owned_file input = input_of(table_recording({c.comment, 2, 1}));
        convert_mat73(input.get(), dir / "run.mat", 0, 0);
        EXPECT_EQ(read_back(dir / "run.mat").comment, c.units);
    }
}

// The settings here set no MAT version, and the file begins with the level 5 header text.
TEST(Mat73Writer, LevelFiveStaysTheDefault) {
    temp_folder dir;
    const vx::owned_file input = input_of(table_recording({"a, b\r\n", 2, 3}));
    run_conversion(vx_to_mat, input.get(), dir / "run.mat", {}, 262144, {}, {});
    EXPECT_EQ(read_file(dir / "run.mat").substr(0, 20), "MATLAB 5.0 MAT-file\n");
}

}  // namespace
}  // namespace vxfr::testing
