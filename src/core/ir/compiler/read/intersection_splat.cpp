// `[is Dog].*` in a shape over Animal: the pointers Dog has and Animal lacks,
// each read from Dog's table for the row with the same id (no row there, no
// value). `[is Dog].**` adds Dog's single links as selects of their targets' keys.
#include <algorithm>

#include "core/ir/build.hpp"
#include "core/ir/compiler/compiler.hpp"
#include "core/parse/parse.hpp"
#include "core/schema/descriptors.hpp"
#include "core/schema/link_column.hpp"

namespace zorva::compiler {
namespace {

// Compares exact names against the property list alone; computed pointers and links sit in lists
// of their own and do not count here.
bool has_property(const schema::TypeDescriptor& t, std::string_view name) {
    return std::ranges::any_of(t.properties, [&](const schema::PropertyDescriptor& p) { return p.name == name; });
}

bool has_computed(const schema::TypeDescriptor& t, std::string_view name) {
    return std::ranges::any_of(t.computed, [&](const schema::ComputedDescriptor& c) { return c.name == name; });
}

// Builds `inner.id = outer.id`. The outer alias belongs to the enclosing select, so the condition
// ties each subquery to the row being shaped.
ir::IrExpr same_id(const std::string& inner, std::string_view outer) {
    return ir::build::eq(ir::build::col(inner, "id", "uuid"), ir::build::col(std::string(outer), "id", "uuid"));
}

}  // namespace

// Appends pointers in a fixed order: properties, then computed pointers, then, for a deep splat,
// links. Each is a correlated subquery against `alias`, so the outer select gains no join and
// keeps its rows when they are not of the subtype.
std::vector<ir::IrShapePointer> Compiler::compile_intersection_splat(const ShapeScope& shape_scope,
                                                                     const parse::ShapeElement& element,
                                                                     const schema::TypeDescriptor& type,
                                                                     std::string_view alias) {
    // The caller must pass an element whose first step is a type intersection and whose splat is
    // set: `std::get` throws on another kind of step, and the splat is dereferenced below without
    // a test.
    const auto& ref = std::get<parse::PathStep::TypeIntersection>(element.path.steps[0].node).type;
    const schema::TypeDescriptor& sub = resolve_type(ref.qualified_name());
    const std::string sq = schema::qualified_name(sub);
    const bool deep = *element.splat == parse::Splat::Deep;
    std::vector<ir::IrShapePointer> out;

    // One pointer read from the subtype's row `b` with the same id.
    auto from_subtype_row = [&](const std::string& name, ir::IrShapePointer pointer, std::string b) {
        std::vector<ir::IrShapePointer> shape;
        shape.push_back(std::move(pointer));
        // Built before the source below moves `b` away.
        ir::IrExpr filter = same_id(b, alias);
        out.push_back(ir::IrComputedPointer{
            .alias = name,
            .expr = ir::build::subquery(ir::IrSelect::schema_bound(ir::build::source(sq, sub.table, std::move(b)),
                                                                   std::move(shape), std::move(filter))),
            .marker_offset = std::nullopt});
    };
    for (const auto& p : sub.properties) {
        // With `name` on both types and `breed` on Dog alone, only `breed` gets a subquery.
        if (has_property(type, p.name)) continue;
        from_subtype_row(p.name, scalar_property_pointer(p), fresh_alias());
    }
    for (const auto& c : sub.computed) {
        // A shallow splat also leaves out computed pointers that yield objects; a deep one keeps
        // them.
        if (has_computed(type, c.name) || (!deep && computed_is_object_valued(c.expression, sub))) continue;
        // The expression is compiled against this alias, and the same alias must then name the
        // subtype's row in the subquery, or its column references would point at nothing.
        std::string b = fresh_alias();
        auto parsed = parse::parse_pointer_expr(c.expression);
        if (!parsed) fail(error::VexlError::syntax(std::move(parsed.error())));
        ir::IrShapePointer value = ir::IrComputedPointer{
            .alias = c.name,
            .expr = compile_expr_ctx(*parsed, ExprContext::bound(sub, b, shape_scope)),
            .marker_offset = std::nullopt};
        from_subtype_row(c.name, std::move(value), std::move(b));
    }
    if (!deep) return out;
    // Links are not compared with the outer type's pointers, unlike the two loops above.
    for (const auto& l : sub.links) {
        const schema::TypeDescriptor& target = resolve_type(l.target);
        // Here `b` names the link target's row, not the subtype's.
        std::string b = fresh_alias();
        ir::IrExpr filter = [&] {
            if (!l.through) {
                const std::string column = schema::link_column(l.name);
                // Read from the subtype's row with the same id, also where the
                // outer type has the column too: a row that is not of the
                // subtype has no value for the subtype's link.
                std::string s = fresh_alias();
                // The inner select yields just the link column. With no subtype row, or a null
                // link, it gives null, the comparison is not true and no target is selected.
                std::vector<ir::IrShapePointer> link_column;
                link_column.push_back(ir::IrScalarPointer{.alias = column, .column = column, .pg_type = "uuid",
                                                          .tuple_shape = std::nullopt, .marker_offset = std::nullopt,
                                                          .implicit_id = false});
                ir::IrExpr own_row = same_id(s, alias);
                return ir::build::eq(ir::build::col(b, "id", "uuid"),
                                     ir::build::subquery(ir::IrSelect::schema_bound(
                                         ir::build::source(sq, sub.table, std::move(s)), std::move(link_column),
                                         std::move(own_row))));
            }
            // A link with a junction has no column to read: a target matches when a junction row
            // pairs the outer row's id with the target's.
            JunctionInfo info = junction_info_for(sub, l.name, l.target, l.through);
            std::string j = fresh_alias();
            ir::IrExpr pair = ir::build::and_(
                ir::build::eq(ir::build::col(j, info.source_col, "uuid"), ir::build::col(std::string(alias), "id", "uuid")),
                ir::build::eq(ir::build::col(j, info.target_col, "uuid"), ir::build::col(b, "id", "uuid")));
            // EXISTS needs no columns, hence the empty shape, and it selects a target once even if
            // several junction rows hold the same pair.
            return ir::build::unary(ir::UnaryOpKind::Exists,
                                    ir::build::subquery(ir::IrSelect::schema_bound(junction_source(info, std::move(j)),
                                                                                   {}, std::move(pair))));
        }();
        const std::string qualified = schema::qualified_name(target);
        ir::IrSource source = ir::build::source(qualified, target.table, b);
        source.poly = poly_fanout_for(qualified);
        // Only key pointers of the target are returned, so a deep splat stops after one level and
        // links that form a cycle cannot recurse.
        out.push_back(ir::IrComputedPointer{
            .alias = l.name,
            .expr = ir::build::subquery(
                ir::IrSelect::schema_bound(std::move(source), pk_returning(target.properties), std::move(filter))),
            .marker_offset = std::nullopt});
    }
    return out;
}

}  // namespace zorva::compiler
