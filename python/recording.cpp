#include "python/recording.h"

#include "engine/conversion/column_selection.h"
#include "engine/conversion/header_text.h"
#include "engine/conversion/time_range.h"
#include "python/python_errors.h"
#include "support/core/error.h"

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <limits>

namespace vxfile {

namespace {

// Rows a whole read starts with when the layout foresees none.
constexpr std::size_t first_capacity = 65536;
// Values a whole read decodes at a time before streaming them into its array: a block that stays
// in the second-level cache.
constexpr std::size_t staging_values = 16384;

[[noreturn]] void raise_open_failure(const std::string& name) {
    raise_error(vxfr::platform_exception(vxfr::error::platform, vxfr::input_open_failure_text), name);
}

// A block of room for `capacity` rows that holds the first `rows` rows of `values`.
vx::large_block<double> rows_moved(const vx::large_block<double>& values, std::size_t rows, std::size_t capacity,
                                   std::size_t width) {
    auto block = vx::make_large_block<double>(std::max<std::size_t>(1, capacity * width));
    std::memcpy(block.get(), values.get(), rows * width * sizeof(double));
    return block;
}

}  // namespace

recording::recording(const py::object& source) {
    const py::module_ os = py::module_::import("os");
    if (py::isinstance<py::str>(source) || py::isinstance<py::bytes>(source) || py::hasattr(source, "__fspath__")) {
        path_ = os.attr("fsencode")(source).cast<std::string>();
        name_ = path_;
    } else if (py::hasattr(source, "read")) {
        if (py::hasattr(source, "name") && py::isinstance<py::str>(source.attr("name")))
            name_ = source.attr("name").cast<std::string>();
        int descriptor = -1;
        try {
            // The reader takes a recording from the start of its stream: one further on is read
            // into memory, as one without a descriptor is.
            if (source.attr("seekable")().cast<bool>() && source.attr("tell")().cast<std::int64_t>() == 0)
                descriptor = source.attr("fileno")().cast<int>();
        } catch (const py::error_already_set&) {
            // No descriptor (an in-memory stream): its bytes are read below.
        }
        if (descriptor >= 0) {
            descriptor_ = dup(descriptor);
            if (descriptor_ < 0) raise_open_failure(name_);
        } else {
            const py::object bytes = source.attr("read")();
            if (!py::isinstance<py::bytes>(bytes)) throw py::type_error("vxfile.open needs a binary file object");
            bytes_ = bytes.cast<std::string>();
        }
    } else {
        throw py::type_error("vxfile.open takes a path or a binary file object");
    }
    row_choice every;
    const std::unique_ptr<reading_pass> first = start_pass(every);
    vxfr::Reader& reader = *first->reader;
    version_ = reader.version;
    header_ = reader.header;
    outputs_ = reader.outputs;
    names_ = vxfr::column_names(reader.header.comment, reader.outputs.size());
    foreseen_rows_ = reader.rows_in_recording();
}

vxfr::recording_input recording::open_stream() {
    if (closed_) throw py::value_error("I/O operation on a closed recording");
    if (!path_.empty()) {
        try {
            return vxfr::recording_input(path_);
        } catch (const vxfr::exception& failure) {
            raise_error(failure, name_);
        }
    }
    vx::owned_file input;
    if (descriptor_ >= 0) {
        // A file description of its own, so that two reads of one recording keep their own place.
        input.reset(std::fopen(("/proc/self/fd/" + std::to_string(descriptor_)).c_str(), "rb"));
    } else if (!bytes_.empty()) {
        input.reset(fmemopen(bytes_.data(), bytes_.size(), "rb"));
    } else {
        // An empty recording: a stream with nothing in it.
        input.reset(std::fopen("/dev/null", "rb"));
    }
    if (!input) raise_open_failure(name_);
    return vxfr::recording_input(std::move(input));
}

std::unique_ptr<reading_pass> recording::start_pass(row_choice& choice) {
    auto pass = std::make_unique<reading_pass>();
    pass->input.emplace(open_stream());
    try {
        pass->reader = vxfr::Reader::from(pass->input->get(), &pass->metrics, nullptr);
        // Before the selection, as in the driver: the range needs the recording's time column,
        // not that it be read.
        if (choice.time_range) choice.rows = vxfr::rows_in_time(*choice.time_range, *pass->reader, choice.rows);
        vxfr::select_columns(*pass->reader, choice.columns);
    } catch (const vxfr::exception& failure) {
        raise_error(failure, name_);
    }
    choice.every_row = choice.rows.start <= 1 && choice.rows.step == 1 &&
                       choice.rows.stop == std::numeric_limits<std::uint64_t>::max();
    return pass;
}

row_choice recording::choose(const py::object& columns, const py::object& rows, const py::object& time_range) const {
    row_choice choice;
    const column_request wanted = column_request_of(columns);
    const std::optional<row_request> taken = row_request_of(rows);
    choice.time_range = time_range_of(time_range);
    try {
        choice.columns = positions_of(wanted, names_);
        if (taken) choice.rows = slice_of(*taken, foreseen_rows_);
    } catch (const choice_refused& refusal) {
        raise_refusal(refusal);
    }
    return choice;
}

void recording::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    bytes_.clear();
    bytes_.shrink_to_fit();
    closed_ = true;
}

row_blocks::row_blocks(std::shared_ptr<recording> owner, std::unique_ptr<reading_pass> pass, row_choice choice)
    : owner_(std::move(owner)), pass_(std::move(pass)), choice_(std::move(choice)) {
    const vxfr::Reader& reader = *pass_->reader;
    width_ = reader.column_count();
    // The names the .npy writer gives the same columns.
    names_ = vxfr::column_names(reader.header.comment, width_);
    py::list fields;
    for (const std::string& name : names_) fields.append(py::make_tuple(py::str(name), "<f8"));
    dtype_ = py::dtype::from_args(fields);
    for (const vxfr::Replacement& column : reader.outputs) sources_.push_back(vxfr::column_source(column));
    // The empty selection: no record reaches its start.
    over_ = choice_.rows.start == std::numeric_limits<std::uint64_t>::max();
    slice_ended_ = over_.load();
}

std::size_t row_blocks::decode(double* rows, std::size_t max_rows) {
    vxfr::Reader& reader = *pass_->reader;
    // The reader lays blocks out for the columns of its header; a selection of columns made after
    // that is read row by row, as the conversion driver reads it.
    if (choice_.every_row && choice_.columns.empty()) {
        const std::size_t got = reader.return_rows(rows, max_rows);
        if (got < max_rows) over_ = true;
        return got;
    }
    // A slice takes rows by their record numbers, as the conversion driver does; without one,
    // every record number passes.
    const vxfr::slice& slice = choice_.rows;
    std::size_t got = 0;
    while (got < max_rows) {
        if (!reader.next_row(rows + got * width_)) {
            over_ = true;
            break;
        }
        const std::uint64_t latest = reader.last_row_number();
        if (latest < slice.start || (latest - slice.start) % slice.step != 0) continue;
        ++got;
        if (latest >= slice.stop) {
            over_ = true;
            slice_ended_ = true;
            break;
        }
    }
    return got;
}

std::size_t row_blocks::decode_streamed(double* rows, std::size_t max_rows) {
    const std::size_t step = std::max<std::size_t>(1, staging_values / std::max<std::size_t>(1, width_));
    staging_.resize(step * width_);
    std::size_t got = 0;
    while (got < max_rows && !over_) {
        const std::size_t asked = std::min(step, max_rows - got);
        const std::size_t now = decode(staging_.data(), asked);
        vx::stream_copy(rows + got * width_, staging_.data(), now * width_);
        got += now;
    }
    return got;
}

std::size_t row_blocks::decode_released(double* rows, std::size_t max_rows, fill way) {
    try {
        const py::gil_scoped_release released;
        const std::lock_guard lock(decoding_);
        if (over_) return 0;
        return way == fill::streamed ? decode_streamed(rows, max_rows) : decode(rows, max_rows);
    } catch (const vxfr::exception& failure) {
        over_ = true;
        slice_ended_ = true;
        raise_error(failure, owner_->name());
    }
}

py::array row_blocks::as_array(vx::large_block<double> values, std::size_t rows) {
    double* data = values.get();
    const py::capsule owner(values.release(), [](void* block) { vx::large_block_deleter{}(block); });
    return py::array(dtype_, {static_cast<py::ssize_t>(rows)}, {static_cast<py::ssize_t>(width_ * sizeof(double))},
                     data, owner);
}

void row_blocks::finish() {
    if (!over_ || warned_) return;
    warned_ = true;
    if (!slice_ended_) warn_of_end(pass_->reader->how_data_ended(), owner_->name());
}

py::array row_blocks::next(std::size_t max_rows) {
    max_rows = std::max<std::size_t>(1, max_rows);
    auto values = vx::make_large_block<double>(max_rows * width_);
    std::size_t got = decode_released(values.get(), max_rows, fill::direct);
    if (got < max_rows / 2) {
        // The last block: no more room held than its rows.
        values = rows_moved(values, got, got, width_);
    }
    finish();
    return as_array(std::move(values), got);
}

py::array row_blocks::rest() {
    const std::optional<std::uint64_t> foreseen = owner_->foreseen_rows();
    // One row more than foreseen, so that a recording of the rows foreseen ends in the first call.
    std::size_t capacity = choice_.every_row && foreseen ? static_cast<std::size_t>(*foreseen) + 1 : first_capacity;
    auto values = vx::make_large_block<double>(capacity * width_);
    std::size_t filled = 0;
    for (;;) {
        {
            const vx::pages_ahead faulting(values.get() + filled * width_,
                                           (capacity - filled) * width_ * sizeof(double));
            filled += decode_released(values.get() + filled * width_, capacity - filled, fill::streamed);
        }
        if (over_) break;
        capacity *= 2;
        values = rows_moved(values, filled, capacity, width_);
    }
    if (capacity - filled > filled / 4 + 1) values = rows_moved(values, filled, filled, width_);
    finish();
    return as_array(std::move(values), filled);
}

}  // namespace vxfile
