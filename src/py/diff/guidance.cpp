/*
 * Keeps the sets of rejected renames inside a Python object that the ban methods fill and rename
 * detection reads. A ban converts its arguments, takes GuidanceLock and inserts one record. The
 * getters take the same lock and copy a set into a new Python set, so changing what they return
 * does not lift a ban.
 */
#include "py/diff/guidance.hpp"

#include <set>
#include <string_view>

#include "py/bind/bind.hpp"
#include "py/diff/arguments.hpp"
#include "py/frame/registry.hpp"

namespace zorva::py {

#ifdef Py_GIL_DISABLED
// CPython links section_ into the thread's state by address, so the lock object must stay where it
// is until its destructor ends the section. Locks must end in the reverse of the order they began,
// which scoped objects ensure.
GuidanceLock::GuidanceLock(PyObject* guidance) noexcept { PyCriticalSection_Begin(&section_, guidance); }
GuidanceLock::~GuidanceLock() { PyCriticalSection_End(&section_); }
#else
GuidanceLock::GuidanceLock(PyObject*) noexcept {}
GuidanceLock::~GuidanceLock() = default;
#endif

namespace {

constexpr std::string_view kGuidanceDoc =
    "The renames rejected during one interactive migration run.\n\n"
    "Pass the same object to every detect_type_renames() and detect_col_renames() call of the\n"
    "run; a banned rename is never proposed again. Both sets start empty and only grow.";

const Signature kNew{"Guidance()"};
const Signature kBanType{"ban_type_rename($self, old_module, old_table, new_module, new_table)"};
const Signature kBanCol{"ban_col_rename($self, module, table, old_col, new_col)"};

diff::Guidance make(const CallArgs& call) {
    // Called for its check alone: with no converters given, Guidance() must come without
    // arguments.
    kNew.bind(call);
    return {};
}

// The cast checks nothing, so self must be a Guidance object. Hold GuidanceLock for as long as the
// reference is in use.
diff::Guidance& writable(PyObject* self) { return reinterpret_cast<GuidanceType::Object*>(self)->value; }

void ban_type_rename(PyObject* self, const CallArgs& call) {
    auto [old_module, old_table, new_module, new_table] = kBanType.bind(call, text, text, text, text);
    // Taken after the arguments are converted, so a bad argument raises before the set is locked
    // or changed.
    GuidanceLock lock(self);
    // A std::set ignores a repeat, so banning the same rename twice leaves one entry and is no
    // error.
    writable(self).banned_type_renames.insert(
        diff::TypeRename{std::move(old_module), std::move(old_table), std::move(new_module), std::move(new_table)});
}

void ban_col_rename(PyObject* self, const CallArgs& call) {
    auto [module, table, old_col, new_col] = kBanCol.bind(call, text, text, text, text);
    GuidanceLock lock(self);
    writable(self).banned_col_renames.insert(
        diff::ColRename{std::move(module), std::move(table), std::move(old_col), std::move(new_col)});
}

template <class Record>
Ref set_of(const std::set<Record>& records) {
    Ref out = Ref::checked(PySet_New(nullptr));
    // Binds the four members by position, which lets one template serve both record types; a fifth
    // member in either would stop it compiling.
    for (const auto& [a, b, c, d] : records) {
        Ref item = diff_args::tuple(to_python(a), to_python(b), to_python(c), to_python(d));
        check(PySet_Add(out.get(), item.get()));
    }
    return out;
}

PyObject* banned_types(PyObject* self, void*) {
    return guard([&] {
        // Held for the whole copy, since an insert from another thread would otherwise race with
        // the walk through the set.
        GuidanceLock lock(self);
        return set_of(GuidanceType::value(self).banned_type_renames);
    });
}
PyObject* banned_cols(PyObject* self, void*) {
    return guard([&] {
        GuidanceLock lock(self);
        return set_of(GuidanceType::value(self).banned_col_renames);
    });
}

}  // namespace

void add_guidance_class(PyObject* module) {
    // The two getters are written out as PyGetSetDef because they need the object itself to lock
    // it. Their null setters make the attributes read-only.
    static const ClassSpec spec{
        .constructor = &kNew,
        .doc = kGuidanceDoc,
        .new_function = constructor<GuidanceClass, &make>(),
        .attributes =
            {
                PyGetSetDef{"banned_type_renames", &banned_types, nullptr,
                            "Set of (old_module, old_table, new_module, new_table).", nullptr},
                PyGetSetDef{"banned_col_renames", &banned_cols, nullptr,
                            "Set of (module, table, old_col, new_col).", nullptr},
            },
        .methods =
            {
                method<&ban_type_rename>(kBanType, "Never propose renaming that table to that one again."),
                method<&ban_col_rename>(kBanCol, "Never propose renaming that column to that one again."),
            },
    };
    add_class<GuidanceClass>(module, spec);
}

}  // namespace zorva::py
