/*
 * Writes recordings as Parquet files of required double columns, with optional zstd compression.
 * Rows gather in rows_ until a group fills; the group is handed over through writes, transposed
 * into columns_, and its columns are measured and compressed by this thread and, with compression
 * and more than one column, by a helper, both taking columns from next_column_. Each column then
 * goes out as one data page, and its chunk description joins file_. write_footer waits for the
 * writes, then appends file_ as thrift compact metadata, its length and the closing magic.
 */
#include "engine/writers/parquet/parquet_writer.h"

#include "engine/writers/parquet/thrift_compact.h"
#include "engine/writers/rows_to_columns.h"

#include "support/core/error.h"
#include "support/core/exact_io.h"
#include "support/core/utf8.h"
#include "support/core/version.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

namespace vxfr {

// PLAIN doubles are little-endian, and the values are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "values are written in memory order as PLAIN doubles");

namespace parquet {

namespace {

// The file starts and ends with these four bytes; write_header writes the first, write_footer the
// second after the footer length.
constexpr std::string_view magic = "PAR1";

// The format's enumerations, as far as they are used here.
constexpr std::int32_t type_double = 5;
constexpr std::int32_t repetition_required = 0;
constexpr std::int32_t encoding_plain = 0;
constexpr std::int32_t encoding_rle = 3;
constexpr std::int32_t codec_uncompressed = 0;
constexpr std::int32_t codec_zstd = 6;
constexpr std::int32_t page_data = 0;

using kind = thrift_compact::type;

// The PLAIN form of one double, its eight bytes in memory order (little-endian by the
// static_assert), as the min and max statistics take it.
std::string plain(double value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

std::int64_t signed_count(std::uint64_t n) { return static_cast<std::int64_t>(n); }

// When every value is NaN, or the group has no rows, nan_count is not below rows and min and max
// are left out. In that case encode_columns left them at +inf and -inf. Example: 3 rows all NaN
// give only the two counts.
void write_statistics(thrift_compact& out, const chunk& c, std::uint64_t rows) {
    out.begin_struct(12);
    out.field_i64(3, 0);  // null_count: the columns are required
    if (c.nan_count < rows) {
        out.field_binary(5, plain(c.max));
        out.field_binary(6, plain(c.min));
    }
    out.field_i64(9, signed_count(c.nan_count));
    out.end_struct();
}

// Each chunk holds one data page, so the chunk's data page offset is that page's offset, and its
// sizes include the page header as write_chunk counts them.
void write_column_chunk(thrift_compact& out, const chunk& c, const std::string& name, std::uint64_t rows) {
    out.begin_element_struct();
    out.field_i64(2, 0);  // file_offset: deprecated, 0 when no metadata lies outside the footer
    out.begin_struct(3);
    out.field_i32(1, type_double);
    out.begin_list(2, kind::i32, 1);
    out.element_i32(encoding_plain);
    out.begin_list(3, kind::binary, 1);
    out.element_binary(name);
    // Chosen per chunk: in a zstd file, a column whose compression saved nothing is stored plain
    // and marked uncompressed.
    out.field_i32(4, c.compressed ? codec_zstd : codec_uncompressed);
    out.field_i64(5, signed_count(rows));
    out.field_i64(6, signed_count(c.value_bytes));
    out.field_i64(7, signed_count(c.stored_bytes));
    out.field_i64(9, signed_count(c.page_offset));
    write_statistics(out, c, rows);
    out.end_struct();
    out.end_struct();
}

// The group's totals are the sums over its chunks: value_bytes as if uncompressed, stored_bytes as
// written.
void write_row_group(thrift_compact& out, const row_group& group, const std::vector<std::string>& names) {
    std::uint64_t value_bytes = 0;
    std::uint64_t stored_bytes = 0;
    for (const chunk& c : group.chunks) {
        value_bytes += c.value_bytes;
        stored_bytes += c.stored_bytes;
    }
    out.begin_element_struct();
    out.begin_list(1, kind::structure, group.chunks.size());
    for (std::size_t k = 0; k < group.chunks.size(); ++k)
        write_column_chunk(out, group.chunks[k], names[k], group.rows);
    out.field_i64(2, signed_count(value_bytes));
    out.field_i64(3, signed_count(group.rows));
    // A group without columns has no first page to point at, so the offset is left out.
    if (!group.chunks.empty()) out.field_i64(5, signed_count(group.chunks.front().page_offset));
    out.field_i64(6, signed_count(stored_bytes));
    out.end_struct();
}

}  // namespace

// One data page holds a whole column chunk: the uncompressed size is 8 bytes per value, the
// compressed size what write_chunk stores. Example: 1000 values compressed to 3000 bytes give 8000
// and 3000.
std::string data_page_header(std::uint32_t values, std::uint32_t stored_bytes) {
    thrift_compact out;
    out.field_i32(1, page_data);
    out.field_i32(2, static_cast<std::int32_t>(sizeof(double) * values));
    out.field_i32(3, static_cast<std::int32_t>(stored_bytes));
    out.begin_struct(5);
    out.field_i32(1, static_cast<std::int32_t>(values));
    out.field_i32(2, encoding_plain);
    // Required columns have no levels; the encodings are required fields all the same.
    out.field_i32(3, encoding_rle);
    out.field_i32(4, encoding_rle);
    out.end_struct();
    out.end_struct();
    return out.bytes();
}

std::string file_metadata(const file_description& file) {
    thrift_compact out;
    out.field_i32(1, 1);  // version: 1 is what every reader takes

    // The schema is flattened: the root with its child count first, then one required double per
    // name, hence names + 1 elements.
    out.begin_list(2, kind::structure, file.names.size() + 1);
    out.begin_element_struct();
    out.field_binary(4, "schema");
    out.field_i32(5, static_cast<std::int32_t>(file.names.size()));
    out.end_struct();
    for (const std::string& name : file.names) {
        out.begin_element_struct();
        out.field_i32(1, type_double);
        out.field_i32(3, repetition_required);
        out.field_binary(4, name);
        out.end_struct();
    }

    // The file's row count is the sum over its groups. Example: groups of 131072 and 500 rows give
    // 131572.
    std::uint64_t rows = 0;
    for (const row_group& group : file.groups) rows += group.rows;
    out.field_i64(3, signed_count(rows));

    out.begin_list(4, kind::structure, file.groups.size());
    for (const row_group& group : file.groups) write_row_group(out, group, file.names);

    out.begin_list(5, kind::structure, file.metadata.size());
    for (const auto& [key, value] : file.metadata) {
        out.begin_element_struct();
        out.field_binary(1, key);
        out.field_binary(2, value);
        out.end_struct();
    }
    out.field_binary(6, file.created_by);

    // TYPE_ORDER for every column: without a column order readers distrust min_value and max_value.
    out.begin_list(7, kind::structure, file.names.size());
    for (std::size_t k = 0; k < file.names.size(); ++k) {
        out.begin_element_struct();
        // The element is member 1 of the column order, with no fields of its own.
        out.begin_struct(1);
        out.end_struct();
        out.end_struct();
    }
    out.end_struct();
    return out.bytes();
}

}  // namespace parquet

namespace {

// The first of zstd's fast levels: on measured values (doubles of scaled integers) it both
// compresses better and runs faster than level 1, whose longer matches these values seldom have
// (column chunks of 0.9 MB: 0.44 of their size at 350 MB/s, against 0.51 at 280 MB/s).
constexpr int zstd_level = -1;

// The shortest text that to_chars reads back as the same double; on failure an empty string.
std::string number_text(double value) {
    char text[32];
    const auto [end, failure] = std::to_chars(text, text + sizeof text, value);
    return failure == std::errc{} ? std::string(text, end) : std::string();
}

}  // namespace

// Wraps one zstd context. write_group uses two of them, one for each thread, so that the two
// compressions never share a context.
struct vx_to_parquet_s::compressor {
    struct context_release {
        void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
    };
    std::unique_ptr<ZSTD_CCtx, context_release> context{ZSTD_createCCtx()};

    // Compresses `size` bytes into `out`, which has room for ZSTD_compressBound(size); returns the
    // compressed size, or 0 when it would not be less than the input's.
    std::size_t compress(const void* data, std::size_t size, char* out) {
        const std::size_t written =
            ZSTD_compressCCtx(context.get(), out, ZSTD_compressBound(size), data, size, zstd_level);
        if (ZSTD_isError(written) != 0)
            throw exception(error::io_failure, "zstd: " + std::string(ZSTD_getErrorName(written)));
        // A 0 result tells write_chunk to store the column plain. Example: 8000 bytes that
        // compress to 8012 give 0.
        return written < size ? written : 0;
    }

    // A failed ZSTD_createCCtx leaves the context null; make throws at once instead of handing
    // that back.
    static std::unique_ptr<compressor> make() {
        auto made = std::make_unique<compressor>();
        if (!made->context) throw exception(error::io_failure, "zstd: no compression context");
        return made;
    }
};

vx_to_parquet_s::vx_to_parquet_s() = default;
vx_to_parquet_s::~vx_to_parquet_s() = default;

// Bytes charged to the file size limit for a group's page headers, beyond its values: one header
// bound for each column.
std::uint64_t vx_to_parquet_s::group_overhead() const { return parquet::page_header_bound * column_count(); }

void vx_to_parquet_s::write_header() {
    // compressor_ stays set after the first header, so the contexts are made once and reused by
    // every later file.
    if (settings().parquet_compression == parquet_codec::zstd && !compressor_) {
        compressor_ = compressor::make();
        helper_compressor_ = compressor::make();
    }
    // Clears the previous file's groups and names, so each output file describes only its own
    // pages.
    file_ = {};
    // Schema names are made well-formed UTF-8, with stray bytes read as Latin-1.
    for (const std::string& name : get_column_names()) file_.names.push_back(vx::utf8_with_latin1_strays(name));
    const Reader::Header& header = recording_header();
    file_.metadata = {
        {"comment", vx::well_formed_utf8(header_text())}, {"timestamp", vx::well_formed_utf8(get_header_timestamp())},
        {"time_step", number_text(header.time_step)},     {"start_time", std::to_string(header.start_time)},
        {"time_offset", number_text(header.time_offset)}, {"version", vx_version_string()},
    };
    if (const std::optional<std::string> start = iso_start()) file_.metadata.emplace_back("start", *start);
    file_.created_by = "vxconvert version " + vx_version_string();

    write_exact(parquet::magic.data(), 1, parquet::magic.size(), file);
    // position_ counts the bytes written so far, so each page's offset is known without asking the
    // stream.
    position_ = parquet::magic.size();
    // Charges the magic and the first group's page headers before any row. Each later group's
    // headers are charged when the group before it is handed over.
    count_written(position_ + group_overhead());
    const std::size_t columns = column_count();
    // A column count of 0 is taken as 1, so the division never divides by zero.
    rows_.reset(columns, parquet::group_bytes / (sizeof(double) * std::max<std::size_t>(1, columns)));
}

void vx_to_parquet_s::write_rows(const double* rows, std::size_t count) {
    // Charged as the rows arrive, before any group holding them is written.
    count_written(sizeof(double) * column_count() * count);
    // Runs each time a group fills: it hands the group over and charges the page headers of the
    // next group in advance.
    rows_.append(rows, count, [this] {
        hand_over();
        count_written(group_overhead());
    });
}

std::span<double> vx_to_parquet_s::rows_space() { return rows_.free_space(); }

std::optional<vx_to_something_s::row_bytes> vx_to_parquet_s::fixed_row_bytes() const {
    return row_bytes{sizeof(double) * column_count(), 0};
}

// write_group works on columns_, packed_ and file_.groups; write_footer calls writes.finish before
// it reads file_.
void vx_to_parquet_s::hand_over() {
    rows_.hand_over(writes, [this](const double* values, std::size_t rows) { write_group(values, rows); });
}

// Transposes the group into columns_ (count values per column, column after column), gathers
// statistics and compressed forms, writes one page per column and records the group in file_.
void vx_to_parquet_s::write_group(const double* rows, std::size_t count) {
    const std::size_t columns = column_count();
    parquet::row_group group{count, std::vector<parquet::chunk>(columns)};
    columns_.resize(columns * count);
    copy_into_columns(rows, count, columns, columns_.data(), count);
    if (compressor_) {
        // Each column gets room for its worst-case zstd output, so each column's compressed bytes
        // fill a slice of packed_ that no other column uses.
        const std::size_t room = ZSTD_compressBound(sizeof(double) * count);
        // packed_ only grows; a smaller group reuses the larger block.
        if (room * columns > packed_allocated_) {
            packed_ = vx::make_large_block<char>(room * columns);
            packed_allocated_ = room * columns;
        }
        packed_room_ = room;
        packed_bytes_.assign(columns, 0);
    }
    // Reset before the helper starts, since both encoders take their columns from this counter.
    next_column_ = 0;
    if (compressor_ && columns > 1) {
        // group is captured by reference, so the helper must be done before this function leaves,
        // on success or failure.
        helper_.run([this, count, &group] { encode_columns(helper_compressor_.get(), count, group); });
        try {
            encode_columns(compressor_.get(), count, group);
        } catch (...) {
            // The helper works on this group's columns: it must be done before they go.
            helper_.drain();
            throw;
        }
        // After finish, every chunk's statistics and packed size are set, and the pages can be
        // written.
        helper_.finish();
    } else {
        // Without zstd the packer is null and only statistics are gathered.
        encode_columns(compressor_.get(), count, group);
    }
    // Pages go out in column order, so their offsets follow position_ and the chunks line up with
    // file_.names.
    for (std::size_t c = 0; c < columns; ++c) write_chunk(c, count, group.chunks[c]);
    file_.groups.push_back(std::move(group));
}

// Takes column indices from next_column_ until they pass the last column, so that two callers can
// share the work.
void vx_to_parquet_s::encode_columns(compressor* packer, std::size_t count, parquet::row_group& group) {
    for (std::size_t c; (c = next_column_++) < group.chunks.size();) {
        parquet::chunk& chunk = group.chunks[c];
        const double* const column = columns_.data() + c * count;
        // The bounds start at +inf and -inf, so the first value that is not NaN replaces both.
        double min = std::numeric_limits<double>::infinity();
        double max = -min;
        std::uint64_t nan_count = 0;
        for (std::size_t r = 0; r < count; ++r) {
            // A NaN compares false and so leaves both bounds as they were.
            const double value = column[r];
            nan_count += value != value ? 1 : 0;
            min = std::min(min, value);
            max = std::max(max, value);
        }
        chunk.nan_count = nan_count;
        // Readers may take a zero bound for either sign of zero only when it is written so.
        chunk.min = min == 0 ? -0.0 : min;
        chunk.max = max == 0 ? 0.0 : max;
        // Writes into the column's own slice of packed_; a size of 0 means the column is stored
        // plain.
        if (packer != nullptr)
            packed_bytes_[c] = packer->compress(column, sizeof(double) * count, packed_.get() + c * packed_room_);
    }
}

// Writes the page header and then either the compressed bytes or the raw doubles. The page offset
// is read before position_ advances. Example: 1000 values, 3000 bytes compressed, header h:
// stored_bytes is h + 3000 and value_bytes is h + 8000.
void vx_to_parquet_s::write_chunk(std::size_t column, std::size_t count, parquet::chunk& chunk) {
    const std::size_t size = sizeof(double) * count;
    std::span<const char> stored(reinterpret_cast<const char*>(columns_.data() + column * count), size);
    if (compressor_ && packed_bytes_[column] != 0) {
        stored = {packed_.get() + column * packed_room_, packed_bytes_[column]};
        chunk.compressed = true;
    }
    const std::string header =
        parquet::data_page_header(static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(stored.size()));
    write_exact(header.data(), 1, header.size(), file);
    write_exact(stored.data(), 1, stored.size(), file);
    chunk.page_offset = position_;
    chunk.stored_bytes = header.size() + stored.size();
    chunk.value_bytes = header.size() + size;
    position_ += chunk.stored_bytes;
}

void vx_to_parquet_s::write_footer() {
    // With no rows gathered, no empty group is written.
    if (rows_.rows() > 0) hand_over();
    writes.finish();
    const std::string footer = parquet::file_metadata(file_);
    unsigned char length[4];
    // The length is split byte by byte into little-endian order. Example: 300 gives 2C 01 00 00.
    for (std::size_t i = 0; i < sizeof length; ++i) length[i] = static_cast<unsigned char>(footer.size() >> (8 * i));
    write_exact(footer.data(), 1, footer.size(), file);
    write_exact(length, 1, sizeof length, file);
    write_exact(parquet::magic.data(), 1, parquet::magic.size(), file);
    count_written(footer.size() + sizeof length + parquet::magic.size());
}

conversion_report vx_to_parquet(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_parquet_s>(input, std::move(settings));
}

}  // namespace vxfr
