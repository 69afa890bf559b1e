#pragma once
// "Did you mean" suggestions: of the declared names offered, the one most like
// a name written, when one is alike enough.
#include <optional>
#include <string>
#include <string_view>

namespace zorva::compiler {

class ClosestName {
public:
    explicit ClosestName(std::string_view written) : written_(written) {}

    // Scored by Jaro–Winkler similarity, kept from 0.7 up; of equal scores the
    // later candidate wins. The name written is never its own suggestion.
    void consider(std::string_view candidate);
    const std::optional<std::string>& best() const noexcept { return best_; }

private:
    std::string_view written_;
    std::optional<std::string> best_;
    double best_score_ = 0;
};

}  // namespace zorva::compiler
