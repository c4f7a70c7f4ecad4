#pragma once
// Helpers shared by the tests of the header text parsers.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vxfr::test {

// Two copies of a text, neither followed by a terminator: one followed in memory by more number
// characters, so that a parser reading past the end of its view reads a different number, and
// one at the very end of a heap block, where AddressSanitizer reports any read past the end.
class unterminated_text {
public:
    explicit unterminated_text(std::string_view text)
        : followed_(std::string(text) + "987e6p1"), exact_(std::make_unique<char[]>(text.size())), size_(text.size()) {
        std::copy(text.begin(), text.end(), exact_.get());
    }
    std::array<std::string_view, 2> views() const {
        return {std::string_view(followed_.data(), size_), std::string_view(exact_.get(), size_)};
    }

private:
    std::string followed_;
    std::unique_ptr<char[]> exact_;
    std::size_t size_;
};

// Equal bit for bit (so 0.0 and -0.0 differ), except that any NaN matches any NaN.
inline bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace vxfr::test
