#pragma once
// vx::string: the support library's UTF-8 text, a value type over a standard byte string.
// It converts implicitly from std::string and const char*, and to const std::string&, so it
// passes straight into code written against the standard type.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace vx {

class string {
public:
    string() = default;
    string(const char* text);  // a null pointer gives the empty string
    string(std::string text) noexcept;
    explicit string(std::string_view text);

    const std::string& str() const noexcept { return bytes_; }
    operator const std::string&() const noexcept { return bytes_; }
    std::string_view view() const noexcept { return bytes_; }
    const char* c_str() const noexcept { return bytes_.c_str(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    bool empty() const noexcept { return bytes_.empty(); }

    string& operator+=(std::string_view text);

    // Path helpers; the only separator is '/'.
    // Cuts the text at its last '.' when that '.' lies after the last '/'; otherwise, and when
    // there is no '.', leaves it as it is.
    void remove_path_extension();
    // A copy with '.' appended (unless the text already ends with '.'), then `extension`.
    string string_by_appending_path_extension(std::string_view extension) const;

    // No <=> here: Qt 6.4's moc cannot parse <compare>, and window code includes this header.
    friend bool operator==(const string&, const string&) = default;
    friend bool operator<(const string& left, const string& right) noexcept { return left.bytes_ < right.bytes_; }

private:
    std::string bytes_;
};

string operator+(string left, std::string_view right);
std::ostream& operator<<(std::ostream& out, const string& text);

}  // namespace vx
