#pragma once
// What a schema diff hands the migration tool: one step per schema-level object, holding the
// DDL for it in emission order, the question to ask about it, and the values the user must
// supply before the DDL can run.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/diff/diff_op.hpp"
#include "core/diff/op_key.hpp"

namespace zorva::diff {

enum class Verb : unsigned char { Create, Alter, Drop, Rename };

// "create", "alter", "drop" or "rename".
std::string_view verb_text(Verb verb) noexcept;

// A value a step's DDL needs from the user: every "\(placeholder)" in the DDL stands for it.
struct RequiredInput {
    std::string placeholder;   // also the key an override is passed under
    std::string prompt;        // the question shown to the user
    std::string default_expr;  // used without an override
    std::string type_name;     // module::TypeName of the object type concerned
    friend bool operator==(const RequiredInput&, const RequiredInput&) = default;
};

// SQL texts by placeholder name.
using InputOverrides = std::map<std::string, std::string, std::less<>>;

struct MigrationStep {
    OpKey key;
    std::string prompt;  // "did you {verb} {object_desc}?"
    std::string object_desc;
    std::vector<DiffOp> ops;
    std::vector<RequiredInput> required_input;
    Verb verb = Verb::Create;

    // The operations with every placeholder token of the step's inputs replaced, input by input
    // in order: by the override under its name when there is one (the empty text included),
    // else by its default expression. Since each input works on the text the earlier ones left,
    // a replacement holding a later input's token is replaced again. Tokens of no input stay;
    // overrides of no input are ignored.
    std::vector<DiffOp> resolved_ddl(const InputOverrides& overrides) const;

    friend bool operator==(const MigrationStep&, const MigrationStep&) = default;
};

// Every step's operations with default inputs, in step order.
std::vector<DiffOp> flatten_ops(std::vector<MigrationStep> steps);

}  // namespace zorva::diff
