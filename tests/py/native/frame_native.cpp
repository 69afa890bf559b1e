// Test-only module over the binding layer and the module frame: a function
// and a class declared the way the real bindings declare theirs, the
// query-language error mapping, and the registration runner with a step
// that fails on request.
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/frame/vexl_err.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace py = zorva::py;
using zorva::error::Position;
using zorva::error::UnknownKind;
using zorva::error::VexlError;
using zorva::error::VexlSyntaxError;

namespace {

// ---- a function with every kind of parameter --------------------------------

const py::Signature kProbe{
    "probe(name, flag, count, names, *, label=None, small=7, mode=\"volatile\", numbers=None, pair=None, "
    "extra=None)"};

// Binds ten arguments with converters listed in the order the signature declares them, then hands
// the converted values back as a tuple in that same order. A test can so compare what went in with
// what came through the C++ types.
py::Ref probe(PyObject*, const py::CallArgs& call) {
    auto [name, flag, count, names, label, small, mode, numbers, pair, extra] =
        kProbe.bind(call, py::text, py::boolean, py::u32, py::seq(py::text), py::opt(py::text), py::u8, py::text,
                    py::opt(py::seq(py::i64)), py::opt(py::tuple_of(py::text, py::text)), py::object);
    std::optional<std::pair<std::string, std::string>> pair_value;
    // A given pair is read with std::get and rebuilt as a std::pair before conversion, so ("a",
    // "b") becomes std::pair{"a", "b"}. When the argument is None the optional stays empty.
    if (pair) pair_value = std::pair{std::get<0>(*pair), std::get<1>(*pair)};
    py::Ref items[] = {py::to_python(name),  py::to_python(flag),  py::to_python(count),
                       py::to_python(names), py::to_python(label), py::to_python(small),
                       py::to_python(mode),  py::to_python(numbers), py::to_python(pair_value),
                       extra};
    py::Ref out = py::Ref::checked(PyTuple_New(std::size(items)));
    for (std::size_t i = 0; i < std::size(items); ++i) {
        // PyTuple_SET_ITEM steals the reference it is given, so the item has to be released from
        // its Ref here. Otherwise both the tuple and the array would drop the same reference.
        PyTuple_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), items[i].release());
    }
    return out;
}

const py::Signature kSleep{"sleep_without_gil(seconds)"};

// The bound integer is a count of milliseconds: 250 waits a quarter of a second.
void sleep_without_gil(PyObject*, const py::CallArgs& call) {
    auto [ms] = kSleep.bind(call, py::u32);
    // The lambda touches nothing but a C++ integer, because Python objects must not be used while
    // the interpreter lock is released.
    py::without_gil([&] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

// ---- a class ----------------------------------------------------------------

struct Box {
    std::string name;
    std::vector<std::string> tags;
    bool flag = false;
    std::optional<std::string> note;
};

// The traits py::Class is instantiated with: the C++ type an instance holds and the name it has in
// Python.
struct BoxClass {
    using Value = Box;
    static constexpr const char* name = "Box";
};
using BoxPy = py::Class<BoxClass>;

const py::Signature kBoxNew{"Box(name, tags, *, flag=False, note=None)"};

// Builds the value for a new instance; box_spec plugs it in through py::constructor. The
// converters must stay in the order of the kBoxNew parameters, and the results are moved into Box
// in the order of its fields.
Box make_box(const py::CallArgs& call) {
    auto [name, tags, flag, note] =
        kBoxNew.bind(call, py::text, py::seq(py::text), py::boolean, py::opt(py::text));
    return Box{std::move(name), std::move(tags), flag, std::move(note)};
}

const py::Signature kDescribe{"describe($self, prefix=\"box\")"};

// An instance method: self arrives separately from the bound arguments. With the default prefix, a
// box named "a" gives "box:a".
std::string describe(PyObject* self, const py::CallArgs& call) {
    auto [prefix] = kDescribe.bind(call, py::text);
    const Box& box = BoxPy::value(self);
    return prefix + ":" + box.name;
}

const py::Signature kCopyOf{"copy_of(other)"};

// A static method, so the first parameter is unused. The converter gives access to the Box inside
// the argument, and wrap receives it without a move, so the argument keeps its contents.
py::Ref copy_of(PyObject*, const py::CallArgs& call) {
    auto [other] = kCopyOf.bind(call, py::instance<BoxClass>);
    return BoxPy::wrap(*other);
}

const py::Signature kJoined{"joined(boxes)"};

// Copies the values out of a sequence of instances.
Box joined(PyObject*, const py::CallArgs& call) {
    auto [boxes] = kJoined.bind(call, py::seq(py::value_of<BoxClass>));
    Box out;
    // Names are concatenated and tags appended in sequence order: boxes "a" and "b" give the name
    // "ab". The flag and the note are not carried over, and an empty sequence gives a default Box.
    for (Box& box : boxes) {
        out.name += box.name;
        // The tags can be moved out because `boxes` holds copies; the Python instances keep
        // theirs.
        for (auto& tag : box.tags) out.tags.push_back(std::move(tag));
    }
    return out;
}

// Wraps the plain Box that joined returns into a Python instance, so that it can serve as the
// static method.
py::Ref joined_box(PyObject* self, const py::CallArgs& call) { return BoxPy::wrap(joined(self, call)); }

// Each attribute getter returns by value, so a change to a list read from `tags` does not reach
// the Box. kBoxNew serves here as the constructor's signature and in make_box for binding, which
// keeps the two in step.
py::ClassSpec box_spec() {
    return py::ClassSpec{
        .constructor = &kBoxNew,
        .doc = "A named box of tags.",
        .new_function = py::constructor<BoxClass, &make_box>(),
        .attributes =
            {
                py::attribute<BoxClass, [](const Box& b) { return b.name; }>("name"),
                py::attribute<BoxClass, [](const Box& b) { return b.tags; }>("tags", "The tags, a new list."),
                py::attribute<BoxClass, [](const Box& b) { return b.flag; }>("flag"),
                py::attribute<BoxClass, [](const Box& b) { return b.note; }>("note"),
            },
        .methods =
            {
                py::method<&describe>(kDescribe, "Describe the box."),
                py::static_method<&copy_of>(kCopyOf),
                py::static_method<&joined_box>(kJoined),
            },
    };
}

// ---- the query-language error mapping ----------------------------------------

const py::Signature kMapVexl{"map_vexl(kind, message, *, line=0, col=0, text=None)"};
const py::Signature kRaiseVexl{"raise_vexl(kind, message, *, line=0, col=0, text=None)"};

// Shared by map_vexl and raise_vexl, which pass their own signatures with the same parameters. The
// source text comes back through `text` because the error is built without it and both mapping
// calls take it as a separate argument.
VexlError make_vexl(const py::Signature& sig, const py::CallArgs& call, std::optional<std::string>& text) {
    auto [kind, message, line, col, source] =
        sig.bind(call, py::text, py::text, py::u32, py::u32, py::opt(py::text));
    text = std::move(source);
    // The line and column are used for "syntax" and "invalid" alone; the other kinds ignore them.
    if (kind == "syntax") return VexlError::syntax(VexlSyntaxError{message, line, col});
    if (kind == "type") return VexlError::type(message);
    if (kind == "invalid") return VexlError::invalid(message, Position{line, col});
    if (kind == "schema") return VexlError::schema(message, "default::Thing");
    if (kind == "unknown_type") return VexlError::unknown(UnknownKind::Type, message);
    if (kind == "unknown_link") return VexlError::unknown(UnknownKind::Link, message);
    if (kind == "unknown_parameter") return VexlError::unknown(UnknownKind::Parameter, message);
    // No return follows, so this relies on py::raise leaving by exception.
    py::raise(PyExc_ValueError, "unknown kind " + kind);
}

// Returns the exception the mapping builds, without raising it.
py::Ref map_vexl(PyObject*, const py::CallArgs& call) {
    std::optional<std::string> text;
    VexlError error = make_vexl(kMapVexl, call, text);
    return py::vexl_err(std::move(error), text);
}

// Raises it, as the compile functions do.
void raise_vexl(PyObject*, const py::CallArgs& call) {
    std::optional<std::string> text;
    VexlError error = make_vexl(kRaiseVexl, call, text);
    py::raise_vexl_error(std::move(error), text);
}

// ---- the registration runner --------------------------------------------------

int failing_step = -1;

template <int I>
int numbered_step(PyObject* module) {
    return py::guard_status([&] {
        if (I == failing_step) py::raise(PyExc_LookupError, "step " + std::to_string(I) + " failed");
        py::add_name(module, "name" + std::to_string(I), Py_None);
    });
}

// Reports failure without setting a Python exception, unlike numbered_step, whose failure raises
// one.
int silent_failure(PyObject*) { return -1; }

const py::Signature kRun{"run_steps(module, fail_at, *, silent=False)"};

void run_steps(PyObject*, const py::CallArgs& call) {
    auto [module, fail_at, silent] = kRun.bind(call, py::object, py::i64, py::boolean);
    // Set on every call, so a value from an earlier call does not linger. With fail_at=2, step
    // "two" raises instead of adding name2; a number outside 0 to 3 lets all four numbered steps
    // succeed.
    failing_step = static_cast<int>(fail_at);
    static constexpr py::RegistrationStep steps[] = {
        {"zero", &numbered_step<0>}, {"one", &numbered_step<1>}, {"two", &numbered_step<2>},
        {"three", &numbered_step<3>}};
    // The step that succeeds comes first, so the silent failure happens after the module has
    // already gained name0.
    static constexpr py::RegistrationStep silent_steps[] = {{"zero", &numbered_step<0>}, {"mute", &silent_failure}};
    const int rc = silent ? py::run_registration(module.get(), silent_steps)
                          : py::run_registration(module.get(), steps);
    // Turns the failed status back into the C++ form of an error; the Python exception must
    // already be set by then.
    if (rc < 0) throw py::Raised{};
}

// Runs when the module object is executed, after its creation. The lambda may throw, since
// guard_status turns the outcome into the int that the slot must return.
int exec_module(PyObject* module) {
    return py::guard_status([&] {
        static const py::Callable functions[] = {
            py::function<&probe>(kProbe, "Convert every argument and return them."),
            py::function<&sleep_without_gil>(kSleep),
            py::function<&map_vexl>(kMapVexl),
            py::function<&raise_vexl>(kRaiseVexl),
            py::function<&run_steps>(kRun),
        };
        for (const auto& fn : functions) py::add_function(module, fn);
        py::add_class<BoxClass>(module, box_spec());
    });
}

// The zero entry ends the table; the import machinery reads slots until it meets it.
PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

// The size 0 means no per-module state; initialization through slots requires a size that is not
// negative.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "frame_native", "", 0, nullptr, slots, nullptr, nullptr, nullptr,
};

}  // namespace

// Returns the definition, not a finished module: the import system creates the module from it and
// then runs exec_module. The part after PyInit_ must match the module name.
PyMODINIT_FUNC PyInit_frame_native(void) { return PyModuleDef_Init(&module_def); }
