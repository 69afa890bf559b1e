#include "core/diff/column_diff.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <unordered_map>

#include "common/sql_quote.hpp"
#include "core/diff/conversion_expr.hpp"
#include "core/diff/default_text.hpp"
#include "core/diff/implied_columns.hpp"
#include "core/diff/pg_object_name.hpp"
#include "core/diff/pointer_defaults.hpp"
#include "core/export/names.hpp"
#include "core/schema/tuple_type.hpp"

namespace zorva::diff {
namespace {

using schema::SchemaDescriptor;
using schema::TypeDescriptor;

constexpr std::string_view kArray = "[]";

std::string_view without_array(std::string_view type) {
    return type.ends_with(kArray) ? type.substr(0, type.size() - kArray.size()) : type;
}

// The part after the last dot, without the double quotes at its ends.
std::string_view bare_name(std::string_view type) {
    if (const auto dot = type.rfind('.'); dot != std::string_view::npos) type.remove_prefix(dot + 1);
    if (type.starts_with('"')) type.remove_prefix(1);
    if (type.ends_with('"')) type.remove_suffix(1);
    return type;
}

// The schema before the last dot, without the double quotes at its ends; empty when there is
// no dot.
std::string_view schema_part(std::string_view type) {
    const auto dot = type.rfind('.');
    if (dot == std::string_view::npos) return {};
    type = type.substr(0, dot);
    if (type.starts_with('"')) type.remove_prefix(1);
    if (type.ends_with('"')) type.remove_suffix(1);
    return type;
}

struct Changed {
    const schema::PropertyDescriptor* property;
    std::string target;
    std::string current;  // the column's type as the state holds it
    bool had_default;
};

class ColumnDiff {
public:
    ColumnDiff(const TypeDescriptor& type, const std::vector<DbColumn>& current, std::vector<DiffOp>& ops,
               bool migration, const FillSet& fills, const SchemaDescriptor& schema, std::vector<RequiredInput>& inputs,
               const TargetViews& views, const export_::SchemaCompiler& compiler)
        : type_(type), ops_(ops), migration_(migration), fills_(fills), schema_(schema), inputs_(inputs), views_(views),
          compiler_(compiler), table_(sql::qn(type.module, type.table)) {
        // By the names PostgreSQL keeps: a database read back holds a long column name cut.
        for (const auto& c : current) columns_.insert_or_assign(pg_identifier(c.name), &c);
        current_ = &current;
    }

    void run() {
        new_property_columns();
        new_link_columns();
        type_changes();
        property_nullability_and_defaults();
        link_nullability_and_defaults();
        dropped_columns();
    }

private:
    const DbColumn* column(std::string_view name) const {
        const auto found = columns_.find(pg_identifier(name));
        return found == columns_.end() ? nullptr : found->second;
    }

    void emit(std::string sql) { ops_.push_back(DiffOp{std::move(sql), false}); }

    std::string_view suffix(bool nullable, bool has_default, std::string_view column_name) const {
        if (nullable) return "";
        if (migration_ && !has_default && fills_.contains(column_name)) return "";
        return " NOT NULL";
    }

    static std::string default_clause(const std::optional<std::string>& value) {
        return value ? " DEFAULT " + *value : std::string();
    }

    void new_property_columns() {
        for (const auto& p : type_.properties) {
            if (column(p.name) != nullptr) continue;
            const auto value = property_default(p, schema_, compiler_);
            emit(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} {}{}{};", table_, sql::qi(p.name),
                             schema::column_ddl_type(p, type_.module), suffix(p.nullable, value.has_value(), p.name),
                             default_clause(value)));
        }
    }

    void new_link_columns() {
        for (const auto& l : type_.links) {
            if (l.through) continue;
            const std::string name = export_::link_column(l.name);
            if (column(name) != nullptr) continue;
            const auto value = link_default(l, schema_, compiler_);
            emit(fmt::format("ALTER TABLE {} ADD COLUMN IF NOT EXISTS {} uuid{}{};", table_, sql::qi(name),
                             suffix(l.nullable, value.has_value(), name), default_clause(value)));
        }
    }

    std::string description() const { return fmt::format("object type '{}::{}'", type_.module, type_.name); }

    std::string default_conversion(const Changed& change) const {
        const auto& p = *change.property;
        if (schema::tuple_type::property_column_type(p, type_.module)) return tuple_conversion_expr(p.name, change.target);
        return default_conversion_expr(schema_, p.name, change.current, change.target,
                                       fmt::format("property '{}' of {}", p.name, description()));
    }

    void type_changes() {
        for (const auto& p : type_.properties) {
            const DbColumn* c = column(p.name);
            if (c == nullptr || c->is_generated) continue;
            std::string target = schema::column_ddl_type(p, type_.module);
            if (pg_type_changed(target, c->pg_type)) {
                changed_.push_back({&p, std::move(target), c->pg_type, c->column_default.has_value()});
            }
        }
        if (changed_.empty()) return;
        const auto views = drop_views(false);
        for (const auto& change : changed_) {
            const auto& p = *change.property;
            const std::string column_name = sql::qi(p.name);
            if (change.had_default) emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} DROP DEFAULT;", table_, column_name));
            std::string placeholder = "cast_expr__" + p.name;
            emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} TYPE {} USING \\({});", table_, column_name, change.target,
                             placeholder));
            inputs_.push_back(RequiredInput{
                std::move(placeholder),
                fmt::format("Please specify a conversion expression to alter the type of property '{}' of {}", p.name,
                            description()),
                default_conversion(change), schema::qualified_name(type_)});
        }
        for (const auto* view : views) {
            if (!view->rewritten) emit(view->ddl);
        }
    }

    // Drops the views reading this table, but with `only_rewritten` those alone that the view
    // sections write again, and never one this diff already dropped.
    std::vector<const TargetView*> drop_views(bool only_rewritten) {
        // A view the schema no longer implies may select the column too (an interface removed
        // with it); it goes before the column changes instead of at the diff's end, which they
        // would not reach.
        if (!removed_views_dropped_) {
            for (const auto& relation : views_.removed()) emit(fmt::format("DROP VIEW IF EXISTS {};", relation));
            removed_views_dropped_ = true;
        }
        std::vector<const TargetView*> dropped;
        for (const auto* view : views_.reading(table_)) {
            if (only_rewritten && !view->rewritten) continue;
            if (std::ranges::find(dropped_views_, view) != dropped_views_.end()) continue;
            emit(fmt::format("DROP VIEW IF EXISTS {};", view->relation));
            dropped.push_back(view);
            dropped_views_.push_back(view);
        }
        return dropped;
    }

    bool type_changed_with_default(std::string_view name) const {
        return std::ranges::any_of(changed_, [&](const Changed& c) { return c.property->name == name && c.had_default; });
    }

    // `pointer_column`: the column's name as the schema and a fill name it.
    void nullability_and_default(const DbColumn& c, std::string_view pointer_column, std::string_view type,
                                 bool nullable, const std::optional<std::string>& target, bool default_dropped) {
        const std::string column_name = sql::qi(c.name);
        if (c.nullable && !nullable) {
            // A migration leaves it to the fill's own UPDATE and SET NOT NULL when there is one;
            // without one the column is made NOT NULL here, which the server refuses while a row
            // holds no value, rather than left optional while the schema and every later diff
            // take it as required.
            if (!migration_ || !fills_.contains(pointer_column)) {
                emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} SET NOT NULL;", table_, column_name));
            }
        } else if (!c.nullable && nullable) {
            emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} DROP NOT NULL;", table_, column_name));
        }
        // A default the type change dropped is gone whatever the snapshot says.
        const std::optional<std::string> current = default_dropped ? std::nullopt : c.column_default;
        if (target && (!current || !same_default(*target, *current, type))) {
            emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} SET DEFAULT {};", table_, column_name, *target));
        } else if (!target && current) {
            emit(fmt::format("ALTER TABLE {} ALTER COLUMN {} DROP DEFAULT;", table_, column_name));
        }
    }

    void property_nullability_and_defaults() {
        for (const auto& p : type_.properties) {
            const DbColumn* c = column(p.name);
            if (c == nullptr || c->is_generated) continue;
            nullability_and_default(*c, p.name, schema::column_ddl_type(p, type_.module), p.nullable,
                                    property_default(p, schema_, compiler_), type_changed_with_default(p.name));
        }
    }

    void link_nullability_and_defaults() {
        for (const auto& l : type_.links) {
            if (l.through) continue;
            const std::string link_column = export_::link_column(l.name);
            const DbColumn* c = column(link_column);
            if (c == nullptr) continue;
            nullability_and_default(*c, link_column, "uuid", l.nullable, link_default(l, schema_, compiler_), false);
        }
    }

    void dropped_columns() {
        std::vector<std::string> expected;
        for (auto& c : implied_columns(type_)) expected.push_back(pg_identifier(c.name));
        bool views_dropped = false;
        for (const auto& c : *current_) {
            if (std::ranges::find(expected, pg_identifier(c.name)) != expected.end()) continue;
            if (c.name.starts_with("__") && c.name.ends_with("__")) continue;
            // Only a view whose text changes can select a column the type no longer has.
            if (!views_dropped) drop_views(true);
            views_dropped = true;
            emit(fmt::format("ALTER TABLE {} DROP COLUMN IF EXISTS {};", table_, sql::qi(c.name)));
        }
    }

    const TypeDescriptor& type_;
    std::vector<DiffOp>& ops_;
    bool migration_;
    const FillSet& fills_;
    const SchemaDescriptor& schema_;
    std::vector<RequiredInput>& inputs_;
    const TargetViews& views_;
    const export_::SchemaCompiler& compiler_;
    const std::string table_;
    const std::vector<DbColumn>* current_ = nullptr;
    std::unordered_map<std::string, const DbColumn*> columns_;
    std::vector<Changed> changed_;
    std::vector<const TargetView*> dropped_views_;
    bool removed_views_dropped_ = false;
};

}  // namespace

void emit_column_diff(const TypeDescriptor& type, const std::vector<DbColumn>& current, std::vector<DiffOp>& ops,
                      bool migration, const FillSet& fills, const SchemaDescriptor& schema,
                      std::vector<RequiredInput>& inputs, const TargetViews& views,
                      const export_::SchemaCompiler& compiler) {
    ColumnDiff(type, current, ops, migration, fills, schema, inputs, views, compiler).run();
}

bool pg_type_changed(std::string_view target, std::string_view current) {
    if (canonical_pg_type(target).starts_with('"')) return pg_type_identity(target) != pg_type_identity(current);
    return canonical_pg_type(target) != canonical_pg_type(current);
}

std::string pg_type_identity(std::string_view type) {
    std::string canonical = canonical_pg_type(type);
    if (canonical.find_first_of("\".") == std::string::npos) return canonical;
    // The catalogue quotes a name only where it must, and names its schema only when it is not
    // on the search path: "public"."addr_t"[] is addr_t[] there, "lib"."St" is lib."St". The
    // schema stays part of the identity: an enum moved to another module is another type, whose
    // column must be converted before the old type is dropped (with CASCADE, which would drop
    // the column).
    const std::string_view element = without_array(canonical);
    std::string out(bare_name(element));
    if (const auto schema = schema_part(element); !schema.empty() && schema != "public") out = fmt::format("{}.{}", schema, out);
    if (canonical.ends_with(kArray)) out += kArray;
    return out;
}

std::string tuple_conversion_expr(std::string_view column, std::string_view target) {
    if (target.ends_with(kArray)) {
        return fmt::format("_zorva.populate_tuples(NULL::{}, to_jsonb({}))", without_array(target), sql::qi(column));
    }
    return fmt::format("_zorva.populate_tuple(NULL::{}, to_jsonb({}))", target, sql::qi(column));
}

}  // namespace zorva::diff
