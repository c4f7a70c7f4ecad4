#include "engine/writers/hdf5/hdf5_writer.h"
#include "support/core/error.h"
#include "support/core/version.h"
#include "tests/engine/recording_fixture.h"
#include "tests/engine/row_table_fixture.h"
#include "tests/engine/writers/hdf5/hdf5_library_leaks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <hdf5.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Fault injection: the library writes through pwrite, which this executable defines in place of
// the C library's. Writes to an output file under its temporary name are counted, and they fail
// as on a full disk once `writes_before_full` of them have gone through (negative: never) or from
// the first write of at least `full_from_write_of` bytes on (0: never). Every other write goes
// through untouched.
namespace {
long writes_before_full = -1;
std::size_t full_from_write_of = 0;
long output_writes = 0;

bool is_temporary_output(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    return length > 0 &&
           std::string_view(target, static_cast<std::size_t>(length)).find("-temp-") != std::string_view::npos;
}
}  // namespace

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    using write_function = ssize_t (*)(int, const void*, size_t, off_t);
    static const auto next = reinterpret_cast<write_function>(dlsym(RTLD_NEXT, "pwrite"));
    if (is_temporary_output(fd)) {
        if (full_from_write_of != 0 && size >= full_from_write_of) writes_before_full = 0;
        if (writes_before_full == 0) {
            errno = ENOSPC;
            return -1;
        }
        if (writes_before_full > 0) --writes_before_full;
        ++output_writes;
    }
    return next(fd, buffer, size, offset);
}

namespace vxfr::testing {
namespace {

using detail::h5_handle;

constexpr vxfr::slice every_record{0, std::numeric_limits<std::uint64_t>::max(), 1};

hid_t ok(hid_t id, const char* call) {
    if (id < 0) throw std::runtime_error(std::string(call) + " failed while reading back");
    return id;
}

// Read-back identifiers are released by their destructors only.
h5_handle own(hid_t id, const char* call, h5_handle::closer close) { return h5_handle(ok(id, call), close, "close"); }

std::string take_text(char* text) {
    std::string copy = text != nullptr ? text : "";
    H5free_memory(text);
    return copy;
}

struct attribute_text {
    std::string text;
    bool utf8 = false;        // string type and attribute name both declared UTF-8
    bool one_string = false;  // a one-element array of variable-length strings
};

struct h5_contents {
    int rank = 0;
    std::vector<hsize_t> dims;
    std::vector<hsize_t> max_dims;
    std::vector<hsize_t> chunk;
    int filters = -1;
    std::vector<std::string> members;
    bool members_f64le_packed = false;  // every member a little-endian double at offset 8 i
    std::vector<double> values;         // row after row
    std::map<std::string, attribute_text> attributes;
};

attribute_text read_attribute(hid_t dataset, const std::string& name) {
    attribute_text result;
    const h5_handle attribute = own(H5Aopen(dataset, name.c_str(), H5P_DEFAULT), "H5Aopen", H5Aclose);
    const h5_handle type = own(H5Aget_type(attribute.get()), "H5Aget_type", H5Tclose);
    const h5_handle space = own(H5Aget_space(attribute.get()), "H5Aget_space", H5Sclose);
    const h5_handle acpl = own(H5Aget_create_plist(attribute.get()), "H5Aget_create_plist", H5Pclose);
    H5T_cset_t name_encoding = H5T_CSET_ERROR;
    ok(H5Pget_char_encoding(acpl.get(), &name_encoding), "H5Pget_char_encoding");
    result.utf8 = H5Tget_cset(type.get()) == H5T_CSET_UTF8 && name_encoding == H5T_CSET_UTF8;
    result.one_string = H5Tget_class(type.get()) == H5T_STRING && H5Tis_variable_str(type.get()) > 0 &&
                        H5Sget_simple_extent_npoints(space.get()) == 1;
    if (!result.one_string) return result;
    char* text = nullptr;
    ok(H5Aread(attribute.get(), type.get(), &text), "H5Aread");
    result.text = take_text(text);
    return result;
}

h5_contents read_back(const std::string& path) {
    h5_contents got;
    const h5_handle file = own(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), "H5Fopen", H5Fclose);
    const h5_handle dataset = own(H5Dopen2(file.get(), "tarn", H5P_DEFAULT), "H5Dopen2", H5Dclose);
    const h5_handle space = own(H5Dget_space(dataset.get()), "H5Dget_space", H5Sclose);
    got.rank = H5Sget_simple_extent_ndims(space.get());
    got.dims.resize(static_cast<std::size_t>(std::max(got.rank, 0)));
    got.max_dims.resize(got.dims.size());
    ok(H5Sget_simple_extent_dims(space.get(), got.dims.data(), got.max_dims.data()), "H5Sget_simple_extent_dims");

    const h5_handle dcpl = own(H5Dget_create_plist(dataset.get()), "H5Dget_create_plist", H5Pclose);
    got.chunk.resize(got.dims.size());
    if (H5Pget_layout(dcpl.get()) == H5D_CHUNKED) {
        ok(H5Pget_chunk(dcpl.get(), got.rank, got.chunk.data()), "H5Pget_chunk");
    }
    got.filters = H5Pget_nfilters(dcpl.get());

    const h5_handle type = own(H5Dget_type(dataset.get()), "H5Dget_type", H5Tclose);
    if (H5Tget_class(type.get()) != H5T_COMPOUND) return got;
    const int members = H5Tget_nmembers(type.get());
    got.members_f64le_packed = H5Tget_size(type.get()) == sizeof(double) * static_cast<std::size_t>(members);
    const h5_handle memory = own(H5Tcreate(H5T_COMPOUND, H5Tget_size(type.get())), "H5Tcreate", H5Tclose);
    for (unsigned i = 0; i < static_cast<unsigned>(members); ++i) {
        got.members.push_back(take_text(H5Tget_member_name(type.get(), i)));
        const h5_handle member = own(H5Tget_member_type(type.get(), i), "H5Tget_member_type", H5Tclose);
        got.members_f64le_packed = got.members_f64le_packed && H5Tequal(member.get(), H5T_IEEE_F64LE) > 0 &&
                                   H5Tget_member_offset(type.get(), i) == sizeof(double) * i;
        ok(H5Tinsert(memory.get(), got.members.back().c_str(), sizeof(double) * i, H5T_NATIVE_DOUBLE), "H5Tinsert");
    }
    got.values.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space.get())) * got.members.size());
    ok(H5Dread(dataset.get(), memory.get(), H5S_ALL, H5S_ALL, H5P_DEFAULT, got.values.data()), "H5Dread");

    std::vector<std::string> names;
    ok(H5Aiterate2(
           dataset.get(), H5_INDEX_NAME, H5_ITER_INC, nullptr,
           [](hid_t, const char* name, const H5A_info_t*, void* out) -> herr_t {
               static_cast<std::vector<std::string>*>(out)->push_back(name);
               return 0;
           },
           &names),
       "H5Aiterate2");
    for (const std::string& name : names) got.attributes[name] = read_attribute(dataset.get(), name);
    return got;
}

// Open identifiers of the given kinds in every file this process has open through the library.
ssize_t open_hdf5_objects(unsigned kinds = H5F_OBJ_ALL) { return H5Fget_obj_count(H5F_OBJ_ALL, kinds); }

struct read_back_case {
    const char* label;
    row_table table;
    std::uint64_t row_limit;
    std::vector<std::string> members;
    std::string timestamp;
    std::vector<expected_file> files;
};

TEST(Hdf5Writer, LibraryReadsEveryFileBack) {
    // clang-format off
    const read_back_case cases[] = {
        {"three named columns", {"% Tarn\r\n% Acquired 2024-05-06 07:08:09\r\n% time, volts, amps\r\n", 3, 5}, 0,
         {"time", "volts", "amps"}, "2024-05-06 07:08:09", {{"run.hdf5", 0, 5}}},
        {"repeated names become distinct members", {"ch, ch, ch\r\n", 3, 2}, 0, {"ch", "ch_", "ch__"}, "",
         {{"run.hdf5", 0, 2}}},
        {"non-ASCII header text and names", {"% T \xC2\xB0" "C, U \xC2\xB5V\r\n", 2, 3}, 0,
         {"T \xC2\xB0" "C", "U \xC2\xB5V"}, "", {{"run.hdf5", 0, 3}}},
        {"missing names", {"", 2, 1}, 0, {"unnamed", "unnamed_"}, "", {{"run.hdf5", 0, 1}}},
        {"no rows: an empty dataset", {"a, b\r\n", 2, 0}, 0, {"a", "b"}, "", {{"run.hdf5", 0, 0}}},
        {"one row short of a block", {"a, b\r\n", 2, 9999}, 0, {"a", "b"}, "", {{"run.hdf5", 0, 9999}}},
        {"exactly one block", {"a, b\r\n", 2, 10000}, 0, {"a", "b"}, "", {{"run.hdf5", 0, 10000}}},
        {"one row past a block", {"a, b\r\n", 2, 10001}, 0, {"a", "b"}, "", {{"run.hdf5", 0, 10001}}},
        {"25000 rows: two blocks and a part", {"a, b\r\n", 2, 25000}, 0, {"a", "b"}, "", {{"run.hdf5", 0, 25000}}},
        {"split: every file starts at element 0", {"a, b\r\n", 2, 25000}, 10000, {"a", "b"}, "",
         {{"run-1.hdf5", 0, 10000}, {"run-2.hdf5", 10000, 10000}, {"run-3.hdf5", 20000, 5000}}},
        {"data ends on the row limit", {"a\r\n", 1, 4}, 2, {"a"}, "",
         {{"run-1.hdf5", 0, 2}, {"run-2.hdf5", 2, 2}, {"run-3.hdf5", 4, 0}}},
    };
    // clang-format on
    for (const read_back_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(c.table));
        const std::vector<std::string> outputs =
            run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, c.row_limit, 0});
        std::vector<std::string> expected_outputs;
        std::vector<std::string> expected_names;
        for (const expected_file& file : c.files) {
            expected_outputs.push_back(dir / file.name);
            expected_names.push_back(file.name);
        }
        ASSERT_EQ(outputs, expected_outputs);
        EXPECT_EQ(dir.names(), expected_names);
        EXPECT_EQ(open_hdf5_objects(), 0);

        for (const expected_file& file : c.files) {
            SCOPED_TRACE(file.name);
            const h5_contents got = read_back(dir / file.name);
            // A file without rows holds an empty dataset, not a row of zeros.
            const hsize_t elements = file.rows;
            const std::vector<double> values = table_rows(c.table, file.first_row, file.rows);
            EXPECT_EQ(got.rank, 1);
            EXPECT_EQ(got.dims, std::vector<hsize_t>{elements});
            EXPECT_EQ(got.max_dims, std::vector<hsize_t>{H5S_UNLIMITED});
            EXPECT_EQ(got.chunk, std::vector<hsize_t>{10000});
            EXPECT_EQ(got.filters, 0);
            EXPECT_EQ(got.members, c.members);
            EXPECT_TRUE(got.members_f64le_packed);
            EXPECT_TRUE(got.values == values) << "the rows differ";
            ASSERT_EQ(got.attributes.size(), 3u);
            const std::pair<const char*, std::string> texts[] = {
                {"comment", c.table.comment}, {"timestamp", c.timestamp}, {"version", vx_version_string()}};
            for (const auto& [name, text] : texts) {
                SCOPED_TRACE(name);
                const attribute_text& attribute = got.attributes.at(name);
                EXPECT_TRUE(attribute.one_string);
                EXPECT_TRUE(attribute.utf8);
                EXPECT_EQ(attribute.text, text);
            }
        }
    }
}

// What every failed run must show: code 3 naming the failing call, no file under the final name,
// no descriptor and no new identifier left open (but see `file_may_stay_open`) and nothing from
// the library on standard error.
void expect_clean_failure(const std::function<void()>& run, const std::string& output, const char* message,
                          bool file_may_stay_open = false) {
    const std::size_t descriptors = open_descriptor_count();
    const ssize_t files_before = open_hdf5_objects(H5F_OBJ_FILE);
    ::testing::internal::CaptureStderr();
    try {
        run();
        ADD_FAILURE() << "a file that could not be written was reported";
    } catch (const exception& e) {
        EXPECT_EQ(e.code(), 3);
        const std::string what = e.what();
        if (message != nullptr) {
            EXPECT_EQ(what, message);
        } else {
            EXPECT_EQ(what.rfind("3: HDF5: H5", 0), 0u) << what;
            const std::string reason = " failed (28: No space left on device)";
            EXPECT_EQ(what.substr(what.size() - std::min(what.size(), reason.size())), reason) << what;
        }
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(open_descriptor_count(), descriptors);
    EXPECT_EQ(open_hdf5_objects(H5F_OBJ_DATASET | H5F_OBJ_GROUP | H5F_OBJ_DATATYPE | H5F_OBJ_ATTR), 0);
    EXPECT_LE(open_hdf5_objects(H5F_OBJ_FILE), files_before + (file_may_stay_open ? 1 : 0));
}

struct folder_case {
    const char* label;
    const char* output;   // inside the test folder, which holds a regular file "folder"
    const char* message;  // after the test folder's path, where it names that
};

TEST(Hdf5Writer, UnwritableFolderIsCode3AndReportsNoFile) {
    const folder_case cases[] = {
        {"output folder is a regular file", "folder/run.hdf5", "3: Failed to open output file (20: Not a directory)"},
        {"output folder does not exist", "missing/run.hdf5", "/missing does not exist"},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.label);
        temp_folder dir;
        write_file(dir / "folder", "not a folder");
        const vx::owned_file input = input_of(table_recording({"a, b\r\n", 2, 3}));
        const std::string message = c.message[0] == '/'
                                        ? "3: Failed to open output file: the folder " + dir.path() + c.message
                                        : std::string(c.message);
        expect_clean_failure(
            [&] {
                run_conversion(vx_to_hdf5, input.get(), dir / c.output, {}, 262144, every_record, {0, 0, 0});
            },
            dir / c.output, message.c_str());
        EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});
    }
}

// The disk fills up at every write the library makes in turn: whichever call meets the failure,
// the run fails cleanly. Once a metadata write has failed this library version can no longer
// close the file, so only its identifier may stay open (the writer keeps the library from
// crashing over it at exit, which ctest would show as a failed run of this test).
TEST(Hdf5Writer, FullDiskAtAnyWriteIsCode3AndReportsNoFile) {
    const row_table tables[] = {{"a, b\r\n", 2, 3}, {"a, b\r\n", 2, 25000}, {"a, b\r\n", 2, 80000}};
    for (const row_table& table : tables) {
        SCOPED_TRACE("rows: " + std::to_string(table.rows));
        long writes = 0;
        {
            temp_folder dir;
            const vx::owned_file input = input_of(table_recording(table));
            output_writes = 0;
            run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, 0, 0});
            writes = output_writes;
        }
        ASSERT_GT(writes, 0);
        for (long allowed = 0; allowed < writes; ++allowed) {
            SCOPED_TRACE("writes before the disk is full: " + std::to_string(allowed));
            temp_folder dir;
            const vx::owned_file input = input_of(table_recording(table));
            writes_before_full = allowed;
            const hdf5_library_leaks_ignored ignored;
            expect_clean_failure(
                [&] {
                    run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, 0, 0});
                },
                dir / "run.hdf5", nullptr, true);
            writes_before_full = -1;
        }
    }
}

// A disk that fills up while rows go out (the common case: rows are most of the bytes) leaves
// nothing open at all: the file given up is closed without touching the disk again. Chunks of
// rows are the only writes of 64 KiB or more; with 80000 rows the first goes out while rows are
// still being written, with fewer rows when the dataset is flushed.
TEST(Hdf5Writer, FullDiskDuringRowsReleasesEveryIdentifier) {
    const row_table tables[] = {{"a, b\r\n", 2, 3}, {"a, b\r\n", 2, 25000}, {"a, b\r\n", 2, 80000}};
    for (const row_table& table : tables) {
        SCOPED_TRACE("rows: " + std::to_string(table.rows));
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(table));
        full_from_write_of = 65536;
        const hdf5_library_leaks_ignored ignored;
        expect_clean_failure(
            [&] {
                run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, 0, 0});
            },
            dir / "run.hdf5", nullptr);
        full_from_write_of = 0;
        writes_before_full = -1;
    }
}

// The row type is one message of the dataset's object header, whose size field has 16 bits. The
// boundaries below were found by creating datasets with the library: a row that fits is written
// and read back, one column more is refused before any file exists, with how many would fit.
TEST(Hdf5Writer, RowTypeBeyondTheObjectHeaderIsRefused) {
    struct row {
        int name_width;  // names are the column numbers, zero-padded to this width
        std::size_t columns;
        const char* refusal;  // nullptr: written
    };
    const row rows[] = {
        {5, 1092, nullptr},
        {5, 1093,
         "3: HDF5: a row of 1093 columns cannot be stored: its type takes 65588 bytes, and an HDF5 object header "
         "holds at most 65535 (the first 1092 of these columns)"},
        {8, 963, nullptr},
        {8, 964,
         "3: HDF5: a row of 964 columns cannot be stored: its type takes 65560 bytes, and an HDF5 object header "
         "holds at most 65535 (the first 963 of these columns)"},
        {1, 2000,
         "3: HDF5: a row of 2000 columns cannot be stored: its type takes 120008 bytes, and an HDF5 object header "
         "holds at most 65535 (the first 1092 of these columns)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.columns) + " columns");
        std::string comment;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < r.columns; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%0*zu", r.name_width, i);
            names.emplace_back(name);
            comment += (i == 0 ? "" : ",") + names.back();
        }
        const row_table table{comment + "\r\n", r.columns, 2};
        temp_folder dir;
        const vx::owned_file input = input_of(table_recording(table));
        if (r.refusal == nullptr) {
            EXPECT_EQ(run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, 0, 0}),
                      std::vector<std::string>{dir / "run.hdf5"});
            const h5_contents got = read_back(dir / "run.hdf5");
            EXPECT_EQ(got.members, names);
            EXPECT_TRUE(got.values == table_rows(table, 0, 2)) << "the rows differ";
        } else {
            expect_clean_failure(
                [&] {
                    run_conversion(vx_to_hdf5, input.get(), dir / "run.hdf5", {}, 262144, every_record, {0, 0, 0});
                },
                dir / "run.hdf5", r.refusal);
            EXPECT_EQ(dir.names(), std::vector<std::string>{});
        }
    }
}

TEST(Hdf5Writer, HandleRaisesWhenTheLibraryCannotClose) {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hsize_t one[1] = {1};
    const hid_t id = H5Screate_simple(1, one, nullptr);
    ASSERT_GE(id, 0);
    h5_handle first(id, H5Sclose, "H5Sclose");
    h5_handle stale(id, H5Sclose, "H5Sclose");  // the same identifier, closed below through `first`
    EXPECT_NO_THROW(first.close());
    EXPECT_EQ(first.get(), -1);
    try {
        stale.close();
        ADD_FAILURE() << "closing a closed identifier was not reported";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "3: HDF5: H5Sclose failed");
    }
    EXPECT_EQ(stale.get(), -1);
    EXPECT_NO_THROW(stale.close());
}

}  // namespace
}  // namespace vxfr::testing
