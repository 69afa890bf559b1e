#pragma once
// The error of the cache invalidation worker: a database failure (connecting,
// type discovery, LISTEN) kept whole, so that it maps to Python like any other
// database error, or a failure of the cache store kept as its display text.
#include <concepts>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "pgcon/error.hpp"

namespace zorva::workers {

class WorkerError {
public:
    enum class Kind : std::uint8_t { Database, Cache };

    static WorkerError database(pgcon::Error error) { return WorkerError(std::move(error)); }
    static WorkerError cache(std::string text) { return WorkerError(CacheText{std::move(text)}); }
    // Any error with a display text becomes the cache kind by that text.
    template <class E>
        requires requires(const E& e) {
            { e.display() } -> std::convertible_to<std::string>;
        }
    static WorkerError cache_from(const E& error) {
        return cache(std::string(error.display()));
    }

    Kind kind() const noexcept { return v_.index() == 0 ? Kind::Database : Kind::Cache; }
    // The database error (Database kind), else null.
    const pgcon::Error* database_error() const noexcept { return std::get_if<0>(&v_); }
    pgcon::Error take_database_error() && { return std::get<0>(std::move(v_)); }
    std::string display() const { return v_.index() == 0 ? std::get<0>(v_).display() : std::get<1>(v_).text; }

private:
    struct CacheText {
        std::string text;
    };
    explicit WorkerError(pgcon::Error error) : v_(std::in_place_index<0>, std::move(error)) {}
    explicit WorkerError(CacheText text) : v_(std::in_place_index<1>, std::move(text)) {}

    std::variant<pgcon::Error, CacheText> v_;
};

}  // namespace zorva::workers
