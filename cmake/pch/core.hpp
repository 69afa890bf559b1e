// The compile road (src/core): the standard library and {fmt}, nothing of the network.
#include "std.hpp"

#include <fmt/format.h>
