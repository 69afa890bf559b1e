#pragma once
// A plain libpq connection for checking the codec against the real server:
// values are fetched and sent in binary format.
#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/handle.hpp"
#include "pgcon/type_registry.hpp"

namespace zorva::testing {

struct BinaryValue {
    std::uint32_t oid = 0;
    std::optional<std::vector<std::uint8_t>> bytes;  // none for NULL
};

class BinaryConn {
public:
    explicit BinaryConn(const std::string& dsn);

    // Column 0 of row 0 of a statement run with binary results.
    BinaryValue fetch(const std::string& sql);
    // Runs `sql` with one binary parameter of the given type and returns column
    // 0 of row 0 as text, or "ERROR: " and the server's message.
    std::string send(const std::string& sql, std::uint32_t param_oid, const std::optional<std::string>& bytes);
    // The rows of the type discovery query.
    std::vector<pgcon::DiscoveryRow> discovery_rows();
    std::uint32_t type_oid(const std::string& name);
    void exec(const std::string& sql);

private:
    CHandle<PGconn, PQfinish> conn_;
};

}  // namespace zorva::testing
