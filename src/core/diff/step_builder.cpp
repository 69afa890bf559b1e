/*
 * Collects operations by object: the index maps a key to its step's position in the vector, so
 * repeated recordings append to the same step, and finishing hands the vector over.
 */
#include "core/diff/step_builder.hpp"

#include <fmt/format.h>

#include <iterator>

namespace zorva::diff {

void StepBuilder::extend_with_input(OpKey key, Verb verb, std::string object_desc, std::vector<DiffOp> ops,
                                    std::vector<RequiredInput> inputs) {
    if (ops.empty() && inputs.empty()) return;
    // The key is copied, not moved, because a new step still needs it below. The size before the
    // push is the new step's position: with two steps stored, the third gets 2.
    const auto [it, inserted] = index_.try_emplace(key, steps_.size());
    if (inserted) {
        // Must be formatted before object_desc is moved into the step.
        std::string prompt = fmt::format("did you {} {}?", verb_text(verb), object_desc);
        steps_.push_back(MigrationStep{std::move(key), std::move(prompt), std::move(object_desc), std::move(ops),
                                       std::move(inputs), verb});
        return;
    }
    auto& step = steps_[it->second];
    step.ops.insert(step.ops.end(), std::make_move_iterator(ops.begin()), std::make_move_iterator(ops.end()));
    step.required_input.insert(step.required_input.end(), std::make_move_iterator(inputs.begin()),
                               std::make_move_iterator(inputs.end()));
}

void StepBuilder::push(OpKey key, Verb verb, std::string object_desc, DiffOp op) {
    std::vector<DiffOp> ops;
    ops.push_back(std::move(op));
    extend_with_input(std::move(key), verb, std::move(object_desc), std::move(ops), {});
}

std::optional<std::size_t> StepBuilder::position(const OpKey& key) const {
    const auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

// The index keeps its old positions after this move, so the builder must not be used again.
std::vector<MigrationStep> StepBuilder::finish() && { return std::move(steps_); }

}  // namespace zorva::diff
