#pragma once
// any(...) and all(...) over the elements of one multi-link: a predicate whose
// relative paths all start with the same multi-link (or backlink) step is
// rewritten to read one element, so that it can filter a select over the
// elements. Works on the syntax tree alone; never fails.
#include <optional>
#include <span>
#include <vector>

#include "core/parse/ast.hpp"

namespace zorva::schema {
struct MultiLinkDescriptor;
}

namespace zorva::compiler {

struct PerElement {
    // The steps that reach the elements: one multi-link, or a backlink with
    // its type intersection.
    std::vector<parse::PathStep> prefix;
    // The predicate with every path through the prefix made relative to one
    // element.
    parse::Expr predicate;
    // The steps of each path the predicate reads from the element.
    std::vector<std::vector<parse::PathStep>> element_paths;
};

// None when the predicate reads no relative path, reads paths of different
// prefixes or the element itself, calls a function that yields a set, holds a
// kind of expression that cannot be read per element, or when its prefix is no
// multi-link of `multilinks` and no backlink.
std::optional<PerElement> per_element_of_one_multilink(const parse::Expr& predicate,
                                                       std::span<const schema::MultiLinkDescriptor> multilinks);

// The same rewrite with a prefix of the first step, whatever it reaches: the
// caller tells whether that step reaches the elements it means.
std::optional<PerElement> per_element_of_first_step(const parse::Expr& predicate);

}  // namespace zorva::compiler
