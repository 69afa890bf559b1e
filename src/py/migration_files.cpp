// Migration files from Python: the MigrationFile class, reading and writing
// files, their IDs, and ordering them into a chain. Names, signatures and
// docstrings come from py/migration_docs.hpp.
#include "core/migration/chain.hpp"
#include "core/migration/migration_file.hpp"
#include "py/migration_docs.hpp"
#include "py/migration_file_class.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"
#include "py/steps.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::py {
namespace {

namespace docs = migration::py;
using migration::MigrationError;
using migration::MigrationFile;

// The docstrings in migration_docs.hpp begin with the text signature and the "--"
// separator; the binder takes the signature and re-attaches the rest.
constexpr std::string_view kSeparator = "\n--\n\n";
// Cuts at the first separator. For "blank_migration_body()\n--\n\nReturn..." find gives 22, so the
// signature is the 22 characters "blank_migration_body()".
constexpr std::string_view signature_of(std::string_view doc) { return doc.substr(0, doc.find(kSeparator)); }
// Skips the separator's 5 characters as well, so in the same example the text starts at 27. It
// must not be called on a docstring without a separator: npos + 5 wraps round to 4, and the result
// would be a wrong slice instead of an error. The assertion below rules that out for the
// docstrings it lists.
constexpr std::string_view body_of(std::string_view doc) {
    return doc.substr(doc.find(kSeparator) + kSeparator.size());
}
// Runs at compile time over the docstrings that are split in this file. The list is written by
// hand, so the docstring of a new function has to be added here to be covered.
static_assert([] {
    for (std::string_view doc : {docs::kParseMigrationDoc, docs::kValidateMigrationChainDoc,
                                 docs::kComputeMigrationIdDoc, docs::kComputeMigrationShortIdDoc,
                                 docs::kRenderMigrationFileDoc, docs::kBlankMigrationBodyDoc}) {
        if (doc.find(kSeparator) == std::string_view::npos) return false;
    }
    return true;
}());

// The module part of a dotted class name.
constexpr std::string_view module_of(std::string_view dotted) { return dotted.substr(0, dotted.rfind('.')); }
// Keeps the two class name constants in step. In "zorva._core.MigrationFile" the last dot is at
// 11, so module_of gives 11 characters and substr(12) leaves "MigrationFile". A type name without
// a dot would put the start past the end, which also stops compilation.
static_assert(std::string_view(docs::kMigrationFileTypeName)
                  .substr(module_of(docs::kMigrationFileTypeName).size() + 1) == docs::kMigrationFileName);

// Callers read the value of their std::expected straight after calling this on failure, so it must
// not return.
[[noreturn]] void raise_migration_error(const MigrationError& error) {
    raise(PyExc_ValueError, error.display());
}

// Omitted or None: no squashed IDs.
constexpr auto kSquashed = opt(seq(text));
// Omitted, None and an empty sequence all end as the same empty vector, so the core functions
// cannot tell them apart.
std::vector<std::string> squashed_or_none(std::optional<std::vector<std::string>> squashed) {
    return squashed ? std::move(*squashed) : std::vector<std::string>{};
}

const Signature kParseMigration{signature_of(docs::kParseMigrationDoc)};
Ref parse_migration(PyObject*, const CallArgs& call) {
    auto [content, filename] = kParseMigration.bind(call, text, text);
    // Only the parse itself runs without the interpreter lock, so the lambda must touch no Python
    // object. The outcome is carried out as a value, and the exception or the wrapper object is
    // made after the lock is held again.
    auto parsed = without_gil([&] { return migration::parse(content, filename); });
    if (!parsed) raise_migration_error(parsed.error());
    return MigrationFileType::wrap(std::move(*parsed));
}

const Signature kValidateMigrationChain{signature_of(docs::kValidateMigrationChainDoc)};
Ref validate_migration_chain(PyObject*, const CallArgs& call) {
    // Copies of the files: the check never holds on to the Python objects.
    auto [files] = kValidateMigrationChain.bind(call, seq(value_of<MigrationFileClass>));
    // The chain's elements are pointers to MigrationFile, so `files` has to stay in scope until
    // list_of below has converted their IDs. Given a file B onto A and then A onto "initial", the
    // returned list is A's ID followed by B's.
    auto chain = migration::validate_chain(files);
    if (!chain) raise_migration_error(chain.error());
    return list_of(*chain, [](const MigrationFile* file) { return to_python(file->id); });
}

const Signature kComputeMigrationId{signature_of(docs::kComputeMigrationIdDoc)};
std::string compute_migration_id(PyObject*, const CallArgs& call) {
    // The converters are matched to the signature by position. `body` and `onto` are both plain
    // text, so exchanging them here would still compile and give a different ID.
    auto [body, onto, squashed] = kComputeMigrationId.bind(call, text, text, kSquashed);
    return migration::compute_id(body, onto, squashed_or_none(std::move(squashed)));
}

const Signature kComputeMigrationShortId{signature_of(docs::kComputeMigrationShortIdDoc)};
std::string compute_migration_short_id(PyObject*, const CallArgs& call) {
    // Binds exactly as compute_migration_id does; only the core call differs, so a change to the
    // arguments of one belongs in the other too.
    auto [body, onto, squashed] = kComputeMigrationShortId.bind(call, text, text, kSquashed);
    return migration::compute_short_id(body, onto, squashed_or_none(std::move(squashed)));
}

const Signature kRenderMigrationFile{signature_of(docs::kRenderMigrationFileDoc)};
std::string render_migration_file(PyObject*, const CallArgs& call) {
    // Here `onto` comes before `body`, the reverse of the two ID functions. Both are text, so code
    // copied between them compiles with the arguments swapped.
    auto [onto, body, squashed] = kRenderMigrationFile.bind(call, text, text, kSquashed);
    return migration::render_file(onto, body, squashed_or_none(std::move(squashed)));
}

const Signature kBlankMigrationBody{signature_of(docs::kBlankMigrationBodyDoc)};
std::string_view blank_migration_body(PyObject*, const CallArgs& call) {
    // There is nothing to convert and the result is dropped; the call is made so that the
    // arguments are still held against the empty signature.
    kBlankMigrationBody.bind(call);
    return migration::kBlankBody;
}

// Each getter is a lambda without captures, passed as a template argument. Five return a copy of a
// field, while short_id and is_first are computed by the file's methods on access. The names and
// their order repeat kMigrationFileAttributes, so a new attribute has to be entered in both
// places.
ClassSpec migration_file_spec() {
    return ClassSpec{
        .doc = docs::kMigrationFileDoc,
        // Instances come only from parse_migration.
        .new_function = nullptr,
        .attributes =
            {
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.id; }>("id",
                    "The migration's ID, as its header writes it."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.onto; }>("onto",
                    "The parent migration's ID, or \"initial\" for the first."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.body; }>("body",
                    "The SQL after the header, byte for byte."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.filename; }>("filename",
                    "The file's name, for error messages."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.squashed; }>("squashed",
                    "The IDs of the migrations this one squashes (usually none)."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.short_id(); }>("short_id",
                    "The ID's short form, used in file names."),
                attribute<MigrationFileClass, [](const MigrationFile& f) { return f.is_first(); }>("is_first",
                    "Whether the migration is the first of its chain (onto \"initial\")."),
            },
        .methods = {},
        // "zorva._core", like every other class of the module: the interpreter
        // warns (DeprecationWarning) when a class is created with a bare name,
        // which makes the import fail under `python -W error`.
        .module = module_of(docs::kMigrationFileTypeName),
    };
}

}  // namespace

// Adds the class before the functions, in the order of kRegistrationOrder. guard_status turns a
// thrown Raised into the nonzero status that the registration step reports.
int register_migration_files(PyObject* module) {
    return guard_status([&] {
        add_class<MigrationFileClass>(module, migration_file_spec());
        // Static, so the entries outlive this call, as the function objects made from them do.
        // Each entry pairs a function with the Signature object it binds with, so the published
        // signature and the accepted arguments come from the same text.
        static const Callable functions[] = {
            function<&parse_migration>(kParseMigration, body_of(docs::kParseMigrationDoc)),
            function<&validate_migration_chain>(kValidateMigrationChain,
                                                body_of(docs::kValidateMigrationChainDoc)),
            function<&compute_migration_id>(kComputeMigrationId, body_of(docs::kComputeMigrationIdDoc)),
            function<&compute_migration_short_id>(kComputeMigrationShortId,
                                                  body_of(docs::kComputeMigrationShortIdDoc)),
            function<&render_migration_file>(kRenderMigrationFile, body_of(docs::kRenderMigrationFileDoc)),
            function<&blank_migration_body>(kBlankMigrationBody, body_of(docs::kBlankMigrationBodyDoc)),
        };
        // The table's order is the order in which the names reach the module.
        for (const Callable& callable : functions) add_function(module, callable);
    });
}

}  // namespace zorva::py
