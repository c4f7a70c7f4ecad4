#include "engine/writers/hdf5/hdf5_writer.h"

#include "engine/conversion/header_text.h"
#include "engine/writers/hdf5/h5_serial.h"
#include "support/core/error.h"
#include "support/core/utf8.h"
#include "support/core/version.h"

#include <hdf5.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace vxfr {

namespace {

// Rows per chunk and per write: each write fills whole chunks.
constexpr hsize_t block_rows = 10000;
// Chunks handed to the second thread at once: each hand-over costs a wake-up of that thread.
constexpr hsize_t chunks_per_handover = 4;

using detail::h5_check;
using detail::h5_owned;

// An object header message records its size in 16 bits, and the datatype of the rows is one such
// message in the dataset's header; a larger one makes the dataset's creation fail.
constexpr std::size_t largest_header_message = 65535;

// The size of that message as the library encodes a compound of doubles in the default (oldest)
// file format: 8 bytes of type header, then per member its name with a NUL padded to a multiple
// of 8, 32 bytes of offset and array dimensions, and the 20-byte description of the double.
constexpr std::size_t compound_type_header = 8;
std::size_t member_description_size(const std::string& name) { return (name.size() + 1 + 7) / 8 * 8 + 32 + 20; }

// Refuses before any file exists, saying how many of these columns would fit.
void refuse_unstorable_rows(const std::vector<std::string>& names) {
    std::size_t size = compound_type_header;
    std::size_t fitting = 0;
    for (const std::string& name : names) {
        size += member_description_size(name);
        if (size <= largest_header_message) ++fitting;
    }
    if (size <= largest_header_message) return;
    throw exception(error::io_failure, "HDF5: a row of " + std::to_string(names.size()) +
                                           " columns cannot be stored: its type takes " + std::to_string(size) +
                                           " bytes, and an HDF5 object header holds at most " +
                                           std::to_string(largest_header_message) + " (the first " +
                                           std::to_string(fitting) + " of these columns)");
}

}  // namespace

void vx_to_hdf5_impl::open_file() {
    refuse_unstorable_rows(member_names());
    create_file();
}

void vx_to_hdf5_impl::write_header() {
    const detail::h5_serial held;
    errno = 0;
    detail::h5_handle creation = chunked_creation({block_rows});

    const std::vector<std::string> names = member_names();
    const std::size_t row_size = sizeof(double) * names.size();
    memory_type = h5_owned(H5Tcreate(H5T_COMPOUND, row_size), "H5Tcreate", H5Tclose, "H5Tclose");
    file_type = h5_owned(H5Tcreate(H5T_COMPOUND, row_size), "H5Tcreate", H5Tclose, "H5Tclose");
    for (std::size_t i = 0; i < names.size(); ++i) {
        h5_check(H5Tinsert(memory_type.get(), names[i].c_str(), sizeof(double) * i, H5T_NATIVE_DOUBLE), "H5Tinsert");
        h5_check(H5Tinsert(file_type.get(), names[i].c_str(), sizeof(double) * i, H5T_IEEE_F64LE), "H5Tinsert");
    }

    // The dataset starts empty: one element made at creation would read as a recorded row of
    // zeros in a file that holds no rows. The attributes keep a one-element space.
    const hsize_t maximum[1] = {H5S_UNLIMITED};
    const hsize_t no_rows[1] = {0};
    detail::h5_handle dataset_space =
        h5_owned(H5Screate_simple(1, no_rows, maximum), "H5Screate_simple", H5Sclose, "H5Sclose");
    dataset_id = h5_owned(H5Dcreate2(file().get(), "tarn", file_type.get(), dataset_space.get(), H5P_DEFAULT,
                                     creation.get(), H5P_DEFAULT),
                          "H5Dcreate2", H5Dclose, "H5Dclose");
    dataset_space.close();
    creation.close();
    const hsize_t one[1] = {1};
    detail::h5_handle attribute_space =
        h5_owned(H5Screate_simple(1, one, maximum), "H5Screate_simple", H5Sclose, "H5Sclose");
    write_attrs(attribute_space.get());
    attribute_space.close();

    start_blocks(block_rows * chunks_per_handover);
}

std::vector<std::string> vx_to_hdf5_impl::member_names() const {
    // Repaired in the whole text before the names are drawn from it, so that names that differ
    // only in bytes that are not UTF-8 are still made distinct.
    return column_names(vx::well_formed_utf8(header_text()), column_count());
}

void vx_to_hdf5_impl::write_attrs(std::int64_t space) const {
    detail::h5_handle acpl = h5_owned(H5Pcreate(H5P_ATTRIBUTE_CREATE), "H5Pcreate", H5Pclose, "H5Pclose");
    h5_check(H5Pset_char_encoding(acpl.get(), H5T_CSET_UTF8), "H5Pset_char_encoding");
    detail::h5_handle type = h5_owned(H5Tcopy(H5T_C_S1), "H5Tcopy", H5Tclose, "H5Tclose");
    h5_check(H5Tset_size(type.get(), H5T_VARIABLE), "H5Tset_size");
    // The texts are UTF-8; a string type left at ASCII would misdeclare "°C" in a header.
    h5_check(H5Tset_cset(type.get(), H5T_CSET_UTF8), "H5Tset_cset");

    // Readers decode the texts as declared; a header in another encoding would make them unreadable.
    std::vector<std::pair<const char*, std::string>> attributes = {
        {"comment", vx::well_formed_utf8(header_text())},
        {"timestamp", vx::well_formed_utf8(get_header_timestamp())},
        {"version", vx::well_formed_utf8(vx_version_string())},
    };
    if (const std::optional<std::string> start = iso_start()) attributes.emplace_back("start", *start);
    for (const auto& [name, text] : attributes) {
        detail::h5_handle attribute =
            h5_owned(H5Acreate2(dataset_id.get(), name, type.get(), space, acpl.get(), H5P_DEFAULT), "H5Acreate2",
                     H5Aclose, "H5Aclose");
        const char* characters = text.c_str();
        h5_check(H5Awrite(attribute.get(), type.get(), &characters), "H5Awrite");
        attribute.close();
    }
    type.close();
    acpl.close();
}

// Chunk after chunk, as one write each.
void vx_to_hdf5_impl::write_block(const double* rows, std::size_t count, std::uint64_t first_row) {
    const std::uint64_t columns = column_count();
    for (std::uint64_t done = 0; done < count; done += block_rows) {
        const std::uint64_t chunk_rows = std::min<std::uint64_t>(block_rows, count - done);
        const hsize_t extent[1] = {first_row + done + chunk_rows};
        const hsize_t start[1] = {first_row + done};
        const hsize_t size[1] = {chunk_rows};
        write_extended(dataset_id.get(), memory_type.get(), extent, start, size, rows + done * columns,
                       chunk_rows == block_rows);
    }
}

void vx_to_hdf5_impl::close_objects(std::uint64_t) {
    h5_check(H5Dflush(dataset_id.get()), "H5Dflush");
    dataset_id.close();
    file_type.close();
    memory_type.close();
}

void vx_to_hdf5_impl::release_objects() noexcept {
    dataset_id.reset();
    file_type.reset();
    memory_type.reset();
}

conversion_report vx_to_hdf5(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_hdf5_impl>(input, std::move(settings));
}

}  // namespace vxfr
