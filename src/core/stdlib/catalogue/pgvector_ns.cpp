// The pgvector namespace: the distance operators of the pgvector extension.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

void add_pgvector(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "pgvector");
    ns.add("euclidean_distance", {pos("a", "pgvector::vector"), pos("b", "pgvector::vector")}, "float64",
        sql_template("($1 <-> $2)"));
    ns.add("cosine_distance", {pos("a", "pgvector::vector"), pos("b", "pgvector::vector")}, "float64",
        sql_template("($1 <=> $2)"));
    // The operator yields the negated product so that ascending order puts the largest product
    // first.
    ns.add("neg_inner_product", {pos("a", "pgvector::vector"), pos("b", "pgvector::vector")}, "float64",
        sql_template("($1 <#> $2)"));
    // Subtracting from zero undoes the operator's negation: for [1,2] and [3,4] it returns -11,
    // and 0.0 - (-11) gives 11.
    ns.add("inner_product", {pos("a", "pgvector::vector"), pos("b", "pgvector::vector")}, "float64",
        sql_template("(0.0 - ($1 <#> $2))"));
}

}  // namespace zorva::stdlib::catalogue
