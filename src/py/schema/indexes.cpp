// IndexDescriptor, PartitionDescriptor, VectorIndexDescriptor,
// SearchPointerDescriptor, SearchIndexDescriptor, ExclusiveConstraint and
// ExpressionConstraint: a type's table-level features.
#include "common/text/quote.hpp"
#include "py/schema/classes.hpp"
#include "py/schema/common.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>
#include <utility>

namespace zorva::py::schema_classes {
namespace {

// ---- IndexDescriptor ----------------------------------------------------------

const Signature kIndexNew{"IndexDescriptor(pointers, *, expression=None, unique=False, unless=None)"};
// `pointers` has no default in the signature, so an index over an expression still has to pass
// that argument. The factory stores the combination it is given and does not check that just one
// of `pointers` and `expression` is used.
constexpr std::string_view kIndexDoc =
    "A plain index of its type's table over the columns of `pointers` (a single link's is its\n"
    "`{name}_id` column), or over the Vexl `expression`. `unique` makes it a unique index, and\n"
    "`unless`, a Vexl condition, leaves out the rows where it holds.";

// The arguments arrive as C++ values in the order of the signature text, so the names, the
// converters and kIndexNew have to change together. An omitted `expression` or `unless` stays an
// empty optional, which its attribute later hands back as None.
rec::IndexDescriptor make_index(const CallArgs& call) {
    auto [pointers, expression, unique, unless] = kIndexNew.bind(call, seq(text), opt(text), boolean, opt(text));
    return rec::IndexDescriptor{
        .pointers = std::move(pointers),
        .expression = std::move(expression),
        .unique = unique,
        .unless = std::move(unless),
    };
}

using Index = rec::IndexDescriptor;

// ---- PartitionDescriptor ------------------------------------------------------
// Python spells the intervals in lower case; the schema's JSON form uses the
// variant names ("Daily").

const Signature kPartitionNew{"PartitionDescriptor(pointer, interval, premake, *, retention=None)"};
constexpr std::string_view kPartitionDoc =
    "Range partitioning of its type's table by the required datetime or date property\n"
    "`pointer`, kept by pg_partman: `interval` \"daily\", \"weekly\", \"monthly\" or \"yearly\", `premake`\n"
    "partitions made ahead, and `retention` intervals kept (None: every partition is kept).";

struct IntervalSpelling {
    std::string_view text;
    rec::PartitionInterval interval;
};
// Both directions of the mapping search these rows, make_partition by text and interval_text by
// enumerator, so the spelling that is accepted is also the one read back. A new interval needs a
// row here, a larger array size and an addition to the error text in make_partition, which lists
// the spellings by hand.
constexpr std::array<IntervalSpelling, 4> kIntervals{{
    {"daily", rec::PartitionInterval::Daily},
    {"weekly", rec::PartitionInterval::Weekly},
    {"monthly", rec::PartitionInterval::Monthly},
    {"yearly", rec::PartitionInterval::Yearly},
}};

// The reverse lookup, for the `interval` attribute: PartitionInterval::Weekly gives "weekly". The
// view refers to a string literal in kIntervals, so it does not depend on the record it was read
// for.
std::string_view interval_text(rec::PartitionInterval interval) {
    for (const auto& s : kIntervals) {
        if (s.interval == interval) return s.text;
    }
    // make_partition takes its enumerators from kIntervals, so this is reached just when a record
    // holds an enumerator that the table lacks.
    raise_internal("internal error: entered unreachable code");
}

// Finds the row whose spelling equals the argument exactly: "monthly" gives
// PartitionInterval::Monthly, while "Monthly" matches no row and ends in the ValueError after the
// loop. The search both validates and converts, so no record is made for an unknown interval.
rec::PartitionDescriptor make_partition(const CallArgs& call) {
    auto [pointer, interval_name, premake, retention] = kPartitionNew.bind(call, text, text, u32, opt(u32));
    // premake and retention are the schema validation's business.
    for (const auto& s : kIntervals) {
        if (s.text == interval_name) {
            return rec::PartitionDescriptor{
                .pointer = std::move(pointer),
                .interval = s.interval,
                .premake = premake,
                .retention = retention,
            };
        }
    }
    raise_value_error(fmt::format("Partition: unknown interval {} (expected daily, weekly, monthly or yearly)",
                                  zorva::text::quoted(interval_name)));
}

using Partition = rec::PartitionDescriptor;

// ---- VectorIndexDescriptor ----------------------------------------------------

const Signature kVectorIndexNew{"VectorIndexDescriptor(pointers, model, metric, dimensions, *, index_name=None)"};
constexpr std::string_view kVectorIndexDoc =
    "A pgvector HNSW index over embeddings of the `pointers`' content: `model` names the\n"
    "embedding model, `metric` is \"cosine\", \"euclidean\" or \"inner_product\" (any other text is\n"
    "cosine) and `dimensions` the vectors' width. The vector is kept in the hidden column\n"
    "`column_name`, which a worker outside this module fills from the internal index outbox;\n"
    "`vector::search(Type, …)` reads it, and `index_name` tells several indexes apart.";

// The metric and the width are not checked here. `metric` goes into the record as the text given,
// and the attribute of that name hands the same text back.
rec::VectorIndexDescriptor make_vector_index(const CallArgs& call) {
    auto [pointers, model, metric, dimensions, index_name] =
        kVectorIndexNew.bind(call, seq(text), text, text, u32, opt(text));
    // Designated initialisers have to follow the order in which the record declares its fields,
    // which is why `index_name` comes first here although it is the last parameter.
    return rec::VectorIndexDescriptor{
        .index_name = std::move(index_name),
        .pointers = std::move(pointers),
        .model = std::move(model),
        .metric = std::move(metric),
        .dimensions = dimensions,
    };
}

using VectorIndex = rec::VectorIndexDescriptor;

// ---- SearchPointerDescriptor, SearchIndexDescriptor ---------------------------
// Neither the backend nor the weight text is refused: anything unknown is the
// first variant (Postgres, A).

const Signature kSearchPointerNew{"SearchPointerDescriptor(name, weight)"};
constexpr std::string_view kSearchPointerDoc =
    "One pointer of a search index: the text property `name` and its weight, \"A\", \"B\", \"C\" or\n"
    "\"D\".";

// The comparison is exact and case-sensitive: "B" gives SearchWeight::B, but "b" falls through to
// A. The record keeps the enumerator and not the text, so the `weight` attribute reports the
// weight that was settled on here.
rec::SearchWeight weight_from_text(std::string_view weight) {
    if (weight == "B") return rec::SearchWeight::B;
    if (weight == "C") return rec::SearchWeight::C;
    if (weight == "D") return rec::SearchWeight::D;
    return rec::SearchWeight::A;
}

rec::SearchPointerDescriptor make_search_pointer(const CallArgs& call) {
    auto [name, weight] = kSearchPointerNew.bind(call, text, text);
    return rec::SearchPointerDescriptor{.name = std::move(name), .weight = weight_from_text(weight)};
}

const Signature kSearchIndexNew{"SearchIndexDescriptor(backend, pointers, *, index_name=None)"};
constexpr std::string_view kSearchIndexDoc =
    "A full-text search index over the weighted `pointers` (SearchPointerDescriptor objects).\n"
    "`backend` \"Postgres\" keeps it in the database, a generated tsvector column `column_name`\n"
    "with a GIN index; \"OpenSearch\" and \"Meilisearch\" are engines outside the database, fed by a\n"
    "worker from the internal index outbox. `fts::search(Type, …)` reads it, and `index_name`\n"
    "tells several indexes apart.";

// Works like weight_from_text, with Postgres as the fallback: "opensearch" in lower case selects
// Postgres without an error. A new backend needs its own test here, or its name would be taken for
// Postgres.
rec::SearchBackend backend_from_text(std::string_view backend) {
    if (backend == "OpenSearch") return rec::SearchBackend::OpenSearch;
    if (backend == "Meilisearch") return rec::SearchBackend::Meilisearch;
    return rec::SearchBackend::Postgres;
}

rec::SearchIndexDescriptor make_search_index(const CallArgs& call) {
    // `value_of` yields a copy of the record inside each SearchPointerDescriptor, so the new index
    // does not depend on the Python objects it was built from.
    auto [backend, pointers, index_name] =
        kSearchIndexNew.bind(call, text, seq(value_of<SearchPointerDescriptorClass>), opt(text));
    return rec::SearchIndexDescriptor{
        .index_name = std::move(index_name),
        .backend = backend_from_text(backend),
        .pointers = std::move(pointers),
    };
}

using SearchIndex = rec::SearchIndexDescriptor;

// ---- ExclusiveConstraint, ExpressionConstraint --------------------------------

const Signature kExclusiveNew{"ExclusiveConstraint(pointers, *, unless=None)"};

// Wraps the Exclusive alternative in the record type that both constraint classes share. The
// alternative chosen here is the one that constraint_as expects when the attributes of an
// ExclusiveConstraint are read.
rec::TypeConstraint make_exclusive(const CallArgs& call) {
    auto [pointers, unless] = kExclusiveNew.bind(call, seq(text), opt(text));
    return rec::TypeConstraint{
        rec::TypeConstraint::Exclusive{.pointers = std::move(pointers), .unless = std::move(unless)}};
}

const Signature kExpressionNew{"ExpressionConstraint(expr)"};

rec::TypeConstraint make_expression(const CallArgs& call) {
    auto [expr] = kExpressionNew.bind(call, text);
    return rec::TypeConstraint{rec::TypeConstraint::Expression{.expr = std::move(expr)}};
}

// Each constraint class builds only its own variant; meeting the other one is
// a broken invariant.
template <class Variant>
const Variant& constraint_as(const rec::TypeConstraint& c) {
    // get_if gives a null pointer for the wrong alternative, so a mismatch ends in raise_internal;
    // std::get would throw std::bad_variant_access instead.
    const auto* v = std::get_if<Variant>(&c.value);
    if (v == nullptr) raise_internal("internal error: entered unreachable code");
    // The reference points into `c`, so it is good only while that record lives. The attributes
    // copy one member out of it before they return.
    return *v;
}

}  // namespace

// Ties the signature, the factory and the getters to the Python class. Each getter is a lambda
// used as a template argument, which the language allows only without captures, so it carries no
// state and works from the record it is handed. The lambdas return by value, so what reaches
// Python is made from a copy of the list or text, not from a reference into the record.
ClassSpec index_descriptor_spec() {
    using C = IndexDescriptorClass;
    return ClassSpec{
        .constructor = &kIndexNew,
        .doc = kIndexDoc,
        .new_function = constructor<C, &make_index>(),
        .attributes =
            {
                attribute<C, [](const Index& i) { return i.pointers; }>("pointers",
                    "The pointers whose columns make the key, in order."),
                attribute<C, [](const Index& i) { return i.expression; }>("expression",
                    "The Vexl expression indexed in place of the pointers, or None."),
                attribute<C, [](const Index& i) { return i.unique; }>("unique",
                    "Whether it is a unique index."),
                attribute<C, [](const Index& i) { return i.unless; }>("unless",
                    "The Vexl condition of the rows left out, or None."),
            },
        .methods = {},
    };
}

// `interval` goes in as text, is held as an enumerator and comes out through interval_text in the
// same spelling. `retention` returns the optional itself, so a missing limit reads as None and
// cannot be confused with the number 0.
ClassSpec partition_descriptor_spec() {
    using C = PartitionDescriptorClass;
    return ClassSpec{
        .constructor = &kPartitionNew,
        .doc = kPartitionDoc,
        .new_function = constructor<C, &make_partition>(),
        .attributes =
            {
                attribute<C, [](const Partition& p) { return p.pointer; }>("pointer",
                    "The property whose column is the partition key."),
                attribute<C, [](const Partition& p) { return interval_text(p.interval); }>("interval",
                    "\"daily\", \"weekly\", \"monthly\" or \"yearly\"."),
                attribute<C, [](const Partition& p) { return p.premake; }>("premake",
                    "How many partitions are made ahead."),
                attribute<C, [](const Partition& p) { return p.retention; }>("retention",
                    "How many intervals of data are kept, or None for all."),
            },
        .methods = {},
    };
}

// `column_name` is the one attribute here without a constructor parameter behind it: its getter
// calls a method of the record on each read, where the others return a stored field.
ClassSpec vector_index_descriptor_spec() {
    using C = VectorIndexDescriptorClass;
    return ClassSpec{
        .constructor = &kVectorIndexNew,
        .doc = kVectorIndexDoc,
        .new_function = constructor<C, &make_vector_index>(),
        .attributes =
            {
                attribute<C, [](const VectorIndex& v) { return v.index_name; }>("index_name",
                    "The index's name within its type, or None for the unnamed one."),
                attribute<C, [](const VectorIndex& v) { return v.pointers; }>("pointers",
                    "The pointers whose content is embedded."),
                attribute<C, [](const VectorIndex& v) { return v.model; }>("model",
                    "The embedding model's name."),
                attribute<C, [](const VectorIndex& v) { return v.metric; }>("metric",
                    "The distance: \"cosine\", \"euclidean\" or \"inner_product\"."),
                attribute<C, [](const VectorIndex& v) { return v.dimensions; }>("dimensions",
                    "The number of components of each vector."),
                attribute<C, [](const VectorIndex& v) { return v.column_name(); }>("column_name",
                    "The hidden column holding the vector: \"__vector__\", or \"__vector_{index_name}__\"."),
            },
        .methods = {},
    };
}

ClassSpec search_pointer_descriptor_spec() {
    using C = SearchPointerDescriptorClass;
    return ClassSpec{
        .constructor = &kSearchPointerNew,
        .doc = kSearchPointerDoc,
        .new_function = constructor<C, &make_search_pointer>(),
        .attributes =
            {
                attribute<C, [](const rec::SearchPointerDescriptor& p) { return p.name; }>("name",
                    "The text property indexed."),
                attribute<C, [](const rec::SearchPointerDescriptor& p) { return rec::variant_name(p.weight); }>(
                    "weight", "The weight of its words: \"A\", \"B\", \"C\" or \"D\"."),
            },
        .methods = {},
    };
}

// `pointers` builds a new list of new objects on each read, so two reads give the same content in
// different objects, and changing the list leaves the index as it was. The getter of `column_name`
// does not look at the backend, so it answers for the outside engines too.
ClassSpec search_index_descriptor_spec() {
    using C = SearchIndexDescriptorClass;
    return ClassSpec{
        .constructor = &kSearchIndexNew,
        .doc = kSearchIndexDoc,
        .new_function = constructor<C, &make_search_index>(),
        .attributes =
            {
                attribute<C, [](const SearchIndex& s) { return rec::variant_name(s.backend); }>("backend",
                    "\"Postgres\", \"OpenSearch\" or \"Meilisearch\"."),
                attribute<C, [](const SearchIndex& s) { return wrap_each<SearchPointerDescriptorClass>(s.pointers); }>(
                    "pointers", "The indexed pointers with their weights, as new SearchPointerDescriptor objects."),
                attribute<C, [](const SearchIndex& s) { return s.index_name; }>("index_name",
                    "The index's name within its type, or None for the unnamed one."),
                attribute<C, [](const SearchIndex& s) { return s.column_name(); }>("column_name",
                    "The hidden tsvector column of a Postgres index: \"__search__\", or \"__search_{index_name}__\"."),
            },
        .methods = {},
    };
}

// Both getters go through constraint_as because the record's type alone does not say which
// constraint it holds. `V` has to name the alternative that make_exclusive builds.
ClassSpec exclusive_constraint_spec() {
    using C = ExclusiveConstraintClass;
    using V = rec::TypeConstraint::Exclusive;
    return ClassSpec{
        .constructor = &kExclusiveNew,
        .doc = "Composite UNIQUE constraint across multiple pointers.",
        .new_function = constructor<C, &make_exclusive>(),
        .attributes =
            {
                attribute<C, [](const rec::TypeConstraint& c) { return constraint_as<V>(c).pointers; }>("pointers",
                    "The pointers unique together."),
                attribute<C, [](const rec::TypeConstraint& c) { return constraint_as<V>(c).unless; }>("unless",
                    "The Vexl condition of the objects exempt, or None."),
            },
        .methods = {},
    };
}

// The record type is the same as that of ExclusiveConstraint, so it is the class tag `C`, not the
// C++ value type, that keeps the two Python classes apart.
ClassSpec expression_constraint_spec() {
    using C = ExpressionConstraintClass;
    using V = rec::TypeConstraint::Expression;
    return ClassSpec{
        .constructor = &kExpressionNew,
        .doc = "Arbitrary CHECK constraint expressed as a Vexl boolean expression.",
        .new_function = constructor<C, &make_expression>(),
        .attributes = {attribute<C, [](const rec::TypeConstraint& c) { return constraint_as<V>(c).expr; }>("expr",
                    "The Vexl condition every object must satisfy.")},
        .methods = {},
    };
}

}  // namespace zorva::py::schema_classes
