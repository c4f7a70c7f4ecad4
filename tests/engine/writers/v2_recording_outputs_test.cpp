// The same channel data written as a version-2 and as a version-3 recording converts to the same
// outputs in every format: the two layouts differ on the wire, not in what they carry (the time
// offset is 0 and no processing uses a constant, the fields only one of them stores).

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/hdf5/hdf5_writer.h"
#include "engine/writers/mat/mat_writer.h"
#include "engine/writers/npy/npy_writer.h"
#include "engine/writers/parquet/parquet_writer.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>
#include <hdf5.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

struct sample {
    const char* what;
    std::string output_spec;
};

// Three channels of two 16-bit values, records spanning chunks of odd sizes; channel 2 has more
// records than the others, so the row-per-record-set mode leaves some unpaired.
vxgen::recording recording_of(char version, const sample& s) {
    vxgen::recording r;
    r.version = version;
    r.info_byte = 5;
    r.info_number = 1207;
    r.time_step = 0.002;
    r.start_time = 1773480413;
    r.record_spec = "<s16:u16";
    r.channels = {vxgen::channel{0, 0.0, "*0.5:*1", std::nullopt}, vxgen::channel{1, 0.0, "*0.25+1:/3", std::nullopt},
                  vxgen::channel{2, 0.0, "*1:-5", std::nullopt}};
    r.output_spec = s.output_spec;
    r.comment = "% Shaker run 4\r\n% Acquired 2026-03-14 09:26:53\r\n% a, b, c, d, e, f\r\n";
    for (std::int64_t c = 0; c < 3; ++c) {
        std::string payload;
        for (std::uint64_t n = 0; n < 40 + 7 * static_cast<std::uint64_t>(c); ++n)
            payload += vxgen::pack({{16, static_cast<std::uint64_t>(static_cast<std::int64_t>(n * 997) - 20000 + c)},
                                    {16, n * 31 + static_cast<std::uint64_t>(c)}});
        for (vxgen::chunk& chunk : vxgen::split_into_chunks(c, payload, 13 + 4 * static_cast<std::size_t>(c)))
            r.chunks.push_back(std::move(chunk));
    }
    return r;
}

struct format {
    const char* extension;
    conversion_entry* convert;
};

// Every file a conversion wrote into its folder, by name, with its bytes.
std::map<std::string, std::string> outputs_in(const temp_folder& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : folder.names()) files[name] = read_file(folder / name);
    return files;
}

// ---- HDF5 files compared through the library: their values and attributes, not their bytes.

void check(bool ok, const char* call) {
    if (!ok) throw std::runtime_error(std::string(call) + " failed");
}

struct h5_closer {
    herr_t (*close)(hid_t);
    void operator()(hid_t* id) const {
        close(*id);
        delete id;
    }
};
using h5_id = std::unique_ptr<hid_t, h5_closer>;

h5_id own(hid_t id, herr_t (*close)(hid_t), const char* call) {
    check(id >= 0, call);
    return h5_id(new hid_t(id), h5_closer{close});
}

// An attribute's value as text: the string of a text attribute, the raw bytes of any other.
std::string attribute_value(hid_t attribute) {
    const h5_id type = own(H5Aget_type(attribute), H5Tclose, "H5Aget_type");
    const h5_id space = own(H5Aget_space(attribute), H5Sclose, "H5Aget_space");
    const auto points = static_cast<std::size_t>(H5Sget_simple_extent_npoints(*space));
    if (H5Tget_class(*type) == H5T_STRING && H5Tis_variable_str(*type) > 0) {
        const h5_id memory = own(H5Tget_native_type(*type, H5T_DIR_ASCEND), H5Tclose, "H5Tget_native_type");
        std::vector<char*> texts(points, nullptr);
        check(H5Aread(attribute, *memory, texts.data()) >= 0, "H5Aread");
        std::string value = "texts:";
        for (char* text : texts) {
            value += std::string(" [") + (text != nullptr ? text : "") + "]";
            H5free_memory(text);
        }
        return value;
    }
    std::string bytes(H5Tget_size(*type) * points, '\0');
    check(H5Aread(attribute, *type, bytes.data()) >= 0, "H5Aread");
    return "bytes: " + bytes;
}

// Every dataset's type, shape and values and every attribute of every object, keyed by path.
struct h5_snapshot {
    std::map<std::string, std::string> items;
};

herr_t take_object(hid_t root, const char* name, const H5O_info_t* info, void* data) {
    auto& items = static_cast<h5_snapshot*>(data)->items;
    const h5_id object = own(H5Oopen(root, name, H5P_DEFAULT), H5Oclose, "H5Oopen");
    for (hsize_t i = 0; i < info->num_attrs; ++i) {
        const h5_id attribute =
            own(H5Aopen_by_idx(*object, ".", H5_INDEX_NAME, H5_ITER_INC, i, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                "H5Aopen_by_idx");
        const ssize_t length = H5Aget_name(*attribute, 0, nullptr);
        std::string attribute_name(static_cast<std::size_t>(length), '\0');
        H5Aget_name(*attribute, attribute_name.size() + 1, attribute_name.data());
        items[std::string(name) + "@" + attribute_name] = attribute_value(*attribute);
    }
    if (info->type != H5O_TYPE_DATASET) return 0;

    const h5_id type = own(H5Dget_type(*object), H5Tclose, "H5Dget_type");
    const h5_id memory = own(H5Tget_native_type(*type, H5T_DIR_ASCEND), H5Tclose, "H5Tget_native_type");
    const h5_id space = own(H5Dget_space(*object), H5Sclose, "H5Dget_space");
    std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(*space)));
    H5Sget_simple_extent_dims(*space, dims.data(), nullptr);
    std::string shape;
    for (hsize_t d : dims) shape += std::to_string(d) + " ";
    std::string values(H5Tget_size(*memory) * static_cast<std::size_t>(H5Sget_simple_extent_npoints(*space)), '\0');
    check(H5Dread(*object, *memory, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0, "H5Dread");

    // The member names and offsets of a compound type are part of what a reader sees.
    std::string members;
    for (int m = 0; H5Tget_class(*memory) == H5T_COMPOUND && m < H5Tget_nmembers(*memory); ++m) {
        char* member = H5Tget_member_name(*memory, static_cast<unsigned>(m));
        members +=
            std::string(member) + "@" + std::to_string(H5Tget_member_offset(*memory, static_cast<unsigned>(m))) + " ";
        H5free_memory(member);
    }
    items[std::string(name) + "#shape"] = shape;
    items[std::string(name) + "#members"] = members;
    items[std::string(name) + "#values"] = values;
    return 0;
}

h5_snapshot snapshot_of(const std::string& path) {
    const h5_id file = own(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose, "H5Fopen");
    h5_snapshot snapshot;
    check(H5Ovisit(*file, H5_INDEX_NAME, H5_ITER_INC, take_object, &snapshot) >= 0, "H5Ovisit");
    return snapshot;
}

TEST(V2RecordingOutputsTest, SameDataAsVersion3GivesTheSameOutputs) {
    const sample samples[] = {
        {"row per record set", "{t:.4f},{T},{n},{ch0[0]},{ch1[1]:.3f},{ch2[1]}"},
        {"row per record", "{k},{t},{n},{ch[0]},{ch[1]:+.2e},{ch1[0]}"},
    };
    const format formats[] = {
        {"csv", vx_to_csv}, {"npy", vx_to_npy}, {"mat", vx_to_mat}, {"hdf5", vx_to_hdf5}, {"parquet", vx_to_parquet}};
    for (const sample& s : samples) {
        for (const format& f : formats) {
            SCOPED_TRACE(std::string(s.what) + ", " + f.extension);
            const temp_folder folder2, folder3;
            const std::string name = std::string("out.") + f.extension;
            const vx::owned_file input2 = input_of(recording_of('2', s));
            const vx::owned_file input3 = input_of(recording_of('3', s));
            const std::vector<std::string> written2 =
                run_conversion(*f.convert, input2.get(), folder2 / name, {}, 262144, {}, {0, 0, 1000});
            const std::vector<std::string> written3 =
                run_conversion(*f.convert, input3.get(), folder3 / name, {}, 262144, {}, {0, 0, 1000});
            ASSERT_EQ(written2, std::vector<std::string>{folder2 / name});
            ASSERT_EQ(written3, std::vector<std::string>{folder3 / name});

            if (std::string(f.extension) != "hdf5") {
                const auto files2 = outputs_in(folder2);
                const auto files3 = outputs_in(folder3);
                EXPECT_EQ(files2, files3);
                EXPECT_GT(files2.at(name).size(), 1000u) << "the rows are missing";
                continue;
            }
            const h5_snapshot h5_2 = snapshot_of(folder2 / name);
            const h5_snapshot h5_3 = snapshot_of(folder3 / name);
            EXPECT_EQ(h5_2.items, h5_3.items);
            // The rows and the header text must be in what was compared.
            std::size_t value_bytes = 0;
            bool comment = false;
            for (const auto& [key, value] : h5_2.items) {
                if (key.ends_with("#values")) value_bytes += value.size();
                comment = comment || value.find("% Shaker run 4") != std::string::npos;
            }
            EXPECT_GT(value_bytes, 1000u);
            EXPECT_TRUE(comment);
            EXPECT_EQ(outputs_in(folder2).size(), outputs_in(folder3).size());
        }
    }
}

}  // namespace
}  // namespace vxfr::testing
