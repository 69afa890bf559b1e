/*
 * Turns migration steps into SQL ready to run by putting the user's values, or the defaults, in
 * place of placeholder tokens. A step's operations are copied before the replacement, so the step
 * keeps its tokens and can be resolved again with other overrides.
 */
#include "core/diff/migration_step.hpp"

namespace zorva::diff {
namespace {

// Every occurrence of `token`, left to right without overlaps; the replacement is not scanned.
void replace_all(std::string& text, std::string_view token, std::string_view replacement) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
        out.append(text, from, at - from);
        out += replacement;
        from = at + token.size();
    }
    // A match moves `from` past the token, which is at least the three characters "\()" here, so
    // zero means that nothing matched and the text can stay.
    if (from == 0) return;
    out.append(text, from);
    text = std::move(out);
}

}  // namespace

std::string_view verb_text(Verb verb) noexcept {
    switch (verb) {
        case Verb::Create: return "create";
        case Verb::Alter: return "alter";
        case Verb::Drop: return "drop";
        case Verb::Rename: return "rename";
    }
    return "create";
}

std::vector<DiffOp> MigrationStep::resolved_ddl(const InputOverrides& overrides) const {
    std::vector<DiffOp> out;
    out.reserve(ops.size());
    for (const auto& op : ops) {
        DiffOp resolved = op;
        for (const auto& input : required_input) {
            const auto it = overrides.find(input.placeholder);
            const std::string& replacement = it != overrides.end() ? it->second : input.default_expr;
            // With placeholder "fill" and override "0", "SET n = \(fill)" becomes "SET n = 0".
            replace_all(resolved.sql, "\\(" + input.placeholder + ")", replacement);
        }
        out.push_back(std::move(resolved));
    }
    return out;
}

std::vector<DiffOp> flatten_ops(std::vector<MigrationStep> steps) {
    std::vector<DiffOp> out;
    for (const auto& step : steps) {
        auto ops = step.resolved_ddl({});
        out.insert(out.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
    }
    return out;
}

}  // namespace zorva::diff
