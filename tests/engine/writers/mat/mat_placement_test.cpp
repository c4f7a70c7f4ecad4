// Columns written straight to their place in the output, for the rows the driver foresees, must
// give the files and the progress that staging gives: when the forecast holds, and when the rows
// turn out more or fewer than foreseen.

#include "engine/writers/mat/mat_writer.h"
#include "support/core/error.h"
#include "tests/engine/random_settings.h"
#include "tests/engine/recording_fixture.h"
#include "tests/engine/row_table_fixture.h"
#include "tests/reader/random_recording.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

using forecast_change = std::function<std::optional<std::uint64_t>(std::optional<std::uint64_t>)>;

// Notes, per output file, the driver's forecast, whether the columns were placed, and the rows
// written; the forecast the writer goes by is the test's change of it.
class noting_writer : public vx_to_mat_s {
public:
    forecast_change change;
    std::vector<std::optional<std::uint64_t>> foreseen;
    std::vector<bool> placed;
    std::vector<std::uint64_t> rows;

protected:
    std::optional<std::uint64_t> rows_foreseen() override {
        foreseen.push_back(vx_to_mat_s::rows_foreseen());
        return change(foreseen.back());
    }
    void write_header() override {
        vx_to_mat_s::write_header();
        placed.push_back(staging_file == nullptr);
    }
    void write_footer() override {
        rows.push_back(rows_written());
        vx_to_mat_s::write_footer();
    }
};

struct run_result {
    std::string failure;
    std::vector<double> progress;
    std::vector<std::string> names;     // of every file left in the folder
    std::vector<std::string> contents;  // of those files
    std::vector<std::optional<std::uint64_t>> foreseen;
    std::vector<bool> placed;
    std::vector<std::uint64_t> rows;
};

run_result convert(const std::string& recording, conversion_settings settings, const forecast_change& change) {
    const temp_folder folder;
    write_file(folder / "in.vx", recording);
    const vx::owned_file input(std::fopen((folder / "in.vx").c_str(), "rb"));
    run_result result;
    noting_writer writer;
    writer.change = change;
    settings.output_name = folder / "run.mat";
    settings.progress = [&result](double fraction) {
        result.progress.push_back(fraction);
        return true;
    };
    try {
        writer.execute(input.get(), std::move(settings));
    } catch (const exception& e) {
        result.failure = e.what();
    }
    for (const std::string& name : folder.names()) {
        if (name == "in.vx") continue;
        result.names.push_back(name);
        result.contents.push_back(read_file(folder / name));
    }
    result.foreseen = writer.foreseen;
    result.placed = writer.placed;
    result.rows = writer.rows;
    return result;
}

const forecast_change as_foreseen = [](std::optional<std::uint64_t> rows) { return rows; };
const forecast_change not_foreseen = [](std::optional<std::uint64_t>) { return std::optional<std::uint64_t>(); };

void expect_same_files(const run_result& placed, const run_result& staged) {
    EXPECT_EQ(placed.failure, staged.failure);
    EXPECT_EQ(placed.progress, staged.progress);
    EXPECT_EQ(placed.names, staged.names);
    EXPECT_TRUE(placed.contents == staged.contents);
}

// Random recordings of every version and both row modes, split by random limits and slices.
TEST(MatPlacement, ForeseesEveryFileAndWritesWhatStagingWrites) {
    rng_t rng(1217);
    std::size_t placed_files = 0;
    std::size_t split_runs = 0;
    for (int i = 0; i < 150; ++i) {
        const generated g = random_recording(rng);
        const conversion_settings settings = random_settings(rng);
        SCOPED_TRACE("recording " + std::to_string(i));
        const run_result placed = convert(g.bytes, settings, as_foreseen);
        expect_same_files(placed, convert(g.bytes, settings, not_foreseen));
        split_runs += placed.names.size() > 1;
        if (!placed.failure.empty() || g.corrupt) continue;
        for (std::size_t k = 0; k < placed.rows.size(); ++k) {
            if (!placed.foreseen[k]) continue;
            EXPECT_EQ(*placed.foreseen[k], placed.rows[k]) << "file " << k + 1;
            EXPECT_EQ(placed.placed[k], placed.rows[k] != 0) << "file " << k + 1;
            placed_files += placed.placed[k];
        }
    }
    EXPECT_GT(placed_files, 60u);
    EXPECT_GT(split_runs, 30u);
}

struct wrong_forecast_case {
    const char* label;
    std::uint64_t row_limit;
    forecast_change change;
};

// 64 columns: 8192 rows to a block, which goes to the second thread whole.
TEST(MatPlacement, RowsOtherThanForeseenAreStaged) {
    const std::string recording = vxgen::write(table_recording({"% a\r\n", 64, 20000}));
    const auto by = [](std::int64_t rows) {
        return [rows](std::optional<std::uint64_t> foreseen) {
            return std::optional<std::uint64_t>(
                static_cast<std::uint64_t>(static_cast<std::int64_t>(*foreseen) + rows));
        };
    };
    const auto fixed = [](std::uint64_t rows) {
        return [rows](std::optional<std::uint64_t>) { return std::optional<std::uint64_t>(rows); };
    };
    const wrong_forecast_case cases[] = {
        {"one row more foreseen", 0, by(1)},
        {"one row fewer foreseen", 0, by(-1)},
        {"one block foreseen", 0, fixed(8192)},
        {"a single row foreseen", 0, fixed(1)},
        {"far more foreseen than the file takes", 0, fixed(1000000)},
        {"each file of a split one row short", 7000, by(-1)},
        {"each file of a split one row over", 7000, by(1)},
    };
    for (const wrong_forecast_case& c : cases) {
        SCOPED_TRACE(c.label);
        conversion_settings settings;
        settings.limits.row_count_limit = c.row_limit;
        const run_result placed = convert(recording, settings, c.change);
        ASSERT_EQ(placed.failure, "");
        EXPECT_EQ(placed.placed.front(), true);
        expect_same_files(placed, convert(recording, settings, not_foreseen));
    }
}

// With thousands of columns a block holds a few rows of each: placing them would take a write for
// each few values of each column.
TEST(MatPlacement, WideRowsAreStaged) {
    const std::string recording = vxgen::write(table_recording({"% a\r\n", 2000, 300}));
    const run_result run = convert(recording, {}, as_foreseen);
    ASSERT_EQ(run.failure, "");
    EXPECT_EQ(run.foreseen, (std::vector<std::optional<std::uint64_t>>{300}));
    EXPECT_EQ(run.placed, std::vector<bool>{false});
}

}  // namespace
}  // namespace vxfr::testing
