// The compiler's golden cases: every folder under tests/compile/ is one test,
// and each case in it is compiled, written as SQL, compared with the expected
// text and run on the scratch server. tests/compile/README.md gives the layout.
//
// ZORVA_GOLDEN_UPDATE=1 rewrites the expected files from what the compiler does
// now (for review in the diff) instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "core/ir/compiler/compile.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/schema_json.hpp"
#include "core/sql/emit.hpp"
#include "core/stdlib/ddl.hpp"
#include "support/compile.hpp"
#include "support/pg.hpp"

namespace {

namespace fs = std::filesystem;
using zorva::error::VexlError;

const fs::path kRoot = fs::path(ZORVA_SOURCE_DIR) / "tests" / "compile";

bool update_mode() {
    const char* v = std::getenv("ZORVA_GOLDEN_UPDATE");
    return v != nullptr && std::string(v) == "1";
}

std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Expected files end with one line break, which is not part of the value.
std::optional<std::string> read_expected(const fs::path& p) {
    auto text = read_file(p);
    if (text && text->ends_with('\n')) text->pop_back();
    return text;
}

void write_expected(const fs::path& p, const std::string& value) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << value << '\n';
}

std::string error_text(const VexlError& e) {
    std::string kind;
    switch (e.kind()) {
        case VexlError::Kind::Syntax: kind = "Syntax"; break;
        case VexlError::Kind::Type: kind = "Type"; break;
        case VexlError::Kind::Invalid: kind = "Invalid"; break;
        case VexlError::Kind::Schema: kind = "Schema"; break;
        case VexlError::Kind::Unknown:
            switch (e.unknown_kind()) {
                case zorva::error::UnknownKind::Type: kind = "Unknown type"; break;
                case zorva::error::UnknownKind::Link: kind = "Unknown link"; break;
                case zorva::error::UnknownKind::Parameter: kind = "Unknown parameter"; break;
            }
            break;
    }
    if (auto pos = e.position()) kind += fmt::format(" {}:{}", pos->line, pos->col);
    return kind + ": " + e.message();
}

// A case's outcome: the SQL, or the error in its text form.
struct Outcome {
    std::optional<std::string> sql;
    std::optional<std::string> error;
};

Outcome compile_case(const std::string& text, const zorva::schema::SchemaDescriptor& schema, bool allow_id) {
    auto stmt = zorva::parse::parse(text);
    if (!stmt) return {std::nullopt, error_text(VexlError::syntax(stmt.error()))};
    auto ir = zorva::compiler::compile_with_config(*stmt, schema, allow_id);
    if (!ir) return {std::nullopt, error_text(ir.error())};
    return {zorva::sql::emit(*ir).sql, std::nullopt};
}

std::vector<std::optional<std::string>> read_params(const fs::path& p) {
    std::vector<std::optional<std::string>> params;
    auto text = read_file(p);
    if (!text) return params;
    for (const auto& v : nlohmann::json::parse(*text)) {
        if (v.is_null()) {
            params.emplace_back();
        } else {
            params.emplace_back(v.get<std::string>());
        }
    }
    return params;
}

// The server's message without its severity and the lines after it (context, detail).
std::string first_error_line(const std::string& error) {
    std::string line = error.substr(0, error.find('\n'));
    constexpr std::string_view kSeverity = "ERROR:  ";
    if (line.starts_with(kSeverity)) line.erase(0, kSeverity.size());
    return line;
}

std::string rows_text(const std::vector<std::optional<std::string>>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) out += '\n';
        out += rows[i] ? *rows[i] : "NULL";
    }
    return out;
}

class GoldenFolder : public ::testing::Test {
public:
    explicit GoldenFolder(fs::path dir) : dir_(std::move(dir)) {}

    void TestBody() override {
        const auto schema_path = zorva::testing::golden_schema_path(dir_.filename().string());
        if (schema_path.empty()) return;  // the failure says why
        const auto schema_text = read_file(schema_path);
        ASSERT_TRUE(schema_text) << "missing " << schema_path;
        auto schema = zorva::schema::from_json(*schema_text);
        ASSERT_TRUE(schema) << schema_path << ": " << schema.error();

        const auto server = zorva::testing::server_dsn();
        if (server.empty() && zorva::testing::database_required()) {
            FAIL() << "ZORVA_TEST_DSN is not set, but CI=true requires the database tests";
        }
        run_folder(*schema, server, {});
        // The same cases, SQL and rows again where the folder's settings are the database's own.
        const auto settings = settings_of(dir_ / "settings");
        if (!settings.empty() && !server.empty()) {
            SCOPED_TRACE(fmt::format("with the database's settings {}", fmt::join(settings, "; ")));
            run_folder(*schema, server, settings);
        }
    }

private:
    // The lines of a folder's `settings` file, each "name = value".
    static std::vector<std::string> settings_of(const fs::path& p) {
        std::vector<std::string> out;
        std::istringstream lines(read_file(p).value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) out.push_back(line);
        }
        return out;
    }

    // Every case of the folder, on a fresh database (none without a server) whose defaults are
    // `settings`; with settings, the expected files are only compared, never rewritten.
    void run_folder(const zorva::schema::SchemaDescriptor& schema, const std::string& server,
                    const std::vector<std::string>& settings) {
        std::unique_ptr<zorva::testing::TempDatabase> db;
        std::unique_ptr<zorva::testing::PgSession> pg;
        if (!server.empty()) {
            db = std::make_unique<zorva::testing::TempDatabase>(server);
            for (const auto& setting : settings) zorva::testing::exec(server, "ALTER DATABASE " + db->name() + " SET " + setting);
            pg = std::make_unique<zorva::testing::PgSession>(db->dsn());
            pg->exec("SET client_min_messages = warning");
            pg->exec(zorva::stdlib::export_stdlib());
            if (const auto setup = zorva::testing::golden_setup(dir_.filename().string()); !setup.empty()) {
                pg->exec(setup);
            }
        }

        std::vector<fs::path> cases;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".vexl") cases.push_back(entry.path());
        }
        std::ranges::sort(cases);
        const bool update = update_mode() && settings.empty();
        for (const auto& vexl : cases) run_case(schema, vexl, pg.get(), update);
    }

    void run_case(const zorva::schema::SchemaDescriptor& schema, const fs::path& vexl, zorva::testing::PgSession* pg,
                  bool update) {
        const std::string name = vexl.stem().string();
        SCOPED_TRACE(fmt::format("case {}", (vexl.parent_path().filename() / name).string()));
        auto at = [&](std::string_view ext) { return fs::path(vexl).replace_extension(ext); };

        bool allow_id = false;
        if (auto options = read_file(at(".options"))) {
            allow_id = nlohmann::json::parse(*options).value("allow_user_specified_id", false);
        }
        Outcome got;
        try {
            got = compile_case(*read_file(vexl), schema, allow_id);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return;
        }

        if (update) {
            fs::remove(at(got.sql ? ".error" : ".sql"));
            write_expected(at(got.sql ? ".sql" : ".error"), got.sql ? *got.sql : *got.error);
        } else if (auto expected_error = read_expected(at(".error"))) {
            EXPECT_EQ(got.error.value_or("(compiled: " + got.sql.value_or("") + ")"), *expected_error);
        } else if (auto expected_sql = read_expected(at(".sql"))) {
            EXPECT_EQ(got.sql.value_or("(failed: " + got.error.value_or("") + ")"), *expected_sql);
        } else {
            ADD_FAILURE() << "neither " << name << ".sql nor " << name << ".error stands beside the case";
        }
        if (!got.sql || !pg) return;

        // Every statement runs, and its writes are undone, so the cases of a folder
        // see the same rows whatever their order.
        pg->exec("BEGIN");
        auto rows = pg->column0(*got.sql, read_params(at(".params")));
        // A write is judged by what it left: the check runs before the undo.
        std::optional<decltype(rows)> after;
        if (rows) {
            if (auto check = read_file(at(".after"))) after = pg->column0(*check, {});
        }
        pg->exec("ROLLBACK");
        if (auto expected_raise = read_expected(at(".raises"))) {
            // The statement must fail when it runs, with this message.
            EXPECT_EQ(rows ? std::string("(ran: ") + rows_text(*rows) + ")" : first_error_line(rows.error()),
                      *expected_raise);
            return;
        }
        if (!rows) {
            ADD_FAILURE() << "PostgreSQL refused the SQL: " << rows.error();
            return;
        }
        compare_rows(at(".rows"), *rows, update);
        if (after) {
            if (!*after) {
                ADD_FAILURE() << "PostgreSQL refused the check " << name << ".after: " << after->error();
                return;
            }
            compare_rows(at(".after_rows"), **after, update);
        }
    }

    static void compare_rows(const fs::path& rows_file, const std::vector<std::optional<std::string>>& rows,
                             bool update) {
        if (update && fs::exists(rows_file)) {
            write_expected(rows_file, rows_text(rows));
        } else if (auto expected_rows = read_expected(rows_file)) {
            EXPECT_EQ(rows_text(rows), *expected_rows);
        }
    }

    fs::path dir_;
};

// One test per folder, registered before main runs.
const bool registered = [] {
    std::vector<fs::path> dirs;
    if (fs::is_directory(kRoot)) {
        for (const auto& entry : fs::directory_iterator(kRoot)) {
            // fixtures/ holds what folders share, and is no folder of cases.
            if (entry.is_directory() && zorva::testing::is_golden_folder(entry.path())) dirs.push_back(entry.path());
        }
    }
    std::ranges::sort(dirs);
    for (const auto& dir : dirs) {
        std::string name = dir.filename().string();
        std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        ::testing::RegisterTest("Golden", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [dir]() -> ::testing::Test* { return new GoldenFolder(dir); });
    }
    return true;
}();

}  // namespace
