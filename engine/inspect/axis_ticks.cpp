#include "engine/inspect/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vxfr {

std::vector<axis_tick> axis_ticks(double low, double high, int most) {
    std::vector<axis_tick> ticks;
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return ticks;
    most = std::max(2, most);
    // most - 1 steps at most, for most marks even where both ends fall on one.
    const double rough = (high - low) / (most - 1);
    const int exponent = static_cast<int>(std::floor(std::log10(rough)));
    const double power = std::pow(10.0, exponent);
    double step = 10 * power;
    int decimals = std::max(0, -exponent - 1);
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough) {
            step = factor * power;
            decimals = std::max(0, -exponent);
            break;
        }
    }
    // Counted in whole steps so that the marks stay round: adding the step again and again would
    // carry its rounding into 0.30000000000000004.
    // An end that is a mark but for the rounding of the division still gets it.
    const double from = std::ceil(low / step - 1e-9);
    const double to = std::floor(high / step + 1e-9);
    for (double k = from; k <= to; ++k) {
        const double value = k * step;
        char text[64];
        const auto [end, failure] =
            std::to_chars(text, text + sizeof text, value == 0 ? 0.0 : value, std::chars_format::fixed, decimals);
        ticks.push_back({value, failure == std::errc{} ? std::string(text, end) : std::string()});
    }
    return ticks;
}

}  // namespace vxfr
