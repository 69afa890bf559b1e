#pragma once
// The cache tags of one compiled statement: every table it reads or writes, as the
// unquoted text "schema.table" that the cache-invalidation triggers announce, so
// the Python result cache can file a result under them and drop it on a write.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::ir {
struct IrOutput;
struct IrExpr;
struct IrPolyFanout;
struct IrPolyImplementor;
struct IrTable;
using FanoutKey = std::pair<std::string, std::string>;
using FanoutMap = std::map<FanoutKey, IrPolyFanout>;
}

namespace zorva::ir::tags {

// Sorted by bytes, without duplicates; the module `default` is the schema public.
std::vector<std::string> collect_tags(const IrOutput& ir);

// A function the statement calls by its module and name: a schema function's
// body reads tables of its own, which the walk of the calling statement cannot
// see (standard-library calls are listed too and name no schema function).
struct CalledFunction {
    std::string module;
    std::string name;
    friend bool operator==(const CalledFunction&, const CalledFunction&) = default;
};

struct TagWalk {
    std::vector<std::string> tags;       // as collect_tags gives them
    std::vector<CalledFunction> called;  // in the order first met, each once
};

// The types whose tables a view of an abstract type unions, for a row source reading `table`
// with objects of `type`; none when that table is no such view. The statement names the view
// alone where it reads a link's target by its id, and no write fires on a view: only the
// schema knows which tables its rows come from.
using ViewImplementors =
    std::function<const std::vector<IrPolyImplementor>*(const IrTable& table, std::string_view type)>;

// With `views`, each view read adds the tags of the tables it unions (the view's own stays).
TagWalk walk(const IrOutput& ir, const ViewImplementors& views = nullptr);

// Every table an expression reads (sub-selects, paths and junctions included), as (module,
// table) in the order met, repeats included, with the tables of the types `fanouts` reads
// through others.
std::vector<FanoutKey> tables_read(const IrExpr& expr, const FanoutMap& fanouts);

}  // namespace zorva::ir::tags
