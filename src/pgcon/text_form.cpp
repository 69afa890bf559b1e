/*
 * Turns the binary wire form of geometric, network, MAC address, bit string, timetz and money
 * values into the text PostgreSQL writes for them. text_form picks a decoder by type OID, and each
 * decoder checks the byte count before reading, because the big-endian readers underneath check
 * nothing. Input of the wrong size or shape comes back as an error giving the type and the size
 * received. No state is kept between calls. A new type needs a case in has_text_form as well as a
 * decoder reached from text_form.
 */
#include "pgcon/text_form.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <bit>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "common/text/float_text.hpp"
#include "pgcon/oids.hpp"

namespace zorva::pgcon {
namespace {

using Text = std::expected<std::string, Error>;

// Returns the unexpected wrapper itself, so a decoder can hand it straight back as its Text
// result.
std::unexpected<Error> malformed(std::string_view what, std::size_t size) {
    return std::unexpected(Error::message(fmt::format("malformed {}: {} bytes", what, size)));
}

// Does no bounds check: the caller must already know that at + 4 bytes are there. Each byte is
// widened to unsigned 32 bits before the shift, since shifting a promoted int by 24 could reach
// its sign bit.
std::uint32_t be_u32(WireBytes b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}
// The halves are joined as unsigned and converted to signed only at the end, so negative values
// keep their two's complement bits.
std::int64_t be_i64(WireBytes b, std::size_t at) {
    return static_cast<std::int64_t>((std::uint64_t{be_u32(b, at)} << 32) | be_u32(b, at + 4));
}
double be_f64(WireBytes b, std::size_t at) { return std::bit_cast<double>(be_i64(b, at)); }

// "x,y" of the point at `at`.
void append_xy(std::string& out, WireBytes b, std::size_t at) {
    out += pg_float8_text(be_f64(b, at));
    out += ',';
    out += pg_float8_text(be_f64(b, at + 8));
}

// "(x1,y1),(x2,y2),..." of `n` points from `at`.
void append_points(std::string& out, WireBytes b, std::size_t at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        out += '(';
        // A point is two 8-byte floats, hence the stride of 16.
        append_xy(out, b, at + 16 * i);
        out += ')';
    }
}

Text geometric(std::uint32_t oid, WireBytes b) {
    std::string out;
    switch (oid) {
        case oid::kPoint:
            if (b.size() != 16) return malformed("point", b.size());
            out += '(';
            append_xy(out, b, 0);
            out += ')';
            return out;
        case oid::kLseg:
            if (b.size() != 32) return malformed("lseg", b.size());
            out += '[';
            append_points(out, b, 0, 2);
            out += ']';
            return out;
        case oid::kBox:
            if (b.size() != 32) return malformed("box", b.size());
            // Unlike lseg, a box has no outer brackets: (x1,y1),(x2,y2).
            append_points(out, b, 0, 2);
            return out;
        case oid::kLine:
            if (b.size() != 24) return malformed("line", b.size());
            // The doubled braces are fmt escapes for literal ones, giving {A,B,C}.
            return fmt::format("{{{},{},{}}}", pg_float8_text(be_f64(b, 0)), pg_float8_text(be_f64(b, 8)),
                               pg_float8_text(be_f64(b, 16)));
        case oid::kCircle:
            if (b.size() != 24) return malformed("circle", b.size());
            out += "<(";
            append_xy(out, b, 0);
            out += "),";
            out += pg_float8_text(be_f64(b, 16));
            out += '>';
            return out;
        case oid::kPath: {
            // A closed flag, the number of points, the points.
            if (b.size() < 5) return malformed("path", b.size());
            const std::size_t n = be_u32(b, 1);
            // The division bounds n first, so 16 * n cannot wrap even where size_t is 32 bits. The
            // equality then refuses missing or trailing bytes: two points need 5 + 32 = 37 bytes.
            if (n > (b.size() - 5) / 16 || b.size() != 5 + 16 * n) return malformed("path", b.size());
            const bool closed = b[0] != 0;
            // Round brackets mark a closed path and square ones an open path; zero points give
            // just the bracket pair.
            out += closed ? '(' : '[';
            append_points(out, b, 5, n);
            out += closed ? ')' : ']';
            return out;
        }
        case oid::kPolygon: {
            if (b.size() < 4) return malformed("polygon", b.size());
            const std::size_t n = be_u32(b, 0);
            // The same two checks as for a path, with a 4-byte header: a triangle takes 4 + 48 =
            // 52 bytes.
            if (n > (b.size() - 4) / 16 || b.size() != 4 + 16 * n) return malformed("polygon", b.size());
            out += '(';
            append_points(out, b, 4, n);
            out += ')';
            return out;
        }
        default: return malformed("geometric value", b.size());
    }
}

// inet and cidr: family (2 IPv4, 3 IPv6), prefix bits, the cidr flag, the
// address length, the address.
Text network(std::uint32_t oid, WireBytes b) {
    if (b.size() < 4) return malformed("network address", b.size());
    const int family = b[0] == 2 ? AF_INET : b[0] == 3 ? AF_INET6 : 0;
    const std::size_t length = b[3];
    const unsigned bits = b[1];
    const unsigned max_bits = family == AF_INET ? 32 : 128;
    // After this the address is exactly 4 or 16 bytes, which is what inet_ntop reads for the
    // family without being told a length. An unknown family is refused here, so the 128 it was
    // given above is never used.
    if (family == 0 || length != max_bits / 8 || b.size() != 4 + length || bits > max_bits) {
        return malformed("network address", b.size());
    }
    char text[INET6_ADDRSTRLEN];
    if (inet_ntop(family, b.data() + 4, text, sizeof text) == nullptr) return malformed("network address", b.size());
    std::string out = text;
    if (oid == oid::kCidr || bits != max_bits) out += fmt::format("/{}", bits);
    return out;
}

Text mac(WireBytes b, std::size_t length) {
    if (b.size() != length) return malformed(length == 6 ? "macaddr" : "macaddr8", b.size());
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) out += ':';
        out += fmt::format("{:02x}", b[i]);
    }
    return out;
}

// bit and varbit: the number of bits, then the bits from the most
// significant one on, as the digits 0 and 1.
Text bits(WireBytes b) {
    if (b.size() < 4) return malformed("bit string", b.size());
    const std::size_t n = be_u32(b, 0);
    // Bounding n by the bytes received comes before the string is allocated, so a false count
    // cannot ask for a huge one. The byte count must then match exactly: 10 bits need 2 bytes
    // after the header.
    if (n > (b.size() - 4) * 8 || (n + 7) / 8 != b.size() - 4) return malformed("bit string", b.size());
    std::string out(n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // Bit 0 is the top bit of the first data byte; bit 9 is in the second, shifted down by 6.
        if ((b[4 + i / 8] >> (7 - i % 8)) & 1) out[i] = '1';
    }
    return out;
}

// HH:MM:SS with the fraction's digits up to the last that is not zero.
void append_time_of_day(std::string& out, std::int64_t micros) {
    // Expects micros not to be negative, which timetz checks first. 45296120000 gives 45296
    // seconds and a fraction of 120000, so 12:34:56.12.
    const std::int64_t seconds = micros / 1'000'000;
    const std::int64_t fraction = micros % 1'000'000;
    out += fmt::format("{:02}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (fraction != 0) {
        // Padding to six digits keeps leading zeros: 5000 becomes "005000", then "005". The
        // trimming loop ends because the fraction is not zero.
        std::string digits = fmt::format("{:06}", fraction);
        while (digits.back() == '0') digits.pop_back();
        out += '.';
        out += digits;
    }
}

// Microseconds since midnight, then the zone as seconds west of UTC.
Text timetz(WireBytes b) {
    if (b.size() != 12) return malformed("timetz", b.size());
    const std::int64_t micros = be_i64(b, 0);
    const auto west = static_cast<std::int32_t>(be_u32(b, 8));
    // The upper bound is inclusive, so 24:00:00 is accepted.
    if (micros < 0 || micros > 86'400'000'000) return malformed("timetz", b.size());
    std::string out;
    append_time_of_day(out, micros);
    // The text counts the offset east of UTC, so the sign flips: -19800 on the wire is +05:30.
    // Widening first keeps the negation from overflowing on the smallest 32-bit value.
    const std::int64_t east = -static_cast<std::int64_t>(west);
    const std::int64_t offset = std::llabs(east);
    out += fmt::format("{}{:02}", east < 0 ? '-' : '+', offset / 3600);
    // Minutes appear only when the offset is not whole hours, and seconds only after minutes, so
    // an offset of one hour and five seconds is +01:00:05.
    if (offset % 3600 != 0) {
        out += fmt::format(":{:02}", offset / 60 % 60);
        if (offset % 60 != 0) out += fmt::format(":{:02}", offset % 60);
    }
    return out;
}

// The amount in the currency's smallest unit, as decimal text with `scale`
// fraction digits.
Text money(WireBytes b, std::uint8_t scale) {
    if (b.size() != 8) return malformed("money", b.size());
    const std::int64_t units = be_i64(b, 0);
    // The magnitude as unsigned: the most negative amount has no positive twin.
    const std::uint64_t magnitude = units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = fmt::format("{}", magnitude);
    // Pads so that at least one digit stays before the point: 5 with scale 2 becomes "005" and
    // then 0.05.
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    std::string out = units < 0 ? "-" : "";
    out += digits.substr(0, digits.size() - scale);
    if (scale > 0) {
        out += '.';
        out += digits.substr(digits.size() - scale);
    }
    return out;
}

}  // namespace

// Lists exactly the types text_form can render; it answers any other OID with an error.
bool has_text_form(std::uint32_t oid) noexcept {
    switch (oid) {
        case oid::kPoint:
        case oid::kLseg:
        case oid::kPath:
        case oid::kBox:
        case oid::kPolygon:
        case oid::kLine:
        case oid::kCircle:
        case oid::kInet:
        case oid::kCidr:
        case oid::kMacaddr:
        case oid::kMacaddr8:
        case oid::kTimetz:
        case oid::kBit:
        case oid::kVarbit:
        case oid::kMoney: return true;
        default: return false;
    }
}

std::expected<std::string, Error> text_form(std::uint32_t oid, WireBytes bytes, std::uint8_t money_scale) {
    switch (oid) {
        case oid::kInet:
        case oid::kCidr: return network(oid, bytes);
        case oid::kMacaddr: return mac(bytes, 6);
        case oid::kMacaddr8: return mac(bytes, 8);
        case oid::kTimetz: return timetz(bytes);
        case oid::kMoney: return money(bytes, money_scale);
        case oid::kBit:
        case oid::kVarbit: return bits(bytes);
        // Also takes OIDs without a text form, which geometric refuses in its own default case.
        default: return geometric(oid, bytes);
    }
}

// Chooses between plain and exponent notation by the decimal exponent, read back from the
// scientific text. NaN and the infinities are handled first because they have no exponent.
std::string pg_float8_text(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    const std::string scientific = text::float_text(v, text::FloatLayout::Scientific);
    const auto e = scientific.find('e');
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    // Exponents from -4 to 14 stay plain, so 0.0001 is written out while 0.00001 ends in e-05 and
    // 1e15 in e+15. Zero is plain whatever its exponent reads as.
    if (v == 0 || (exponent >= -4 && exponent < 15)) return text::float_text(v, text::FloatLayout::Plain);
    // Rebuilds the exponent with an explicit sign and at least two digits, keeping the mantissa as
    // it was.
    return fmt::format("{}e{}{:02}", scientific.substr(0, e), exponent < 0 ? '-' : '+', std::abs(exponent));
}

}  // namespace zorva::pgcon
