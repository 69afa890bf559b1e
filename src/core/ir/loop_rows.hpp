#pragma once
// The name of a loop's rows in the SQL: the step that gives one row per
// iteration, which its body's reads of the variable, and the statements run
// once per iteration, are tied to. The compiler claims it as a CTE name and
// the writer names the step by it; both spell it through here.
#include <string>
#include <string_view>

namespace zorva::ir {

// What every loop's rows are named by, before the loop's own name.
inline constexpr std::string_view kLoopRowsPrefix = "_for_";

// The rows of the loop whose variable's source is `loop` (IrFor::var_name).
inline std::string loop_rows_name(std::string_view loop) {
    std::string out(kLoopRowsPrefix);
    out += loop;
    return out;
}

}  // namespace zorva::ir
