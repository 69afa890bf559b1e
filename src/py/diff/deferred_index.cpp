/*
 * Exposes one deferred index to Python as attributes and a short repr. Stored fields are handed
 * out by small lambdas, while the quoted table name and the backfill statement are worked out each
 * time they are read. The type gets no constructor and no methods.
 */
#include "py/diff/deferred_index.hpp"

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "common/sql_quote.hpp"
#include "common/text/quote.hpp"
#include "py/bind/bind.hpp"
#include "py/frame/registry.hpp"

namespace zorva::py {
namespace {

constexpr std::string_view kDeferredDoc =
    "An index whose content a worker outside the database maintains (vector indexes and search\n"
    "indexes of outside engines); `backfill_sql` queues every existing row for it.";

std::string deferred_table(const indexes::DeferredIndex& d) {
    return sql::qn(d.module, d.table);
}

PyObject* deferred_repr(PyObject* self) {
    return guard([&] {
        const auto& d = DeferredIndexType::value(self);
        // An unnamed index prints two parts, for example <DeferredIndex blog::Post Vector>; a
        // named one adds its quoted name as a third.
        if (!d.index_name) return to_python(fmt::format("<DeferredIndex {} {}>", d.type_name, d.index_kind));
        // A line break or an odd byte in the name would garble a one-line repr, so the style asks
        // for control characters escaped and bad bytes in hex.
        const zorva::text::QuoteStyle style{.escape = zorva::text::Escape::Controls,
                                           .bad_byte = zorva::text::BadByte::Hex};
        return to_python(
            fmt::format("<DeferredIndex {} {} {}>", d.type_name, d.index_kind, zorva::text::quoted(*d.index_name, style)));
    });
}

}  // namespace

void add_deferred_index_class(PyObject* module) {
    using D = indexes::DeferredIndex;
    // Static, so the tables it holds outlive this call. The repr goes in as a raw type slot, hence
    // the cast of the function pointer to void*.
    static const ClassSpec spec{
        .doc = kDeferredDoc,
        .new_function = nullptr,
        .attributes =
            {
                attribute<DeferredIndexClass, [](const D& d) { return d.type_name; }>("type_name",
                    "The indexed type, as `module::Name`."),
                attribute<DeferredIndexClass, [](const D& d) { return d.index_kind; }>("index_kind",
                    "\"Vector\", \"OpenSearch\" or \"Meilisearch\"."),
                attribute<DeferredIndexClass, [](const D& d) { return d.index_name; }>("index_name",
                    "The index's name within its type, or None for the unnamed one."),
                attribute<DeferredIndexClass, &deferred_table>("table",
                    "The type's table, quoted with its schema."),
                attribute<DeferredIndexClass, [](const D& d) { return indexes::index_backfill_sql(d); }>(
                    "backfill_sql", "The statement that queues an index job for every row of the table."),
            },
        .methods = {},
        .slots = {PyType_Slot{Py_tp_repr, reinterpret_cast<void*>(&deferred_repr)}},
    };
    add_class<DeferredIndexClass>(module, spec);
}

}  // namespace zorva::py
