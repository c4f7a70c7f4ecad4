// Every output call of one conversion fails in turn, in each format: each run must fail with a
// code, give no output its final name and leave no descriptor open.
//
// This executable defines the C library's output calls in place of the library's own: the
// writers' stdio calls (fwrite, fputs, fputc, fprintf, fflush, fclose, fseek, fseeko), rename,
// tmpfile, and the POSIX write, pwrite and close through which the HDF5 library writes. While a
// run is armed, each call on an output of the run counts as one step; the step numbered
// `failing_step` fails as the system would report it. Outputs are the files in the run's folder
// and the temporary files made by tmpfile during the run (the MAT writer's staging file).

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/hdf5/hdf5_writer.h"
#include "engine/writers/mat/mat73_writer.h"
#include "engine/writers/mat/mat_writer.h"
#include "engine/writers/npy/npy_writer.h"
#include "engine/writers/parquet/parquet_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"
#include "tests/engine/writers/hdf5/hdf5_library_leaks.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool armed = false;
std::string output_folder;             // outputs are the files in it
std::set<std::FILE*> temporary_files;  // and the temporary files made while armed
long steps = 0;                        // output calls met while armed
long failing_step = -1;                // the step that fails; negative: none
std::set<int> written_descriptors;     // outputs written through write or pwrite

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool is_output_descriptor(int fd) {
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    const std::string_view path(target, static_cast<std::size_t>(length));
    // The NumPy writer's companion text is no part of the output: its failures leave it absent
    // and the conversion goes on (the NumPy writer's tests show that).
    return path.starts_with(output_folder + "/") && !path.ends_with(".txt");
}

bool is_output(std::FILE* stream) { return temporary_files.count(stream) != 0 || is_output_descriptor(fileno(stream)); }

// Counts a call of an armed run; true when it is the one to fail, errno then holding the reason.
bool fails_here(bool on_output, int reason) {
    if (!on_output) return false;
    if (steps++ != failing_step) return false;
    errno = reason;
    return true;
}

}  // namespace

extern "C" {

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    static const auto next = next_definition<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (armed && fails_here(is_output(stream), ENOSPC)) return 0;
    return next(data, size, count, stream);
}

int fputs(const char* text, FILE* stream) {
    static const auto next = next_definition<int (*)(const char*, FILE*)>("fputs");
    if (armed && fails_here(is_output(stream), ENOSPC)) return EOF;
    return next(text, stream);
}

int fputc(int c, FILE* stream) {
    static const auto next = next_definition<int (*)(int, FILE*)>("fputc");
    if (armed && fails_here(is_output(stream), ENOSPC)) return EOF;
    return next(c, stream);
}

int fprintf(FILE* stream, const char* format, ...) {
    if (armed && fails_here(is_output(stream), ENOSPC)) return -1;
    va_list arguments;
    va_start(arguments, format);
    const int printed = vfprintf(stream, format, arguments);
    va_end(arguments);
    return printed;
}

int fflush(FILE* stream) {
    static const auto next = next_definition<int (*)(FILE*)>("fflush");
    if (armed && stream != nullptr && fails_here(is_output(stream), ENOSPC)) return EOF;
    return next(stream);
}

// A failing close still releases the stream, as the C library's does. Closing a temporary file
// discards it, so its close is no output call: there is nothing left to lose.
int fclose(FILE* stream) {
    static const auto next = next_definition<int (*)(FILE*)>("fclose");
    const bool discarded = temporary_files.erase(stream) != 0;
    const bool fails = armed && fails_here(!discarded && is_output(stream), ENOSPC);
    const int closed = next(stream);
    if (!fails) return closed;
    errno = ENOSPC;
    return EOF;
}

int fseek(FILE* stream, long offset, int origin) {
    static const auto next = next_definition<int (*)(FILE*, long, int)>("fseek");
    if (armed && fails_here(is_output(stream), EIO)) return -1;
    return next(stream, offset, origin);
}

int fseeko(FILE* stream, off_t offset, int origin) {
    static const auto next = next_definition<int (*)(FILE*, off_t, int)>("fseeko");
    if (armed && fails_here(is_output(stream), EIO)) return -1;
    return next(stream, offset, origin);
}

int rename(const char* from, const char* to) {
    static const auto next = next_definition<int (*)(const char*, const char*)>("rename");
    if (armed && fails_here(std::string_view(from).starts_with(output_folder + "/"), EIO)) return -1;
    return next(from, to);
}

FILE* tmpfile() {
    static const auto next = next_definition<FILE* (*)()>("tmpfile");
    if (armed && fails_here(true, EMFILE)) return nullptr;
    FILE* made = next();
    if (armed && made != nullptr) temporary_files.insert(made);
    return made;
}

ssize_t write(int fd, const void* data, size_t size) {
    static const auto next = next_definition<ssize_t (*)(int, const void*, size_t)>("write");
    if (armed && is_output_descriptor(fd)) written_descriptors.insert(fd);
    if (armed && fails_here(is_output_descriptor(fd), ENOSPC)) return -1;
    return next(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto next = next_definition<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (armed && is_output_descriptor(fd)) written_descriptors.insert(fd);
    if (armed && fails_here(is_output_descriptor(fd), ENOSPC)) return -1;
    return next(fd, data, size, offset);
}

// A descriptor that was never written to, such as the one holding an output's claim, has nothing
// to lose in its close.
int close(int fd) {
    static const auto next = next_definition<int (*)(int)>("close");
    const bool written = written_descriptors.erase(fd) != 0;
    const bool fails = armed && fails_here(written && is_output_descriptor(fd), EIO);
    const int closed = next(fd);
    if (!fails) return closed;
    errno = EIO;
    return -1;
}

}  // extern "C"

namespace vxfr::testing {
namespace {

// Arms the interposed calls for one run in `folder`, failing the given step.
class armed_run {
public:
    armed_run(const temp_folder& folder, long failing) {
        output_folder = folder.path();
        steps = 0;
        failing_step = failing;
        armed = true;
    }
    ~armed_run() {
        armed = false;
        failing_step = -1;
        temporary_files.clear();
        written_descriptors.clear();
    }
    armed_run(const armed_run&) = delete;
    armed_run& operator=(const armed_run&) = delete;
};

struct format_case {
    const char* extension;
    conversion_entry* convert;
};

// Two channels at different rates, named columns, a time stamp: every writer has header, rows
// and footer to write.
vxgen::recording sample_recording() {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 0.001;
    r.record_spec = "<u16:s16";
    r.channels = {vxgen::channel{0, 0.0, "*0.5:*2", {}}, vxgen::channel{1, 0.0, "+1:-1", {}}};
    r.output_spec = "{t},{ch0[0]},{ch0[1]},{ch1[1]}";
    r.comment = "% Run\r\n% Acquired 2026-03-14 09:26:53\r\n% t, a, b, c\r\n";
    std::string payload;
    for (std::uint16_t i = 0; i < 300; ++i) payload += vxgen::le16(i) + vxgen::le16(static_cast<std::uint16_t>(-i));
    r.chunks = vxgen::split_into_chunks(0, payload, 256);
    const std::vector<vxgen::chunk> second = vxgen::split_into_chunks(1, payload, 512);
    r.chunks.insert(r.chunks.end(), second.begin(), second.end());
    return r;
}

TEST(IoFaultHarness, EveryOutputCallFailsInTurn) {
    const format_case formats[] = {{"csv", vx_to_csv},   {"npy", vx_to_npy},         {"mat", vx_to_mat},
                                   {"hdf5", vx_to_hdf5}, {"mat73.mat", vx_to_mat73}, {"parquet", vx_to_parquet}};
    const vxgen::recording recording = sample_recording();
    for (const format_case& format : formats) {
        SCOPED_TRACE(format.extension);
        const std::string output = std::string("run.") + format.extension;

        const temp_folder reference;
        long calls = 0;
        {
            const vx::owned_file input = input_of(recording);
            const armed_run counting(reference, -1);
            run_conversion(*format.convert, input.get(), reference / output, {}, 262144, {}, {0, 0, 0});
            calls = steps;
        }
        ASSERT_GT(calls, 0);

        long injected = 0;
        for (long failing = 0; failing < calls; ++failing) {
            SCOPED_TRACE("failing call " + std::to_string(failing) + " of " + std::to_string(calls));
            const temp_folder folder;
            const vx::owned_file input = input_of(recording);
            const std::size_t descriptors = open_descriptor_count();
            int code = 0;
            {
                const hdf5_library_leaks_ignored ignored;
                const armed_run run(folder, failing);
                try {
                    run_conversion(*format.convert, input.get(), folder / output, {}, 262144, {}, {0, 0, 0});
                } catch (const exception& e) {
                    code = e.code();
                }
                injected += steps > failing ? 1 : 0;
            }
            EXPECT_NE(code, 0) << "a run whose output could not be written was reported";
            EXPECT_EQ(open_descriptor_count(), descriptors);
            for (const std::string& name : folder.names()) {
                if (name.find("-temp-") != std::string::npos) continue;
                // Only the NumPy writer's companion text may have its final name, and only whole.
                EXPECT_EQ(name, "run.txt");
                EXPECT_EQ(read_file(folder / name), read_file(reference / name)) << name;
            }
        }
        EXPECT_EQ(injected, calls);
        std::printf("[ fault harness ] %s: %ld faults injected, one per output call\n", format.extension, injected);
        RecordProperty(std::string(format.extension) + "_faults", static_cast<int>(injected));
    }
}

}  // namespace
}  // namespace vxfr::testing
