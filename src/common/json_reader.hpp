#pragma once
// A hand-written JSON reader for formats whose error texts and positions are part of their
// interface (the schema JSON form's messages reach Python and are compared by callers). It reads
// tokens, numbers and strings and skips whole values; what a document means is up to the caller,
// who drives it value by value, so that an error is reported where the bytes say it is and not
// after the rest of the document has been read.
//
// Every message is "{description} at line {} column {}", where the column counts the bytes of
// the line up to and including the last one the reader consumed (or, for errors about the next
// character, that character). Reading functions return false after recording the first error;
// callers stop at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorva::json {

// Objects and arrays may nest this deep where values are built (skipped values may nest deeper).
inline constexpr int kMaxDepth = 127;

// The messages a caller needs for the errors it finds itself.
inline constexpr std::string_view kEofValue = "EOF while parsing a value";
inline constexpr std::string_view kEofObject = "EOF while parsing an object";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kKeyMustBeString = "key must be a string";

// A number as read: an integer when it fits 64 bits (unsigned, or signed when negative), else a
// double.
struct Number {
    enum class Kind : std::uint8_t { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;

    // As the error texts name a number: "integer `5`", "floating point `2.5`" (the shortest
    // digits that read back as the double, in plain decimal with ".0" on whole values).
    std::string describe() const;
};

class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // ---- bytes ----------------------------------------------------------------------------

    int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
    int peek_or_null() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : 0; }
    // The bytes read so far: where the next value starts, or where the last one ended.
    std::size_t offset() const { return i_; }
    void eat() { ++i_; }
    int next_char() { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_++]) : -1; }
    // Skips JSON white space; returns the next byte, -1 at the end.
    int parse_whitespace();

    // ---- errors ---------------------------------------------------------------------------

    // At the bytes consumed so far.
    bool fail(std::string_view description);
    // Including the byte about to be read.
    bool peek_fail(std::string_view description);
    // A content error (a missing field, a value of the wrong kind): it takes the position at
    // which the innermost value being built is finished off, as fix_position sets it.
    bool fail_unpositioned(std::string message);
    void fix_position();
    // The first error recorded, with its position.
    std::string error_text() const;

    // Around every object or array a value is built from; fails past kMaxDepth.
    bool enter();
    void leave() { ++depth_; }

    // An array or object (`open` is the bracket about to be read) that a value is built from:
    // one level deeper, `contents` reads what lies between the brackets, and the closing bracket
    // is checked also after the contents failed, as the position of an unpositioned error is
    // taken after it; the contents' error is the one kept.
    template <class Contents>
    bool in_container(int open, Contents contents) {
        if (!enter()) return false;
        eat();
        const bool ok = contents();
        leave();
        const auto end = [&] { return open == '[' ? end_seq() : end_map(); };
        if (ok) return end();
        auto saved = std::move(err_);
        end();
        err_ = std::move(saved);
        return false;
    }

    // ---- values ---------------------------------------------------------------------------

    // Only white space is left.
    bool end();
    // The rest of a literal whose first byte was consumed ("ull" after 'n').
    bool parse_ident(std::string_view rest);
    // A number whose sign, if any, was consumed.
    bool parse_integer(bool positive, Number& out);
    // A string after its opening quote, escapes decoded; fails on text that is not UTF-8.
    bool parse_str(std::string& out);
    // One well-formed value of any depth, kept nowhere.
    bool ignore_value();
    // A value of the wrong kind: reads it far enough to describe it, then reports
    // "invalid type: {found}, expected {expected}".
    bool invalid_type(std::string_view expected);

    // ---- containers -----------------------------------------------------------------------

    // Inside an array: whether another element follows (`first` before the first one).
    bool has_next_element(bool& first, bool& has);
    // The closing bracket of an array, or of an object.
    bool end_seq();
    bool end_map();
    // Inside an object: the next key, if any (`first` before the first one).
    bool next_key(bool& first, std::string& key, bool& has);
    bool parse_object_colon();

private:
    struct Error {
        std::string message;
        std::optional<std::size_t> at;  // bytes consumed when the error is reported
    };

    bool parse_number(bool positive, std::uint64_t significand, Number& out);
    bool parse_long_integer(bool positive, std::uint64_t significand, double& out);
    bool parse_decimal(bool positive, std::uint64_t significand, std::int32_t exponent_before, double& out);
    bool parse_decimal_overflow(bool positive, std::uint64_t significand, std::int32_t exponent, double& out);
    bool parse_exponent(bool positive, std::uint64_t significand, std::int32_t starting_exp, double& out);
    bool f64_from_parts(bool positive, std::uint64_t significand, std::int32_t exponent, double& out);
    bool parse_escape(std::string& out);
    bool decode_hex_escape(std::uint32_t& n);
    bool parse_unicode_escape(std::string& out);
    bool ignore_str();
    bool ignore_integer();
    bool ignore_decimal();
    bool ignore_exponent();

    std::string_view s_;
    std::size_t i_ = 0;
    int depth_ = kMaxDepth + 1;
    std::optional<Error> err_;
};

}  // namespace zorva::json
