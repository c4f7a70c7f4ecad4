/*
 * Tests job_for, which checks a batch_request against what its output format takes and returns
 * either a conversion_job or a refusal text. Refusals are built from an option_spelling, so each
 * front end names options and formats in its own words; keywords spells them as keyword='value'.
 * with builds a request for one format and lets a lambda set the option under test.
 */
#include "engine/batch/batch_request.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace vxfr {
namespace {

// A front end that spells its options as keywords, so that the test shows the words are its own.
std::string keyword(format_option option) {
    // Each format_option gets the words a user of this front end would type. The expected refusal
    // texts below are composed from them.
    switch (option) {
    case format_option::csv_dialect: return "csv_header and csv_delimiter";
    case format_option::hdf5_compression: return "hdf5_compression";
    case format_option::mat_version: return "mat_version";
    case format_option::parquet_codec: return "parquet_compression";
    case format_option::standard_output: return "output=''";
    }
    // Reached only for a value outside the listed options.
    return {};
}

// The callables spell an option alone, an option given a value, and the format of a table row. The
// refusal for hdf5_compression uses the last two, naming format='mat' together with
// mat_version='7.3'.
const option_spelling keywords{
    keyword,
    [](format_option option, std::string_view value) { return keyword(option) + "='" + std::string(value) + "'"; },
    [](const output_format& row) { return "format='" + std::string(row.name) + "'"; },
};

// Sets the format first, so that a change which also sets a format would win over it.
batch_request with(DEVezoVerurizurFormat format, void (*change)(batch_request&)) {
    batch_request request;
    request.format = format;
    change(request);
    return request;
}

TEST(BatchRequest, RefusesWhatTheFormatDoesNotTake) {
    const struct {
        const char* label;
        batch_request request;
        const char* refusal;
    } cases[] = {
        {"dialect for npy", with(DEVezoVerurizurFormatNumPy, [](batch_request& r) { r.csv = csv_dialect{}; }),
         "csv_header and csv_delimiter need format='csv'"},
        {"compression for Level 5", with(DEVezoVerurizurFormatMATLAB, [](batch_request& r) { r.hdf5_compression = 4; }),
         "hdf5_compression needs format='hdf5', or format='mat' mat_version='7.3'"},
        {"compression for CSV", with(DEVezoVerurizurFormatCSV, [](batch_request& r) { r.hdf5_compression = 1; }),
         "hdf5_compression needs format='hdf5', or format='mat' mat_version='7.3'"},
        {"version for HDF5",
         with(DEVezoVerurizurFormatHDF5, [](batch_request& r) { r.mat_version = mat_version::v7_3; }),
         "mat_version needs format='mat'"},
        {"codec for npy",
         with(DEVezoVerurizurFormatNumPy, [](batch_request& r) { r.parquet_compression = parquet_codec::none; }),
         "parquet_compression needs format='parquet'"},
        {"npy to standard output", with(DEVezoVerurizurFormatNumPy, [](batch_request& r) { r.output = ""; }),
         "only CSV can go to standard output (output='')"},
    };
    // Every case must be refused. The text is matched exactly, so any change in the spelling
    // callables shows up here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::variant<conversion_job, std::string> job = job_for(c.request, keywords);
        ASSERT_TRUE(std::holds_alternative<std::string>(job));
        EXPECT_EQ(std::get<std::string>(job), c.refusal);
    }
}

TEST(BatchRequest, TheJobCarriesWhatTheFormatTakes) {
    batch_request request;
    request.format = DEVezoVerurizurFormatMATLAB;
    request.mat_version = mat_version::v7_3;
    request.hdf5_compression = 6;
    // The limits map in order to file_size_limit, row_count_limit and max_output_files. The slice
    // maps to start, stop and step.
    request.limits = {100, 20, 3};
    request.slice = {2, 40, 3};
    request.time_format = time_format::iso;
    // An output folder without an output name: the job carries output_dir and leaves output_name
    // empty.
    request.output_dir = "out";
    request.skip_existing = true;
    request.keep_going = true;
    std::variant<conversion_job, std::string> made = job_for(request, keywords);
    ASSERT_TRUE(std::holds_alternative<conversion_job>(made)) << std::get<std::string>(made);
    const conversion_job& job = std::get<conversion_job>(made);
    EXPECT_EQ(job.entry, find_format(DEVezoVerurizurFormatMATLAB)->entry);
    EXPECT_EQ(job.extension, "mat");
    EXPECT_EQ(job.settings.mat_version, mat_version::v7_3);
    EXPECT_EQ(job.settings.hdf5_compression, 6u);
    EXPECT_EQ(job.settings.limits.file_size_limit, 100u);
    EXPECT_EQ(job.settings.limits.row_count_limit, 20u);
    EXPECT_EQ(job.settings.limits.max_output_files, 3u);
    EXPECT_EQ(job.settings.slice.start, 2u);
    EXPECT_EQ(job.settings.slice.stop, 40u);
    EXPECT_EQ(job.settings.slice.step, 3u);
    EXPECT_EQ(job.settings.time_format, time_format::iso);
    ASSERT_TRUE(job.output_dir.has_value());
    EXPECT_EQ(job.output_dir->folder, "out");
    EXPECT_FALSE(job.output_name.has_value());
    EXPECT_TRUE(job.skip_existing);
    EXPECT_TRUE(job.keep_going);

    // CSV to standard output, in its dialect.
    request = batch_request{};
    // An empty output selects standard output, which only CSV allows. output_name is then present
    // and holds an empty string rather than being absent.
    request.output = "";
    request.csv = csv_dialect{};
    request.csv->delimiter = ';';
    made = job_for(request, keywords);
    ASSERT_TRUE(std::holds_alternative<conversion_job>(made)) << std::get<std::string>(made);
    EXPECT_EQ(std::get<conversion_job>(made).output_name, vx::string());
    EXPECT_EQ(std::get<conversion_job>(made).settings.csv.delimiter, ';');
}

TEST(BatchRequest, AFormatOutsideTheTableGetsAJobWithoutEntry) {
    batch_request request;
    // A format number outside the table is not refused. The job comes back with a null entry,
    // which the caller must check before running it.
    request.format = static_cast<DEVezoVerurizurFormat>(99);
    const std::variant<conversion_job, std::string> made = job_for(request, keywords);
    ASSERT_TRUE(std::holds_alternative<conversion_job>(made));
    EXPECT_EQ(std::get<conversion_job>(made).entry, nullptr);
}

}  // namespace
}  // namespace vxfr
