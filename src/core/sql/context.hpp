#pragma once
// The writer's per-thread context: the interface fan-outs and the correlated-CTE
// map of the write running on this thread. A scope installs a map and puts the
// previous one back when it ends, however it ends, so nested writes see only
// their own maps and an internal error leaves the thread as it found it.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/ir.hpp"

namespace zorva::sql::context {

// CTE name -> the loop step whose rows it is evaluated once per.
using CorrelatedMap = std::map<std::string, std::string, std::less<>>;

// The installed maps are read in place, not copied: the output they come from is
// read-only and outlives the write.
class FanoutScope {
public:
    explicit FanoutScope(const ir::FanoutMap& map) noexcept;
    ~FanoutScope();
    FanoutScope(const FanoutScope&) = delete;
    FanoutScope& operator=(const FanoutScope&) = delete;

private:
    const ir::FanoutMap* saved_;
};

class CorrelatedScope {
public:
    explicit CorrelatedScope(const CorrelatedMap& map) noexcept;
    ~CorrelatedScope();
    CorrelatedScope(const CorrelatedScope&) = delete;
    CorrelatedScope& operator=(const CorrelatedScope&) = delete;

private:
    const CorrelatedMap* saved_;
};

// While a loop's rows step writes its values: a read of any loop variable other
// than the one of the step's own source (`own_source`, a loop's rows, ir/loop_rows.hpp) reads
// `carried` instead, the enclosing loop's value the row carries; a read of the
// own source's reads `own_carried` when given, else its column "v".
class CarriedLoopScope {
public:
    CarriedLoopScope(std::string_view own_source, std::string_view carried, std::string_view own_carried = {});
    ~CarriedLoopScope();
    CarriedLoopScope(const CarriedLoopScope&) = delete;
    CarriedLoopScope& operator=(const CarriedLoopScope&) = delete;

private:
    std::string own_source_;
    std::string carried_;
    std::string own_carried_;
    const CarriedLoopScope* saved_;
    friend const std::string* carried_loop_value(std::string_view source);
};

// What a read of the loop variable of `source` (a loop's rows) writes in place of its
// column "v"; null when it reads that column.
const std::string* carried_loop_value(std::string_view source);
// The text of a read of the loop variable of `source`: the carried value, else its "v".
std::string loop_value(std::string_view source);

// A text that stands for the row `alias` while this scope lives, innermost first;
// `Use` tells one use from another, each with a stack of its own.
template <class Use>
class AliasScope {
public:
    AliasScope(std::string_view alias, std::string_view text);
    ~AliasScope();
    AliasScope(const AliasScope&) = delete;
    AliasScope& operator=(const AliasScope&) = delete;
    // The text of the innermost scope of `alias`; null when none is open.
    static const std::string* find(std::string_view alias);

private:
    std::string alias_;
    std::string text_;
    const AliasScope* saved_;
};

// While a write over an interface writes one implementor's table, whose rows hold
// no "__type__": a read of that column of the row `alias` is that implementor's
// type name.
using ConcreteTypeScope = AliasScope<struct ConcreteType>;

// The type a read of "__type__" of the row `alias` stands for; null when the
// column is read.
inline const std::string* concrete_row_type(std::string_view alias) { return ConcreteTypeScope::find(alias); }

// While one pass over a table writes the aggregates of several selects over its
// rows, each of which read the rows under an alias of its own: a read of a column
// of the row `alias` reads the pass's row `pass` instead.
using RowAliasScope = AliasScope<struct RowAlias>;

// The alias a read of a column of the row `alias` writes; null when its own.
inline const std::string* row_read_as(std::string_view alias) { return RowAliasScope::find(alias); }

// The installed fan-out of (module, table), or null.
const ir::IrPolyFanout* installed_fanout(const std::string& module, const std::string& table);

// The installed correlation of CTE `name`, or null.
const std::string* installed_correlation(std::string_view name);

// Adds every correlated CTE of the list to `map`, a later one replacing an earlier
// one of the same name, looking into the nested lists of inserts and updates and
// the body lists and bodies of loops, and nowhere else.
void collect_correlated_ctes(const std::vector<ir::IrCteDef>& ctes, CorrelatedMap& map);
// The same for the lists of one statement: an insert's or update's nested list, a
// loop's body list and its body's lists.
void collect_correlated_within(const ir::IrStmt& stmt, CorrelatedMap& map);

}  // namespace zorva::sql::context
