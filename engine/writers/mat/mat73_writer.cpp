#include "engine/writers/mat/mat73_writer.h"

#include "engine/conversion/header_text.h"
#include "engine/writers/hdf5/h5_serial.h"
#include "engine/writers/mat/mat_layout.h"
#include "engine/writers/rows_to_columns.h"
#include "support/core/exact_io.h"
#include "support/core/utf8.h"
#include "support/core/version.h"

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vxfr {

namespace {

using detail::h5_check;
using detail::h5_handle;
using detail::h5_owned;

// MATLAB finds its header in the HDF5 user block, which the library leaves to us.
constexpr hsize_t user_block_size = 512;
constexpr std::size_t header_text_size = 116;
// Rows per block handed to the second thread, and per chunk of "data": a block fills whole chunks.
constexpr std::size_t block_bytes = std::size_t{4} << 20;

// "MATLAB 7.3 MAT-file, ..." padded with spaces, then a subsystem offset of zero, the version
// 0x0200 and the endian indicator "IM" (little-endian, as every value here is written).
std::array<unsigned char, user_block_size> matlab_header(std::time_t now) {
    // Spelled out, not strftime's %a and %b: MATLAB's header is English whatever the locale.
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&now, &local);
    char text[header_text_size + 1];
    std::snprintf(text, sizeof text,
                  "MATLAB 7.3 MAT-file, Platform: GLNXA64, Created on: %s %s %2d %02d:%02d:%02d %d HDF5 schema 1.00 .",
                  days[local.tm_wday], months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  local.tm_year + 1900);
    std::array<unsigned char, user_block_size> header{};
    const std::string_view written(text);
    std::fill_n(header.begin(), header_text_size, ' ');
    std::copy(written.begin(), written.end(), header.begin());
    header[124] = 0x00;
    header[125] = 0x02;
    header[126] = 'I';
    header[127] = 'M';
    return header;
}

h5_handle scalar_space() { return h5_owned(H5Screate(H5S_SCALAR), "H5Screate", H5Sclose, "H5Sclose"); }

h5_handle simple_space(std::initializer_list<hsize_t> dims) {
    const std::vector<hsize_t> sizes(dims);
    return h5_owned(H5Screate_simple(static_cast<int>(sizes.size()), sizes.data(), nullptr), "H5Screate_simple",
                    H5Sclose, "H5Sclose");
}

void write_attribute(hid_t object, const char* name, hid_t type, hid_t space, const void* value) {
    h5_handle attribute =
        h5_owned(H5Acreate2(object, name, type, space, H5P_DEFAULT, H5P_DEFAULT), "H5Acreate2", H5Aclose, "H5Aclose");
    h5_check(H5Awrite(attribute.get(), type, value), "H5Awrite");
    attribute.close();
}

// A fixed-length, null-terminated ASCII string of exactly the text's length: matio takes a
// null-padded "double" for an empty variable, and one byte less would store "doubl".
void write_class(hid_t object, std::string_view matlab_class) {
    h5_handle type = h5_owned(H5Tcopy(H5T_C_S1), "H5Tcopy", H5Tclose, "H5Tclose");
    h5_check(H5Tset_size(type.get(), matlab_class.size()), "H5Tset_size");
    h5_check(H5Tset_strpad(type.get(), H5T_STR_NULLTERM), "H5Tset_strpad");
    write_attribute(object, "MATLAB_class", type.get(), scalar_space().get(), matlab_class.data());
    type.close();
}

// The field names as MATLAB lists them: each a variable-length array of one-byte characters.
void write_fields(hid_t group) {
    h5_handle character = h5_owned(H5Tcopy(H5T_C_S1), "H5Tcopy", H5Tclose, "H5Tclose");
    h5_handle type = h5_owned(H5Tvlen_create(character.get()), "H5Tvlen_create", H5Tclose, "H5Tclose");
    std::array<hvl_t, tarn_field_names.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        names[i].len = tarn_field_names[i].size();
        names[i].p = const_cast<char*>(tarn_field_names[i].data());
    }
    write_attribute(group, "MATLAB_fields", type.get(), simple_space({names.size()}).get(), names.data());
    type.close();
    character.close();
}

// An empty array as MATLAB stores one: its dimensions as the values, marked empty.
void write_empty(hid_t parent, const char* name, std::string_view matlab_class, std::uint64_t rows,
                 std::uint64_t columns) {
    const std::array<std::uint64_t, 2> dims{rows, columns};
    h5_handle space = simple_space({dims.size()});
    h5_handle dataset =
        h5_owned(H5Dcreate2(parent, name, H5T_STD_U64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                 "H5Dcreate2", H5Dclose, "H5Dclose");
    h5_check(H5Dwrite(dataset.get(), H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, dims.data()), "H5Dwrite");
    write_class(dataset.get(), matlab_class);
    const std::uint8_t empty = 1;
    write_attribute(dataset.get(), "MATLAB_empty", H5T_STD_U8LE, scalar_space().get(), &empty);
    dataset.close();
}

// MATLAB's characters are UTF-16 code units.
std::u16string utf16_units(std::string_view text) {
    std::u16string units;
    for (const char32_t point : vx::code_points(vx::well_formed_utf8(text))) {
        if (point < 0x10000) {
            units += static_cast<char16_t>(point);
        } else {
            units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return units;
}

// A 1 x n character array: n x 1 to HDF5, which lists the dimensions the other way round.
void write_text(hid_t parent, const char* name, std::string_view text) {
    const std::u16string units = utf16_units(text);
    if (units.empty()) {
        write_empty(parent, name, "char", 1, 0);
        return;
    }
    h5_handle space = simple_space({units.size(), 1});
    h5_handle dataset =
        h5_owned(H5Dcreate2(parent, name, H5T_STD_U16LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                 "H5Dcreate2", H5Dclose, "H5Dclose");
    h5_check(H5Dwrite(dataset.get(), H5T_NATIVE_UINT16, H5S_ALL, H5S_ALL, H5P_DEFAULT, units.data()), "H5Dwrite");
    write_class(dataset.get(), "char");
    const std::int32_t two_byte_characters = 2;
    write_attribute(dataset.get(), "MATLAB_int_decode", H5T_STD_I32LE, scalar_space().get(), &two_byte_characters);
    dataset.close();
}

// "a", "b", ..., "z", "aa", "ab", ...: the names MATLAB gives the objects a cell refers to.
std::string reference_name(std::size_t index) {
    std::string name;
    for (std::size_t k = index + 1; k > 0; k = (k - 1) / 26) name.insert(name.begin(), char('a' + (k - 1) % 26));
    return name;
}

}  // namespace

void vx_to_mat73_s::open_file() {
    create_file(user_block_size);
    const auto header = matlab_header(std::time(nullptr));
    write_exact_at(detail::h5_descriptor(file().get()), header.data(), header.size(), 0);
}

void vx_to_mat73_s::write_header() {
    const detail::h5_serial held;
    errno = 0;
    const std::size_t columns = column_count();
    const std::size_t block_rows =
        std::max<std::size_t>(1, block_bytes / (sizeof(double) * std::max<std::size_t>(1, columns)));
    start_blocks(block_rows);
    if (block_rows * columns != allocated_values_) {
        allocated_values_ = block_rows * columns;
        columns_ = vx::make_large_block<double>(allocated_values_);
    }

    struct_id = h5_owned(H5Gcreate2(file().get(), "tarn", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), "H5Gcreate2",
                         H5Gclose, "H5Gclose");
    write_class(struct_id.get(), "struct");
    write_fields(struct_id.get());
    write_text(struct_id.get(), "comment", header_text());
    write_legend();
    write_text(struct_id.get(), "version", vx_version_string());
    write_text(struct_id.get(), "timestamp", get_header_timestamp());
}

// Made with the first block, or at the end of a file that never filled one, so that the chunks of a
// small file are no larger than its values. A chunk is a column of a block: none is partly empty,
// and a full block goes out as one direct write per column.
void vx_to_mat73_s::create_data(std::uint64_t chunk_rows) {
    const hsize_t columns = column_count();
    chunk_rows_ = chunk_rows;
    h5_handle creation = chunked_creation({1, chunk_rows});
    // Each chunk is written once and whole but for the last block: a cache would only copy it.
    h5_handle access = h5_owned(H5Pcreate(H5P_DATASET_ACCESS), "H5Pcreate", H5Pclose, "H5Pclose");
    h5_check(H5Pset_chunk_cache(access.get(), H5D_CHUNK_CACHE_NSLOTS_DEFAULT, 0, H5D_CHUNK_CACHE_W0_DEFAULT),
             "H5Pset_chunk_cache");
    const hsize_t no_rows[2] = {columns, 0};
    const hsize_t maximum[2] = {columns, H5S_UNLIMITED};
    h5_handle space = h5_owned(H5Screate_simple(2, no_rows, maximum), "H5Screate_simple", H5Sclose, "H5Sclose");
    data_id = h5_owned(
        H5Dcreate2(struct_id.get(), "data", H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, creation.get(), access.get()),
        "H5Dcreate2", H5Dclose, "H5Dclose");
    write_class(data_id.get(), "double");
}

// A 1 x c cell of texts: references to datasets in "/#refs#", where MATLAB keeps a cell's contents.
void vx_to_mat73_s::write_legend() {
    const std::vector<std::string> names = legend_names(header_text(), column_count());
    if (names.empty()) {
        write_empty(struct_id.get(), "legend", "cell", 1, 0);
        return;
    }
    h5_handle contents = h5_owned(H5Gcreate2(file().get(), "#refs#", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                                  "H5Gcreate2", H5Gclose, "H5Gclose");
    std::vector<hobj_ref_t> references(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = reference_name(i);
        write_text(contents.get(), name.c_str(), names[i]);
        h5_check(H5Rcreate(&references[i], contents.get(), name.c_str(), H5R_OBJECT, -1), "H5Rcreate");
    }
    contents.close();
    h5_handle space = simple_space({references.size(), 1});
    h5_handle legend = h5_owned(
        H5Dcreate2(struct_id.get(), "legend", H5T_STD_REF_OBJ, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        "H5Dcreate2", H5Dclose, "H5Dclose");
    h5_check(H5Dwrite(legend.get(), H5T_STD_REF_OBJ, H5S_ALL, H5S_ALL, H5P_DEFAULT, references.data()), "H5Dwrite");
    write_class(legend.get(), "cell");
    legend.close();
}

void vx_to_mat73_s::write_block(const double* rows, std::size_t count, std::uint64_t first_row) {
    const hsize_t columns = column_count();
    if (count == 0 || columns == 0) return;
    if (data_id.get() < 0) create_data(count);
    copy_into_columns(rows, count, columns, columns_.get(), count);
    const hsize_t extent[2] = {columns, first_row + count};
    const hsize_t start[2] = {0, first_row};
    const hsize_t size[2] = {columns, count};
    // Each column of a full block is one whole chunk.
    write_extended(data_id.get(), H5T_NATIVE_DOUBLE, extent, start, size, columns_.get(), count == chunk_rows_);
}

void vx_to_mat73_s::close_objects(std::uint64_t rows) {
    // A matrix without values is stored as MATLAB stores any empty array.
    if (data_id.get() < 0) write_empty(struct_id.get(), "data", "double", rows, column_count());
    data_id.close();
    struct_id.close();
}

void vx_to_mat73_s::release_objects() noexcept {
    data_id.reset();
    struct_id.reset();
}

conversion_report vx_to_mat73(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_mat73_s>(input, std::move(settings));
}

}  // namespace vxfr
