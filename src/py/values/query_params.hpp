#pragma once
// The `params` argument of every statement-running method: a sequence of the
// statement's values in $1..$n order. A `params` that is no sequence, or is
// text or bytes, raises TypeError naming `params`; a value that cannot be
// converted raises ValueError naming its parameter as $n (and by name, for a
// compiled query), before anything is sent.
#include <cstddef>
#include <string_view>
#include <vector>

#include "py/bind/ref.hpp"
#include "value/decoded_value.hpp"

namespace zorva::py {

// The number of values in `params`; raises TypeError (throws Raised) for
// anything but a sequence of values.
Py_ssize_t params_length(PyObject* params);

// Called while the exception a conversion of parameter `position` (counted
// from 1) raised is set: a refusal of the value (TypeError, ValueError,
// OverflowError) becomes ValueError "parameter $n ($name): <its text>", the
// original as its cause; any other exception stays. Throws Raised.
[[noreturn]] void reraise_for_parameter(std::size_t position, std::string_view name);

// The converter for Signature::bind: each value through py_to_cached.
struct QueryParamsConverter {
    std::vector<value::DecodedValue> operator()(PyObject* params) const;
};
inline constexpr QueryParamsConverter query_params{};

}  // namespace zorva::py
