/*
 * Implements vx::string's construction, appending, substring search and replacement, and
 * path-extension edits, each acting directly on the wrapped standard byte string.
 */
#include "support/core/vx_string.h"

#include <ostream>
#include <utility>

namespace vx {

string::string(const char* text) : bytes_(text ? text : "") {}

string::string(std::string text) noexcept : bytes_(std::move(text)) {}

string::string(std::string_view text) : bytes_(text) {}

string& string::operator+=(std::string_view text) {
    bytes_ += text;
    return *this;
}

bool string::contains(const string& needle) const noexcept { return bytes_.find(needle.bytes_) != std::string::npos; }

void string::replace(const string& from, const string& to) {
    if (from.empty()) return;
    // Copies, because either argument may be this very string.
    const std::string needle = from.bytes_;
    const std::string insert = to.bytes_;
    // Each search resumes just past the inserted text: replacing "a" by "aa" in "aa" finds 0,
    // gives "aaa", resumes at 2, gives "aaaa", resumes at 4 and stops.
    for (auto at = bytes_.find(needle); at != std::string::npos; at = bytes_.find(needle, at + insert.size()))
        bytes_.replace(at, needle.size(), insert);
}

void string::remove_path_extension() {
    const auto dot = bytes_.rfind('.');
    if (dot == std::string::npos) return;
    const auto slash = bytes_.rfind('/');
    // A dot before the last slash belongs to a directory name, as in "dir.d/file", so nothing is
    // cut.
    if (slash != std::string::npos && slash > dot) return;
    bytes_.erase(dot);
}

string string::string_by_appending_path_extension(std::string_view extension) const {
    string result = *this;
    // An empty text also gets the dot, so "" with "txt" gives ".txt".
    if (result.bytes_.empty() || result.bytes_.back() != '.') result.bytes_ += '.';
    result.bytes_ += extension;
    return result;
}

string operator+(string left, std::string_view right) {
    left += right;
    return left;
}

std::ostream& operator<<(std::ostream& out, const string& text) { return out << text.view(); }

}  // namespace vx
