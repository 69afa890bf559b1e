/*
 * Matches the views a schema generates against the views a database state holds, so that a diff
 * can tell which ones to write again, put back or drop. The constructor makes the comparison once,
 * filling views_ first and removed_ from it; reading() later searches the stored DDL text for a
 * table's name.
 */
#include "core/diff/target_views.hpp"

#include "common/sql_quote.hpp"
#include "core/diff/definition_hash.hpp"
#include "core/diff/name_key.hpp"
#include "core/export/interface_views.hpp"

namespace zorva::diff {

TargetViews::TargetViews(const schema::SchemaDescriptor& schema, const std::vector<DbView>& current) {
    NameMap<const DbView*> current_views;
    // The map points into `current`, so it serves only inside this constructor; of two entries
    // with one key the later one wins.
    for (const auto& v : current) current_views.insert_or_assign(NameKey{v.schema, v.name}, &v);

    const auto add = [&](export_::ViewDdl v, std::string relation, bool junction) {
        TargetView view{.module = std::move(v.module), .name = std::move(v.name), .ddl = std::move(v.ddl),
                        .relation = std::move(relation), .junction = junction};
        // The key comes from `view`, since the strings of `v` have been moved out by now.
        const auto found = current_views.find(NameKey{view.module, view.name});
        view.rewritten = found == current_views.end() ||
                         !holds_definition(found->second->body_hash, found->second->definition_hash, view_hashes(view.ddl));
        views_.push_back(std::move(view));
    };
    for (auto& v : export_::interface_view_ddl_with_names(schema)) {
        // The record names the type; the view itself is named by the type's table.
        std::string relation = sql::qn(v.module, v.name);
        for (const auto& t : schema.types) {
            if (t.module == v.module && t.name == v.name && t.abstract_ && t.materialized) {
                relation = sql::qn(t.module, t.table);
                break;
            }
        }
        add(std::move(v), std::move(relation), false);
    }
    for (auto& v : export_::interface_junction_view_ddl_with_names(schema)) {
        std::string relation = sql::qn(v.module, v.name);
        add(std::move(v), std::move(relation), true);
    }
    // This needs views_ complete: a junction view not yet added would land in removed_ although
    // the schema implies it.
    NameSet implied;
    for (const auto& view : views_) implied.emplace(view.module, view.name);
    for (const auto& v : current) {
        if (!implied.contains(NameKey{v.schema, v.name})) removed_.push_back(sql::qn(v.schema, v.name));
    }
}

std::vector<const TargetView*> TargetViews::reading(std::string_view qualified) const {
    // Each SELECT of a view's text ends its FROM clause with a line feed or the final semicolon.
    const std::string from = " FROM " + std::string(qualified);
    std::vector<const TargetView*> out;
    for (const auto& view : views_) {
        const std::string_view ddl = view.ddl;
        // A hit counts only where the clause ends: for a table a.b, " FROM a.b;" matches, while "
        // FROM a.bc;" does not and the search resumes one byte on. The break lists a view once
        // however many of its SELECTs match.
        for (auto at = ddl.find(from); at != std::string_view::npos; at = ddl.find(from, at + 1)) {
            const auto end = at + from.size();
            if (end < ddl.size() && (ddl[end] == '\n' || ddl[end] == ';')) {
                out.push_back(&view);
                break;
            }
        }
    }
    return out;
}

}  // namespace zorva::diff
