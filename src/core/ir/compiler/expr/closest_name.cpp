#include "core/ir/compiler/expr/closest_name.hpp"

#include "common/text/similarity.hpp"

namespace zorva::compiler {
namespace {

// Suggestions closer than this are offered; an exactly equal score counts.
constexpr double kSuggestionThreshold = 0.7;

}  // namespace

void ClosestName::consider(std::string_view candidate) {
    if (candidate == written_) return;
    const double score = text::jaro_winkler(written_, candidate);
    if (score >= kSuggestionThreshold && (!best_ || score >= best_score_)) {
        best_ = std::string(candidate);
        best_score_ = score;
    }
}

}  // namespace zorva::compiler
