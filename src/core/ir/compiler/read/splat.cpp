// `*` and `**` in a shape: every stored property and the computed pointers of
// the type; the deep form adds each link's objects with a shallow splat of
// their own (the linked objects' links are not followed).
#include "core/ir/compiler/compiler.hpp"
#include "core/schema/descriptors.hpp"

namespace zorva::compiler {
namespace {

parse::ShapeElement named(const std::string& name) {
    parse::ShapeElement e;
    e.path = parse::Path::relative(name);
    return e;
}

// A link read with a shallow splat of its target.
parse::ShapeElement link_with_shallow_splat(const std::string& name) {
    parse::ShapeElement star;
    star.splat = parse::Splat::Shallow;
    parse::ShapeElement e = named(name);
    e.nested = std::vector<parse::ShapeElement>{std::move(star)};
    return e;
}

}  // namespace

std::vector<ir::IrShapePointer> Compiler::compile_splat(const ShapeScope& shape_scope, parse::Splat kind,
                                                        const schema::TypeDescriptor& type,
                                                        std::string_view alias, std::string_view module) {
    const bool deep = kind == parse::Splat::Deep;
    std::vector<ir::IrShapePointer> out;
    for (const auto& p : type.properties) {
        out.push_back(ir::IrScalarPointer{.alias = p.name, .column = p.name, .pg_type = p.pg_type,
                                          .tuple_shape = resolve_property_tuple_shape(p),
                                          .marker_offset = std::nullopt, .implicit_id = false});
    }
    for (const auto& c : type.computed) {
        if (!deep && computed_is_object_valued(c.expression, type)) continue;
        out.push_back(compile_declared_computed(shape_scope, c, named(c.name), type, alias, module));
    }
    if (!deep) return out;
    for (const auto& l : type.links) {
        out.push_back(compile_single_link_pointer(shape_scope, l.name, l, link_with_shallow_splat(l.name), type,
                                                  alias));
    }
    for (const auto& m : type.multilinks) {
        out.push_back(compile_multilink_pointer(shape_scope, m.name, m.name, type, link_with_shallow_splat(m.name)));
    }
    return out;
}

}  // namespace zorva::compiler
