#pragma once
// vx::string: the support library's UTF-8 text, a value type over a standard byte string.
// It converts implicitly from std::string and const char*, and to const std::string&, so it
// passes straight into code written against the standard type.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct representation;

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

    // An empty needle is contained in every text.
    bool contains(const string& needle) const noexcept;
    // Replaces every occurrence of a non-empty `from`, left to right, resuming after each inserted
    // text so that a `to` containing `from` does not loop.
    void replace(const string& from, const string& to);

    // Path helpers; the only separator is '/'.
    // Cuts the text at its last '.' when that '.' lies after the last '/'; otherwise, and when
    // there is no '.', leaves it as it is.
    void remove_path_extension();
    // A copy with '.' appended (unless the text already ends with '.'), then `extension`.
    string string_by_appending_path_extension(std::string_view extension) const;

    // Numeric text: user-typed numbers with typographic signs and separators, and numbers
    // formatted for display (support/core/numeric_text.cpp, support/core/vx_representation.h).
    static const string minus_sign;           // U+2212
    static const string plusminus_sign;       // U+00B1
    static const string minusplus_sign;       // U+2213
    static const string decimal_separator;    // "."
    static const string thousands_separator;  // ","
    static const string fraction_separator;   // one space

    // One optional leading sign, decimal digits and at most one decimal separator, once
    // typographic signs are read as ASCII and the separators are dropped.
    bool is_valid_numeric_string() const;
    // The text with typographic signs read as ASCII and the separators dropped.
    static string sanitize_numeric_string(const string& text);
    // Empty for text that is not numeric, and for a value beyond the range of a double.
    std::optional<double> to_double() const;
    // Empty for text that is not numeric or is out of range; a fraction is cut off.
    std::optional<std::int64_t> to_integer() const;
    static string format(double value, const representation& how);
    // Grouped by thousands, without prefix or decimals.
    static string format_integer(long long value);

    // No <=> here: Qt 6.4's moc cannot parse <compare>, and window code includes this header.
    friend bool operator==(const string&, const string&) = default;
    friend bool operator<(const string& left, const string& right) noexcept { return left.bytes_ < right.bytes_; }

private:
    std::string bytes_;
};

string operator+(string left, std::string_view right);
std::ostream& operator<<(std::ostream& out, const string& text);

}  // namespace vx
