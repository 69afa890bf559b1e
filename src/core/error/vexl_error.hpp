#pragma once
// The one error type of everything that parses or compiles query-language text.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zorva::error {

// 1-based line and byte column; line 0 means "no position".
struct Position {
    std::uint32_t line = 0;
    std::uint32_t col = 0;
    friend bool operator==(const Position&, const Position&) = default;
};

// The front end's error: the first problem found, where it was found.
struct VexlSyntaxError {
    std::string message;
    std::uint32_t line = 0;
    std::uint32_t col = 0;
    friend bool operator==(const VexlSyntaxError&, const VexlSyntaxError&) = default;
};

enum class UnknownKind : std::uint8_t { Type, Link, Parameter };

class VexlError {
public:
    enum class Kind : std::uint8_t { Syntax, Type, Unknown, Invalid, Schema };

    static VexlError syntax(VexlSyntaxError e) {
        VexlError out(Kind::Syntax, std::move(e.message));
        out.pos_ = {e.line, e.col};
        return out;
    }
    static VexlError type(std::string message) { return VexlError(Kind::Type, std::move(message)); }
    static VexlError unknown(UnknownKind kind, std::string message) {
        VexlError out(Kind::Unknown, std::move(message));
        out.unknown_kind_ = kind;
        return out;
    }
    static VexlError invalid(std::string message, Position pos = {}) {
        VexlError out(Kind::Invalid, std::move(message));
        out.pos_ = pos;
        return out;
    }
    static VexlError schema(std::string message, std::string subject) {
        VexlError out(Kind::Schema, std::move(message));
        out.subject_ = std::move(subject);
        return out;
    }

    Kind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    // The text form of every variant is its message, nothing added.
    const std::string& display() const noexcept { return message_; }
    std::optional<Position> position() const noexcept {
        if (pos_.line == 0) return std::nullopt;
        return pos_;
    }
    // Meaningful for Kind::Unknown only.
    UnknownKind unknown_kind() const noexcept { return unknown_kind_; }
    // Meaningful for Kind::Schema only.
    const std::string& subject() const noexcept { return subject_; }

    friend bool operator==(const VexlError&, const VexlError&) = default;

private:
    VexlError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
    Position pos_{};
    UnknownKind unknown_kind_ = UnknownKind::Type;
    std::string subject_;
};

}  // namespace zorva::error
