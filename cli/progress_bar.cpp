#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <sys/ioctl.h>
#include <unistd.h>

namespace vxconvert {

namespace {

int percent_of(double fraction) {
    if (!(fraction > 0.0)) return 0;  // also NaN
    return static_cast<int>(std::floor(std::min(fraction, 1.0) * 100.0));
}

// The last `columns` bytes of the label behind "...", cut at a character boundary.
std::string shortened(std::string_view label, std::size_t columns) {
    if (label.size() <= columns) return std::string(label);
    if (columns <= 3) return std::string(columns, '.');
    std::size_t from = label.size() - (columns - 3);
    while (from < label.size() && (static_cast<unsigned char>(label[from]) & 0xC0) == 0x80) ++from;
    return "..." + std::string(label.substr(from));
}

std::size_t terminal_width(int descriptor) {
    winsize size{};
    if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

std::string progress_line(std::string_view label, double fraction, std::size_t width) {
    const int percent = percent_of(fraction);
    char tail[8];
    std::snprintf(tail, sizeof tail, " %3d%%", percent);
    const std::size_t frame = 2 + std::string_view(tail).size();  // the brackets and the percentage
    const std::size_t bar = width > frame ? std::clamp<std::size_t>((width - frame) / 2, 1, 40) : 1;
    const std::size_t room = width > frame + bar ? width - frame - bar : 0;
    std::string line = room >= 2 ? shortened(label, room - 1) + " " : std::string();
    const std::size_t filled = bar * static_cast<std::size_t>(percent) / 100;
    line += '[';
    line.append(filled, '#');
    line.append(bar - filled, '-');
    line += ']';
    line += tail;
    return line;
}

progress_bar::progress_bar(int descriptor) : descriptor_(descriptor) {}

void progress_bar::show(std::string_view label, double fraction) {
    const int percent = percent_of(fraction);
    if (percent == shown_percent_) return;
    shown_percent_ = percent;
    // One column short of the width, so that the terminal never wraps the line.
    put("\r" + progress_line(label, fraction, terminal_width(descriptor_) - 1) + "\033[K");
}

void progress_bar::clear() {
    if (shown_percent_ < 0) return;
    shown_percent_ = -1;
    put("\r\033[K");
}

void progress_bar::put(std::string_view text) const {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor_, text.data(), text.size());
        if (written <= 0) return;  // a bar that cannot be drawn is not worth failing for
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace vxconvert
