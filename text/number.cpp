/*
 * Converts between text and doubles by way of the charconv functions, which ignore the locale.
 * Reading checks the input against a hand-written grammar while building a cleaned copy, and only
 * that copy goes to std::from_chars. Writing takes the shortest digits and exponent from
 * std::to_chars and then places the decimal point itself. Rounding prints the value with two
 * decimals and reads that text back. Nothing is shared between calls.
 */
#include "text/number.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/ascii.h"

namespace halvora::text {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies a digit run into out, dropping single underscores that stand between
// two digits. Returns the number of characters consumed, or 0 on a bad run.
std::size_t take_digits(std::string_view s, std::size_t pos, std::string& out) {
    // "1_000" copies 1000 and returns 5, as the count includes underscores. "1__0" stops at the
    // first underscore and returns 1, and the caller then refuses the leftover text. A non-zero
    // result means at least one digit, because an underscore is accepted only after one.
    std::size_t i = pos;
    while (i < s.size()) {
        if (is_digit(s[i])) {
            out.push_back(s[i++]);
        } else if (s[i] == '_' && i > pos && is_digit(s[i - 1]) && i + 1 < s.size() && is_digit(s[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    return i - pos;
}

}  // namespace

std::optional<double> parse_number(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;

    bool negative = false;
    std::string_view body = s;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (equal_ignoring_ascii_case(body, "inf") || equal_ignoring_ascii_case(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equal_ignoring_ascii_case(body, "nan"))
        return negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();

    // from_chars refuses a leading plus, so only a minus is carried over. A second sign stays in
    // body and fails the digit check below.
    std::string clean;
    clean.reserve(body.size() + 1);
    if (negative) clean.push_back('-');
    std::size_t i = 0;
    std::size_t int_digits = take_digits(body, i, clean);
    i += int_digits;
    std::size_t frac_digits = 0;
    if (i < body.size() && body[i] == '.') {
        clean.push_back('.');
        ++i;
        frac_digits = take_digits(body, i, clean);
        i += frac_digits;
    }
    // A point needs a digit on one side: ".5" and "5." pass, "." does not.
    if (int_digits == 0 && frac_digits == 0) return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) clean.push_back(body[i++]);
        std::size_t exp_digits = take_digits(body, i, clean);
        if (exp_digits == 0) return std::nullopt;
        i += exp_digits;
    }
    // Anything the grammar did not consume refuses the whole text, such as the comma in "1,5" or
    // the x in "0x10".
    if (i != body.size()) return std::nullopt;

    double value = 0.0;
    auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars refuses overflow and underflow; a decimal reader gives inf or 0.
        // Decide by the decimal exponent of the leading significant digit.
        std::size_t epos = clean.find('e');
        long exp10 = 0;
        if (epos != std::string::npos) {
            const char* e = clean.data() + epos + 1;
            if (*e == '+') ++e;
            std::from_chars(e, clean.data() + clean.size(), exp10);
        }
        std::size_t from = negative ? 1 : 0;
        std::string_view mant(clean.data() + from, (epos == std::string::npos ? clean.size() : epos) - from);
        long point = static_cast<long>(mant.find('.') == std::string_view::npos ? mant.size() : mant.find('.'));
        long first = static_cast<long>(mant.find_first_of("123456789"));
        // lead is the power of ten of the first non-zero digit before the exponent is applied.
        // "123e400" has point 3 and first 0, so lead is 2 and 402 gives infinity; "0.001e-400" has
        // point 1 and first 4, so lead is -3 and -403 gives zero.
        long lead = first < point ? point - first - 1 : point - first;
        value = lead + exp10 > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -value : value;
    }
    if (ec != std::errc() || end != clean.data() + clean.size()) return std::nullopt;
    return value;
}

std::string format_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = sci.front() == '-';
    if (negative) sci.remove_prefix(1);
    std::size_t epos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, epos))
        if (c != '.') digits.push_back(c);
    int exp10 = 0;
    std::string_view es = sci.substr(epos + 1);
    if (!es.empty() && es.front() == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    // Decimal point position relative to the digits, as repr() decides: plain
    // notation for 1e-4 <= |v| < 1e16, scientific otherwise.
    int decpt = exp10 + 1;
    std::string out;
    if (negative) out.push_back('-');
    int nd = static_cast<int>(digits.size());
    // decpt counts the digits before the point. 1234.5 has digits 12345 and decpt 4, so the point
    // falls inside them; 100000 has digit 1 and decpt 6, so five zeros and ".0" follow; 0.00012
    // has digits 12 and decpt -3, so three zeros come after "0.".
    if (decpt > -4 && decpt <= 16) {
        if (decpt <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-decpt), '0');
            out += digits;
        } else if (decpt >= nd) {
            out += digits;
            out.append(static_cast<std::size_t>(decpt - nd), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(decpt));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(decpt), std::string::npos);
        }
    } else {
        out.push_back(digits[0]);
        if (nd > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        int e = decpt - 1;
        out.push_back('e');
        out.push_back(e < 0 ? '-' : '+');
        int ae = e < 0 ? -e : e;
        // The exponent has at least two digits, as in 1e-05.
        if (ae < 10) out.push_back('0');
        out += std::to_string(ae);
    }
    return out;
}

std::string format_number(std::int64_t v) { return std::to_string(v); }

double round2(double v) {
    if (!std::isfinite(v)) return v;
    // Beyond 2^52 every double is whole, so nothing changes.
    if (std::fabs(v) >= 4503599627370496.0) return v;
    // to_chars with a precision rounds the exact binary value, exact halves to even.
    char buf[400];
    // Below 2^52 the whole part has at most 16 digits, so the buffer is ample and the result needs
    // no error check. The sign survives rounding to zero: -0.001 prints as "-0.00" and reads back
    // as -0.0.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    double out = 0.0;
    std::from_chars(buf, res.ptr, out);
    return out;
}

}  // namespace halvora::text
