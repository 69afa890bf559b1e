#pragma once
// The binding layer in one include: references and errors (ref.hpp), entry
// point guards and the interpreter lock (guard.hpp), the argument binder
// (signature.hpp), converters (convert.hpp), functions and methods
// (callable.hpp) and classes (class.hpp).
#include "py/bind/callable.hpp"
#include "py/bind/class.hpp"
#include "py/bind/convert.hpp"
#include "py/bind/guard.hpp"
#include "py/bind/ref.hpp"
#include "py/bind/signature.hpp"
