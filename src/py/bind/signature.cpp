// Parsing of text signatures and matching of call arguments to them.
#include "py/bind/signature.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <vector>

#include "common/text/ascii.hpp"

namespace zorva::py {

// The parsed form of one text signature, built by prepare and read by match on every call. The
// order of params is the order of the converters given to bind, so one index means the same
// parameter in params, in the values array and in the converter list. For "f(a, b=1, *, c)" params
// holds a, b and c, positional is 2 and required_positional is 1.
struct SignatureData {
    struct Param {
        std::string name;
        PyObject* name_object;   // interned, kept for the life of the process
        PyObject* default_value; // null: required; else kept for the life of the process
        bool keyword_only;
    };
    std::string name;
    std::vector<Param> params;
    // These come first in params, so an index below this count can be filled by position and a
    // later one only by keyword.
    std::size_t positional = 0;           // parameters before the bare "*"
    std::size_t required_positional = 0;  // of those, the ones without default
};

namespace {

// ASCII letters, digits and underscore only, with no digit in front. match relies on this when it
// compares keyword names through an ASCII-only C API function.
bool is_identifier(std::string_view s) {
    if (s.empty()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

[[noreturn]] void malformed(std::string_view text, std::string_view why) {
    raise_internal(fmt::format("internal error: unreadable text signature {:?}: {}", std::string(text), why));
}

// Splits the parameter list at top-level commas (a quoted default may hold one).
std::vector<std::string_view> split_params(std::string_view list, std::string_view text) {
    // An empty or blank list yields no parameters, but an empty piece between or after commas is
    // kept: "a," gives "a" and "", and prepare then refuses the empty name.
    std::vector<std::string_view> out;
    if (text::trim_ascii_space(list).empty()) return out;
    std::size_t start = 0;
    char quote = 0;
    // Runs one step past the end, where a comma is assumed, so the last parameter is pushed by the
    // same branch as the others. A quote still open at that step can no longer be closed, hence
    // the error there.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (quote != 0) {
            if (c == quote) quote = 0;
            else if (i == list.size()) malformed(text, "unterminated quote");
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            out.push_back(text::trim_ascii_space(list.substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

// The Python value of a default as written in a signature.
PyObject* default_object(std::string_view def, std::string_view text) {
    // Each branch returns a new reference, which the parameter then keeps.
    if (def == "None") return Py_NewRef(Py_None);
    if (def == "True") return Py_NewRef(Py_True);
    if (def == "False") return Py_NewRef(Py_False);
    // The size test comes first so that a lone quote character does not count as both the opening
    // and the closing one.
    if (def.size() >= 2 && (def.front() == '"' || def.front() == '\'') && def.back() == def.front()) {
        const std::string_view body = def.substr(1, def.size() - 2);
        // The body is taken literally, so a backslash escape would bind as two characters while
        // Python's reading of the same signature gives one. Refusing it keeps the two readings
        // equal.
        if (body.find('\\') != std::string_view::npos) malformed(text, "escapes in a default text");
        return Ref::checked(PyUnicode_FromStringAndSize(body.data(), static_cast<Py_ssize_t>(body.size())))
            .release();
    }
    std::int64_t number = 0;
    const char* end = def.data() + def.size();
    auto [ptr, ec] = std::from_chars(def.data(), end, number);
    // The whole text must be consumed and fit 64 bits: "-5" is accepted, while "1.5" stops at the
    // dot and a 20-digit number is out of range, so both go on to the error.
    if (ec == std::errc() && ptr == end) return Ref::checked(PyLong_FromLongLong(number)).release();
    malformed(text, fmt::format("unsupported default {}", def));
}

std::string quoted_list(const std::vector<std::string_view>& names) {
    // The wording of the interpreter's own "missing argument" errors.
    std::string out;
    // One name gives 'a', two give 'a' and 'b', three give 'a', 'b', and 'c'.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
        out += fmt::format("'{}'", names[i]);
    }
    return out;
}

}  // namespace

std::string_view Signature::name() const { return prepare().name; }

std::string Signature::doc(std::string_view body) const {
    std::string out(text_);
    out += "\n--\n\n";
    out += body;
    return out;
}

const SignatureData& Signature::prepare() const {
    if (data_ != nullptr) return *data_;
    // Built under the interpreter lock, which serialises first uses; the data
    // and its objects are kept until the process ends.
    auto data = std::make_unique<SignatureData>();
    const std::size_t open = text_.find('(');
    // The search for "(" is tested first, so back() is not reached on an empty text. Passing both
    // tests also means at least two characters from the parenthesis on, so the length computed for
    // the parameter list cannot go below zero.
    if (open == std::string_view::npos || text_.back() != ')') malformed(text_, "no parameter list");
    data->name = std::string(text_.substr(0, open));
    if (!is_identifier(data->name)) malformed(text_, "bad name");
    bool keyword_only = false;
    bool first = true;
    for (std::string_view p : split_params(text_.substr(open + 1, text_.size() - open - 2), text_)) {
        // Only the first entry may be a "$" parameter; a later one fails the identifier test
        // below.
        const bool is_first = std::exchange(first, false);
        if (is_first && !p.empty() && p.front() == '$') {
            // "$self", "$module", ...: the bound object, never passed by the caller.
            if (!is_identifier(p.substr(1))) malformed(text_, "bad bound parameter");
            // No Param is recorded, so "to_json($self)" has zero parameters and bind takes no
            // converter for it.
            continue;
        }
        if (p == "*") {
            if (keyword_only) malformed(text_, "two bare stars");
            keyword_only = true;
            continue;
        }
        // The first "=" ends the name; any further one belongs to the default, as in "sep='='".
        const std::size_t eq = p.find('=');
        const std::string_view pname = text::trim_ascii_space(p.substr(0, eq));
        if (!is_identifier(pname)) malformed(text_, fmt::format("bad parameter {}", p));
        PyObject* def = nullptr;
        if (eq != std::string_view::npos) {
            def = default_object(text::trim_ascii_space(p.substr(eq + 1)), text_);
        } else if (!keyword_only && data->required_positional != data->positional) {
            malformed(text_, "a required parameter after an optional one");
        }
        // Interned so that match can usually recognise a keyword by comparing pointers.
        PyObject* name_object = PyUnicode_InternFromString(std::string(pname).c_str());
        if (name_object == nullptr) throw Raised{};
        data->params.push_back({std::string(pname), name_object, def, keyword_only});
        if (!keyword_only) {
            ++data->positional;
            if (def == nullptr) ++data->required_positional;
        }
    }
    // Published only after the whole text has parsed: when anything above throws, data_ stays null
    // and the next use parses again.
    data_ = data.release();
    return *data_;
}

std::string_view Signature::parameter_name(std::size_t index) const { return prepare().params[index].name; }

// Reads data_ without calling prepare, which is sound because bind runs match, and with it
// prepare, before any conversion.
void Signature::note_failed_parameter(std::size_t index) const noexcept {
    add_note_to_raised(fmt::format("while processing '{}'", data_->params[index].name));
}

// Fills values in three passes: positional arguments, then keywords, then defaults. Null means
// "not given yet" throughout, and on a normal return no entry is null. The entries are borrowed,
// so the caller must not release them.
void Signature::match(const CallArgs& call, PyObject** values, std::size_t count) const {
    const SignatureData& sig = prepare();
    if (count != sig.params.size()) {
        raise_internal(fmt::format("internal error: {} converters for the {} parameters of {}", count,
                                   sig.params.size(), sig.name));
    }
    const char* fname = sig.name.c_str();

    const auto given = static_cast<std::size_t>(call.positional_count());
    if (given > sig.positional) {
        // With no optional positional parameter there is one exact count to report. Otherwise a
        // range is given: three values for "f(a, b=1)" read "takes from 1 to 2 positional
        // arguments but 3 were given".
        if (sig.required_positional == sig.positional) {
            PyErr_Format(PyExc_TypeError, "%s() takes %zu positional argument%s but %zu %s given", fname,
                         sig.positional, sig.positional == 1 ? "" : "s", given, given == 1 ? "was" : "were");
        } else {
            PyErr_Format(PyExc_TypeError, "%s() takes from %zu to %zu positional arguments but %zu were given",
                         fname, sig.required_positional, sig.positional, given);
        }
        throw Raised{};
    }
    for (std::size_t i = 0; i < count; ++i) values[i] = i < given ? call.positional(static_cast<Py_ssize_t>(i)) : nullptr;

    call.for_each_keyword([&](PyObject* key, PyObject* value) {
        if (!PyUnicode_Check(key)) {
            PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", fname);
            throw Raised{};
        }
        // count serves as "not found", being one past the last valid index.
        std::size_t found = count;
        for (std::size_t i = 0; i < count && found == count; ++i) {
            // The pointer test settles interned keywords cheaply; the text comparison is still
            // needed for equal strings that are separate objects, such as keys built at run time
            // and passed with **.
            if (key == sig.params[i].name_object ||
                PyUnicode_CompareWithASCIIString(key, sig.params[i].name.c_str()) == 0) {
                found = i;
            }
        }
        if (found == count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", fname, key);
            throw Raised{};
        }
        // Catches a parameter already filled by position, as in f(1, a=2) for "f(a)".
        if (values[found] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%U'", fname, key);
            throw Raised{};
        }
        values[found] = value;
    });

    // All missing names are gathered before raising, so a single error lists them together.
    std::vector<std::string_view> missing_positional;
    std::vector<std::string_view> missing_keyword;
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] != nullptr) continue;
        const auto& param = sig.params[i];
        if (param.default_value != nullptr) {
            values[i] = param.default_value;
        } else {
            (param.keyword_only ? missing_keyword : missing_positional).push_back(param.name);
        }
    }
    // Positional names are reported first, and the throw ends the loop: f() on "f(a, b, *, c)"
    // complains of 'a' and 'b' and does not mention c.
    for (const auto* missing : {&missing_positional, &missing_keyword}) {
        if (missing->empty()) continue;
        set_error(PyExc_TypeError,
                  fmt::format("{}() missing {} required {} argument{}: {}", sig.name, missing->size(),
                              missing == &missing_positional ? "positional" : "keyword-only",
                              missing->size() == 1 ? "" : "s", quoted_list(*missing)));
        throw Raised{};
    }
}

}  // namespace zorva::py
