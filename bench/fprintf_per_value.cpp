// The plain C reference for CSV: reads a recording of the shape the whole-conversion benchmark
// makes (vxgen synth: version 3, every channel "<s16:u16" scaled by 0.001, the default output
// specification) without our reader, and prints the header text and every row the way a naive
// converter would, with one fprintf per value. Its text is what vxconvert's CSV must match byte
// for byte; its time is what the CSV writer is set against. Prints "ROWS SECONDS".

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct input_file {
    std::FILE* stream;

    void read(void* into, std::size_t size) const {
        if (std::fread(into, 1, size, stream) != size) throw std::runtime_error("truncated recording");
    }
    template <class T>
    T number() const {
        T value;
        read(&value, sizeof value);  // little-endian, as the machine
        return value;
    }
    std::string text() const {
        std::string value(number<std::uint16_t>(), '\0');
        read(value.data(), value.size());
        return value;
    }
    // False at the end of the data.
    bool chunk(std::uint32_t& channel, std::string& payload) const {
        std::uint32_t head[2];
        if (std::fread(head, sizeof head, 1, stream) != 1) return false;
        channel = head[0];
        number<std::uint64_t>();  // offset: the chunks of a channel follow one another
        payload.resize(head[1]);
        read(payload.data(), payload.size());
        char padding[8];
        read(padding, (8 - payload.size() % 8) % 8);
        return true;
    }
};

constexpr std::size_t record_bytes = 4;  // "<s16:u16"

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fprintf_per_value RECORDING OUTPUT\n");
        return 2;
    }
    std::FILE* recording = std::fopen(argv[1], "rb");
    std::FILE* out = std::fopen(argv[2], "wb");
    if (recording == nullptr || out == nullptr) {
        std::perror("fprintf_per_value");
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    const input_file in{recording};
    char magic[3];
    in.read(magic, sizeof magic);
    if (std::memcmp(magic, "VX3", 3) != 0) throw std::runtime_error("not a version-3 recording");
    const auto header_length = in.number<std::uint16_t>();
    in.number<std::uint8_t>();
    in.number<std::int64_t>();
    const std::size_t channels = in.number<std::uint8_t>();
    in.number<std::int64_t>();
    const auto time_offset = in.number<double>();
    const auto time_step = in.number<double>();
    if (in.text() != "<s16:u16") throw std::runtime_error("not the benchmark's record layout");
    for (std::size_t c = 0; c < channels; ++c)
        if (in.text() != "*0.001:*0.001") throw std::runtime_error("not the benchmark's processing");
    in.text();  // the output specification: t, then every field of every channel
    const std::string comment = in.text();
    char padding[8];
    in.read(padding, static_cast<std::uint16_t>(3 - header_length) & 7u);

    std::fputs(comment.c_str(), out);
    std::vector<std::string> queues(channels);
    std::vector<std::size_t> taken(channels, 0);
    std::uint64_t rows = 0;
    std::uint32_t channel = 0;
    std::string payload;
    while (in.chunk(channel, payload)) {
        queues.at(channel).append(payload);
        for (;;) {
            bool complete = true;
            for (std::size_t c = 0; c < channels; ++c)
                complete = complete && queues[c].size() - taken[c] >= record_bytes;
            if (!complete) break;
            std::fprintf(out, "%.6f", time_step * static_cast<double>(rows) + time_offset);
            for (std::size_t c = 0; c < channels; ++c) {
                std::int16_t first;
                std::uint16_t second;
                std::memcpy(&first, queues[c].data() + taken[c], 2);
                std::memcpy(&second, queues[c].data() + taken[c] + 2, 2);
                taken[c] += record_bytes;
                std::fprintf(out, ", %.10e", first * 0.001);
                std::fprintf(out, ", %.10e", second * 0.001);
            }
            std::fputs("\r\n", out);
            ++rows;
        }
        for (std::size_t c = 0; c < channels; ++c) {
            queues[c].erase(0, taken[c]);
            taken[c] = 0;
        }
    }
    if (std::fclose(out) != 0) throw std::runtime_error("write failed");
    std::fclose(recording);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu %.3f\n", static_cast<unsigned long long>(rows), seconds);
    return 0;
}
