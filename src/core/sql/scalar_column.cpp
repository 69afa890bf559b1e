/*
 * Chooses a stored column's SQL text and its decoding node together from the column's type string,
 * since the cast written into the text decides what the node has to read.
 */
#include "core/sql/scalar_column.hpp"

#include "common/sql_quote.hpp"
#include "core/sql/shape_build.hpp"

namespace zorva::sql {

ColumnAndNode emit_scalar(const ir::IrScalarPointer& p, std::string_view table_alias, std::size_t position) {
    const std::string_view type = p.pg_type;
    const bool array = type.ends_with("[]");
    const std::string_view base = array ? type.substr(0, type.size() - 2) : type;
    std::string column;
    if (!table_alias.empty()) {
        column = qi(table_alias);
        column += '.';
    }
    column += qi(p.column);

    // `__nt__:pair[]` loses its brackets first, then the 7-character prefix, which leaves the type
    // name `pair` inside an array node. A marked type without a layout gets no members.
    if (base.starts_with("__nt__:") || p.tuple_shape) {
        std::optional<std::string> type_name;
        if (base.starts_with("__nt__:")) {
            type_name = std::string(base.substr(7));
        } else {
            type_name = p.tuple_shape->type_name;
        }
        static const std::vector<JsonMember> kNoMembers;
        const auto& members = p.tuple_shape ? p.tuple_shape->members : kNoMembers;
        if (!array) return {std::move(column), composite_tuple_shape(p.alias, position, std::move(type_name), members)};
        return {std::move(column),
                array_node(p.alias, position, composite_tuple_shape("", 0, std::move(type_name), members))};
    }
    // A leading quote marks a user type; the cast keeps the brackets, so an array arrives as
    // text[].
    if (!base.empty() && base.front() == '"') {
        column += array ? "::text[]" : "::text";
        return {std::move(column),
                enum_shape_node(QualifiedPgType{pg_quoted_to_zorva(base), array}, p.alias, position)};
    }
    column += "::";
    column += type;
    return {std::move(column), ShapeNode::Scalar{p.alias, position}};
}

}  // namespace zorva::sql
