// The C++ tests: the standard library, {fmt} and GoogleTest.
#include "std.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
