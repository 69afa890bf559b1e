/*
 * Compiles a script's statements in order and stops at the first failure, dropping the records
 * already made. The whole text is parsed before anything is compiled, so a syntax error in the
 * last statement is reported ahead of a compile error in the first.
 */
#include <memory>
#include <utility>

#include "core/parse/lexer.hpp"
#include "core/parse/parse.hpp"
#include "core/query/compile.hpp"

namespace zorva::query {

std::expected<std::vector<CompiledQueryRef>, error::VexlError> compile_script(std::string_view text,
                                                                             const schema::SchemaDescriptor& schema,
                                                                             bool allow_user_specified_id) {
    // The parser wants at least one statement; a text of nothing but white
    // space and comments is an empty script.
    if (auto tokens = parse::tokenize(text); tokens && tokens->size() == 1) return std::vector<CompiledQueryRef>{};
    // A text that failed to tokenize also comes here, so its error is reported by the parser.
    auto stmts = parse::parse_script(text);
    if (!stmts) return std::unexpected(error::VexlError::syntax(std::move(stmts.error())));
    std::vector<CompiledQueryRef> out;
    if (stmts->size() == 1) {
        // Takes the text, not the parsed statement, because the cache is keyed by text; a miss
        // therefore parses it a second time.
        auto one = compile_with_config(text, schema, allow_user_specified_id);
        if (!one) return std::unexpected(std::move(one.error()));
        out.push_back(std::move(*one));
        return out;
    }
    out.reserve(stmts->size());
    for (const auto& stmt : *stmts) {
        auto compiled = compile_ast(stmt, schema, allow_user_specified_id);
        if (!compiled) return std::unexpected(std::move(compiled.error()));
        out.push_back(std::make_shared<const CompiledQuery>(std::move(*compiled)));
    }
    return out;
}

}  // namespace zorva::query
