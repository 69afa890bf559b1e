#pragma once
// Groups the operations of one diff run into migration steps. Steps come out in the order their
// objects were first recorded; an operation recorded later for an object already met joins that
// object's step at its earlier place (a drop found near the end of a diff for an object first
// met in an earlier section, say).
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/diff/migration_step.hpp"

namespace zorva::diff {

class StepBuilder {
public:
    // Records operations and inputs under `key`. The first recording that brings anything
    // creates the step and fixes its verb and description; later ones only add to it. A
    // recording of nothing creates no step.
    void extend_with_input(OpKey key, Verb verb, std::string object_desc, std::vector<DiffOp> ops,
                           std::vector<RequiredInput> inputs);
    void push(OpKey key, Verb verb, std::string object_desc, DiffOp op);

    // Where the step of `key` stands among the steps recorded so far; nothing when it has none.
    std::optional<std::size_t> position(const OpKey& key) const;

    std::vector<MigrationStep> finish() &&;

private:
    // The steps themselves in first-recording order, so the order is kept by construction and
    // no key can lose its entry.
    std::vector<MigrationStep> steps_;
    std::unordered_map<OpKey, std::size_t, OpKeyHash> index_;
};

}  // namespace zorva::diff
