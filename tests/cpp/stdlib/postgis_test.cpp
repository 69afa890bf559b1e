// The postgis namespace of the registry: its rows checked against the naming and
// template rules they were written from, plus the lookups and texts that callers rely on.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/stdlib/registry.hpp"

namespace {

using namespace zorva::stdlib;
using ImplKind = FnImpl::Kind;
using TypeKind = ZorvaType::Kind;

// Joins the parameter types with ", " as vexl_name() writes them. The separator goes in front of
// every type but the first, so a row without parameters gives an empty string and its signature
// reads "postgis_version()".
std::string types_of(const FnDescriptor& d) {
    std::string out;
    for (std::size_t i = 0; i < d.params.size(); ++i) out += (i > 0 ? ", " : "") + d.params[i].type.vexl_name();
    return out;
}

// This text identifies a row throughout the tests: as key of the exceptions table, in the expected
// lookup lists and in failure messages. It leaves out the return type and the parameter names, so
// a change to either does not show in it.
std::string postgis_signature(const FnDescriptor& d) { return std::string(d.name) + "(" + types_of(d) + ")"; }

// Collects the rows in table order. The pointers refer to the registry's own rows rather than to
// copies, so they are good only while that table lives.
std::vector<const FnDescriptor*> postgis_rows() {
    std::vector<const FnDescriptor*> out;
    for (const auto& d : registry()) {
        if (d.namespace_ == "postgis") out.push_back(&d);
    }
    return out;
}

// The kind is tested first so that element() is asked only of an array. Just one level is
// examined: an array of arrays of int64 is not an array of int64 here.
bool is_array_of(const ZorvaType& t, TypeKind element) {
    return t.kind() == TypeKind::Array && t.element().kind() == element;
}

// The cast that follows a parameter's place in a template: int64 values go to int4
// parameters, identifier arrays to int8[], geometry arrays and json to their PostGIS types.
std::string_view place_cast(const ZorvaType& t) {
    if (t.kind() == TypeKind::Int64) return "::int4";
    if (is_array_of(t, TypeKind::Int64)) return "::int8[]";
    if (is_array_of(t, TypeKind::Geometry)) return "::geometry[]";
    if (t.kind() == TypeKind::Json) return "::json";
    // All other types are passed without a cast, including a single geometry, a str, a float64 and
    // an array of any other element.
    return "";
}

// "st_<name>($1, $2::int4, ...)".
std::string derived_template(const FnDescriptor& d) {
    // For buffer(postgis::geometry, float64, int64) this builds "st_buffer($1, $2, $3::int4)". The
    // cast depends only on the type at each place, never on the function's name.
    std::string out = "st_" + std::string(d.name) + "(";
    for (std::size_t i = 0; i < d.params.size(); ++i) {
        if (i > 0) out += ", ";
        // Placeholders count from 1 while params is indexed from 0, hence i + 1.
        out += "$" + std::to_string(i + 1) + std::string(place_cast(d.params[i].type));
    }
    return out + ")";
}

// The PostgreSQL function a function row calls, from its name alone.
std::string derived_function(std::string_view name) {
    // The order of the steps matters. The suffix goes first, so that extent3d_agg becomes extent3d
    // and can still meet the "3d" rule below. The "to_" rule has to come before that one as well:
    // to_box3d must give box3d, and would otherwise turn into st_3dto_box.
    constexpr std::string_view agg = "_agg";
    if (name.ends_with(agg)) name.remove_suffix(agg.size());
    // The extension's own support functions keep their full names.
    if (name.starts_with("postgis_") || name.starts_with("geometry_") || name.starts_with("geography_") ||
        name == "geometrytype") {
        // Returned before any prefix is added or "3d" is moved, so postgis_version stays
        // postgis_version.
        return std::string(name);
    }
    // Conversions to a box call the box type's conversion function.
    if (name.starts_with("to_")) return std::string(name.substr(3));
    // A trailing "3d" is a leading "3d" in PostgreSQL (distance3d calls st_3ddistance);
    // st_force3d is the one function whose own name ends so.
    if (name.ends_with("3d") && name != "force3d") {
        // Drops the last two characters and puts "3d" in front: length3d gives st_3dlength, and
        // makebox3d gives st_3dmakebox.
        return "st_3d" + std::string(name.substr(0, name.size() - 2));
    }
    // A trailing "2d" is not moved, so length2d gives st_length2d.
    return "st_" + std::string(name);
}

// Pins the size and place of the namespace in the whole table. Adding or removing a row, here or
// in a namespace listed earlier, shifts these numbers, and they have to be updated together.
TEST(Postgis, OneRunAtTheEndOfTheRegistry) {
    const auto table = registry();
    // An ASSERT rather than an EXPECT, because the fixed indices 331 and 952 are read at the end
    // of the test and need a table of at least 953 rows.
    ASSERT_EQ(table.size(), 953u);
    // first starts at the table size, past every valid index, so the first matching row always
    // lowers it.
    std::size_t first = table.size(), last = 0, count = 0;
    std::set<std::string_view> names;
    std::map<ImplKind, int> kinds;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].namespace_ != "postgis") continue;
        first = std::min(first, i);
        last = i;
        ++count;
        names.insert(table[i].name);
        // A kind seen for the first time starts at 0 in the map, so the increment makes it 1.
        ++kinds[table[i].implementation.kind];
    }
    EXPECT_EQ(first, 331u);
    EXPECT_EQ(last, 952u);
    // Together with the two bounds this proves that the rows are contiguous: 952 - 331 + 1 = 622,
    // which leaves no room for a row of another namespace in between.
    EXPECT_EQ(count, 622u);
    // Overloads share a name, so the 622 rows come down to 350 distinct names.
    EXPECT_EQ(names.size(), 350u);
    // The whole map is compared, so a row of any other kind would add a key and fail. The three
    // counts add up to the total: 349 + 237 + 36 = 622.
    EXPECT_EQ(kinds,
              (std::map<ImplKind, int>{{ImplKind::Function, 349}, {ImplKind::Template, 237}, {ImplKind::Operator, 36}}));
    EXPECT_EQ(postgis_signature(table[331]), "letters(str)");
    EXPECT_EQ(postgis_signature(table[952]), "op_same_3d(postgis::geometry, postgis::geometry)");
}

// Exceptions are listed by full signature, so a new overload of a listed name is held to the
// general rule until it gets an entry of its own.
TEST(Postgis, EveryTemplateFollowsTheRuleOrIsAListedException) {
    // The templates that do not call st_<name>: the conversions and the support functions
    // that keep their PostgreSQL names.
    const std::map<std::string, std::string> exceptions{
        {"to_geometry(postgis::box2d)", "geometry($1)"},
        {"to_geometry(postgis::box3d)", "geometry($1)"},
        {"to_geometry(str)", "geometry($1)"},
        {"to_geometry(bytes)", "geometry($1)"},
        {"to_geometry(postgis::geography)", "geometry($1)"},
        {"to_geography(bytes)", "geography($1)"},
        {"to_geography(postgis::geometry)", "geography($1)"},
        {"get_proj4_from_srid(int64)", "get_proj4_from_srid($1::int4)"},
        {"postgis_transform_geometry(postgis::geometry, str, str, int64)",
         "postgis_transform_geometry($1, $2, $3, $4::int4)"},
        {"postgis_transform_pipeline_geometry(postgis::geometry, str, bool, int64)",
         "postgis_transform_pipeline_geometry($1, $2, $3, $4::int4)"},
        {"postgis_typmod_dims(int64)", "postgis_typmod_dims($1::int4)"},
        {"postgis_typmod_srid(int64)", "postgis_typmod_srid($1::int4)"},
        {"postgis_typmod_type(int64)", "postgis_typmod_type($1::int4)"},
    };
    std::size_t templates = 0, by_rule = 0;
    std::set<std::string> exceptions_seen;
    for (const auto* d : postgis_rows()) {
        if (d->implementation.kind != ImplKind::Template) continue;
        ++templates;
        const auto sig = postgis_signature(*d);
        if (const auto it = exceptions.find(sig); it != exceptions.end()) {
            exceptions_seen.insert(sig);
            // An exception is still checked, against its exact text. The rule would give
            // "st_to_geometry($1)" for to_geometry(str), where the row must say "geometry($1)".
            EXPECT_EQ(d->implementation.text, it->second) << sig;
        } else {
            ++by_rule;
            EXPECT_EQ(d->implementation.text, derived_template(*d)) << sig;
        }
    }
    // Each entry must have matched a row. An entry left behind after its row was renamed or
    // removed makes the seen set smaller than the table and fails here.
    EXPECT_EQ(exceptions_seen.size(), exceptions.size());
    EXPECT_EQ(templates, 237u);
    // The 13 exceptions and these 224 rows make up the 237 templates.
    EXPECT_EQ(by_rule, 224u);
}

// The text of a function row is a bare name, without parentheses or placeholders, so it is
// compared with derived_function directly.
TEST(Postgis, EveryFunctionRowCallsTheFunctionItsNameGives) {
    std::size_t functions = 0;
    for (const auto* d : postgis_rows()) {
        if (d->implementation.kind != ImplKind::Function) continue;
        ++functions;
        EXPECT_EQ(d->implementation.text, derived_function(d->name)) << postgis_signature(*d);
    }
    // Without the count, the loop would also pass if it had found no function rows at all.
    EXPECT_EQ(functions, 349u);
    // These three expectations are literals and do not go through derived_function, so a mistake
    // made alike in the rule and in the rows would still show up here.
    EXPECT_EQ(lookup("postgis", "force3d").front()->implementation.text, "st_force3d");
    EXPECT_EQ(lookup("postgis", "length2d").front()->implementation.text, "st_length2d");
    EXPECT_EQ(lookup("postgis", "extent3d_agg").front()->implementation.text, "st_3dextent");
}

// One name is carried out one way throughout. A non-operator name is a template exactly
// when some overload takes an int64 or an array of int64 or geometries (those need casts),
// apart from letters (its json font is cast) and the two conversions.
TEST(Postgis, TemplatesExactlyWhereAnArgumentNeedsACast) {
    // Facts are gathered over all overloads first and judged by name afterwards, since one
    // overload decides for the rest. buffer(postgis::geometry, float64) needs no cast itself, yet
    // it is a template because buffer(postgis::geometry, float64, int64) does.
    std::map<std::string_view, std::set<ImplKind>> kinds;
    std::map<std::string_view, bool> needs_cast;
    for (const auto* d : postgis_rows()) {
        kinds[d->name].insert(d->implementation.kind);
        // The lookup creates the entry as false on first sight, also for a name without
        // parameters. From then on it can only turn true, whatever order the overloads come in.
        auto& cast = needs_cast[d->name];
        for (const auto& p : d->params) {
            cast = cast || p.type.kind() == TypeKind::Int64 || is_array_of(p.type, TypeKind::Int64) ||
                   is_array_of(p.type, TypeKind::Geometry);
        }
    }
    // Json is not part of the cast test above, so letters has to be named here although its
    // template does contain a cast.
    const std::set<std::string_view> always_templates{"letters", "to_geometry", "to_geography"};
    for (const auto& [name, ks] : kinds) {
        // Stops the test at the first mixed name, because the code below reads a single kind and
        // takes it for the whole name.
        ASSERT_EQ(ks.size(), 1u) << name << " mixes implementation kinds";
        const auto kind = *ks.begin();
        // Operators leave the loop before the cast rule, which applies to functions and templates
        // only.
        if (kind == ImplKind::Operator) {
            EXPECT_TRUE(name.starts_with("op_")) << name;
            continue;
        }
        const bool want_template = needs_cast[name] || always_templates.contains(name);
        // Checked in both directions: a template that no overload needs fails just as a function
        // row that needs a cast does.
        EXPECT_EQ(kind == ImplKind::Template, want_template) << name;
    }
}

// Properties shared by all rows of the namespace. A row that must be volatile, or take a default,
// keyword or variadic parameter, cannot be added without changing this test.
TEST(Postgis, RowsArePlainPositionalImmutableCalls) {
    std::size_t without_params = 0;
    for (const auto* d : postgis_rows()) {
        const auto sig = postgis_signature(*d);
        EXPECT_EQ(d->volatility, Volatility::Immutable) << sig;
        EXPECT_FALSE(d->cast_target) << sig;
        // This holds for the names ending in "_agg" too: union_agg and its like are plain rows as
        // far as is_aggregate() is concerned.
        EXPECT_FALSE(d->is_aggregate()) << sig;
        // Several results come back as an array instead, as with clusterwithin, which returns
        // array<postgis::geometry>.
        EXPECT_NE(d->return_type.kind(), TypeKind::Set) << sig;
        EXPECT_FALSE(d->name.starts_with("st_")) << sig;
        // The bool adds 1 for a row without parameters and 0 otherwise.
        without_params += d->params.empty();
        for (std::size_t i = 0; i < d->params.size(); ++i) {
            const auto& p = d->params[i];
            EXPECT_FALSE(p.default_ || p.keyword || p.variadic) << sig << " " << p.name;
            // A generated name a<k> is the parameter's own position.
            if (p.name.size() > 1 && p.name[0] == 'a' && p.name.find_first_not_of("0123456789", 1) == p.name.npos) {
                // Positions in names count from 0, unlike template placeholders, so a0 belongs to
                // $1. The size test above lets the plain name "a" of an operator's left side
                // through.
                EXPECT_EQ(p.name, "a" + std::to_string(i)) << sig;
            }
        }
        if (d->implementation.kind == ImplKind::Operator) {
            // Must hold before the two names are read, since params[0] and params[1] are indexed
            // without a further check.
            ASSERT_EQ(d->params.size(), 2u) << sig;
            EXPECT_EQ(d->params[0].name, "a");
            EXPECT_EQ(d->params[1].name, "b");
        }
    }
    // The version and build reports.
    EXPECT_EQ(without_params, 18u);
}

// The order of overloads is part of what is tested, because other tests here pick an overload by
// its index. It does not follow the parameter count: polygonfromtext lists its longer form first,
// pointfromtext its shorter one.
TEST(Postgis, LookupOrder) {
    struct Case {
        const char* name;
        // The complete list in lookup order. An empty list means that the name must not be found,
        // which also shows that names are case-sensitive: "Area" finds nothing.
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"to_geometry",
         {"to_geometry(postgis::box2d)", "to_geometry(postgis::box3d)", "to_geometry(str)", "to_geometry(bytes)",
          "to_geometry(postgis::geography)"}},
        {"area", {"area(postgis::geometry)", "area(postgis::geography)", "area(postgis::geography, bool)", "area(str)"}},
        {"distance",
         {"distance(postgis::geometry, postgis::geometry)", "distance(postgis::geography, postgis::geography)",
          "distance(postgis::geography, postgis::geography, bool)", "distance(str, str)"}},
        {"makepoint",
         {"makepoint(float64, float64)", "makepoint(float64, float64, float64)",
          "makepoint(float64, float64, float64, float64)"}},
        {"polygonfromtext", {"polygonfromtext(str, int64)", "polygonfromtext(str)"}},
        {"pointfromtext", {"pointfromtext(str)", "pointfromtext(str, int64)"}},
        {"isvalid", {"isvalid(postgis::geometry, int64)", "isvalid(postgis::geometry)"}},
        {"relate",
         {"relate(postgis::geometry, postgis::geometry)", "relate(postgis::geometry, postgis::geometry, int64)",
          "relate(postgis::geometry, postgis::geometry, str)"}},
        {"op_contains_2d",
         {"op_contains_2d(postgis::box2d, postgis::geometry)", "op_contains_2d(postgis::geometry, postgis::box2d)",
          "op_contains_2d(postgis::box2d, postgis::box2d)"}},
        {"op_overlaps",
         {"op_overlaps(postgis::geometry, postgis::geometry)", "op_overlaps(postgis::geography, postgis::geography)"}},
        {"buffer",
         {"buffer(postgis::geometry, float64)", "buffer(postgis::geometry, float64, str)",
          "buffer(postgis::geometry, float64, int64)", "buffer(postgis::geography, float64)",
          "buffer(postgis::geography, float64, int64)", "buffer(postgis::geography, float64, str)",
          "buffer(str, float64)", "buffer(str, float64, int64)", "buffer(str, float64, str)"}},
        {"lineinterpolatepoints",
         {"lineinterpolatepoints(postgis::geometry, float64)", "lineinterpolatepoints(postgis::geometry, float64, bool)",
          "lineinterpolatepoints(postgis::geography, float64)",
          "lineinterpolatepoints(postgis::geography, float64, bool)",
          "lineinterpolatepoints(postgis::geography, float64, bool, bool)", "lineinterpolatepoints(str, float64)"}},
        {"transform",
         {"transform(postgis::geometry, int64)", "transform(postgis::geometry, str)",
          "transform(postgis::geometry, str, str)", "transform(postgis::geometry, str, int64)"}},
        {"union_agg", {"union_agg(postgis::geometry)", "union_agg(postgis::geometry, float64)"}},
        {"snaptogrid",
         {"snaptogrid(postgis::geometry, float64, float64, float64, float64)",
          "snaptogrid(postgis::geometry, float64, float64)", "snaptogrid(postgis::geometry, float64)",
          "snaptogrid(postgis::geometry, postgis::geometry, float64, float64, float64, float64)"}},
        {"distancespheroid", {"distancespheroid(postgis::geometry, postgis::geometry)"}},
        {"postgis_version", {"postgis_version()"}},
        // The names never carry the st_ prefix, and the support functions keep theirs.
        {"st_area", {}},
        {"st_makepoint", {}},
        {"typmod_dims", {}},
        {"Area", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto* d : lookup("postgis", c.name)) got.push_back(postgis_signature(*d));
        // Comparing whole vectors makes a missing, an extra and a moved overload all fail, and
        // prints both lists.
        EXPECT_EQ(got, c.want) << c.name;
    }
    // A postgis name must not be reachable through another namespace.
    EXPECT_TRUE(lookup("std", "area").empty());

    const auto asgml = lookup("postgis", "asgml");
    // An ASSERT, since front() and back() below need a result that is not empty.
    ASSERT_EQ(asgml.size(), 19u);
    EXPECT_EQ(postgis_signature(*asgml.front()), "asgml(postgis::geometry)");
    EXPECT_EQ(postgis_signature(*asgml.back()), "asgml(str)");
    EXPECT_EQ(lookup("postgis", "expand").size(), 9u);
    EXPECT_EQ(postgis_signature(*lookup("postgis", "expand").back()),
              "expand(postgis::geometry, float64, float64, float64, float64)");
    EXPECT_EQ(lookup("postgis", "astwkb").size(), 12u);
    // The form with 13 parameters comes before the one with 7, so index 0 is the longer one.
    EXPECT_EQ(lookup("postgis", "affine")[0]->params.size(), 13u);
    EXPECT_EQ(lookup("postgis", "affine")[1]->params.size(), 7u);
}

// Spells out texts as literals where the tests above derive them, so these cases also guard the
// derivation rules themselves. Inserting an overload ahead of a listed one moves its index and
// means adjusting the entry.
TEST(Postgis, ImplementationTexts) {
    struct Case {
        const char* name;
        std::size_t overload;  // index in lookup order
        ImplKind kind;
        std::string_view text;
    };
    const Case cases[] = {
        {"setpoint", 0, ImplKind::Template, "st_setpoint($1, $2::int4, $3)"},
        // An int64 version first, or an int64 precision second: the cast follows the place.
        {"asgml", 3, ImplKind::Template, "st_asgml($1::int4, $2)"},
        {"asgml", 1, ImplKind::Template, "st_asgml($1, $2::int4)"},
        {"asgml", 18, ImplKind::Template, "st_asgml($1)"},
        {"op_overlaps", 0, ImplKind::Operator, "&&"},
        {"op_overlaps", 1, ImplKind::Operator, "&&"},
        {"op_distance_knn", 0, ImplKind::Operator, "<->"},
        {"op_same_3d", 0, ImplKind::Operator, "~=="},
        {"makeline", 0, ImplKind::Template, "st_makeline($1::geometry[])"},
        {"makeline", 1, ImplKind::Template, "st_makeline($1, $2)"},
        {"letters", 1, ImplKind::Template, "st_letters($1, $2::json)"},
        {"union", 0, ImplKind::Template, "st_union($1, $2)"},
        {"union", 2, ImplKind::Template, "st_union($1::geometry[])"},
        {"union_agg", 0, ImplKind::Function, "st_union"},
        {"astwkb", 6, ImplKind::Template, "st_astwkb($1::geometry[], $2::int8[])"},
        {"pointzm", 1, ImplKind::Template, "st_pointzm($1, $2, $3, $4, $5::int4)"},
        {"quantizecoordinates", 3, ImplKind::Template,
         "st_quantizecoordinates($1, $2::int4, $3::int4, $4::int4, $5::int4)"},
        {"generatepoints", 1, ImplKind::Template, "st_generatepoints($1, $2::int4, $3::int4)"},
        {"buffer", 1, ImplKind::Template, "st_buffer($1, $2, $3)"},
        {"buffer", 2, ImplKind::Template, "st_buffer($1, $2, $3::int4)"},
        {"geomfromgeojson", 1, ImplKind::Function, "st_geomfromgeojson"},
        {"length3d", 0, ImplKind::Function, "st_3dlength"},
        {"makebox3d", 0, ImplKind::Function, "st_3dmakebox"},
        {"to_box3d", 1, ImplKind::Function, "box3d"},
        {"geometrytype", 1, ImplKind::Function, "geometrytype"},
        {"postgis_version", 0, ImplKind::Function, "postgis_version"},
        {"to_geography", 0, ImplKind::Template, "geography($1)"},
    };
    for (const auto& c : cases) {
        const auto found = lookup("postgis", c.name);
        // Guards the index. An unknown name gives an empty result and fails here even for overload
        // 0.
        ASSERT_LT(c.overload, found.size()) << c.name;
        const auto& impl = found[c.overload]->implementation;
        EXPECT_EQ(impl.kind, c.kind) << c.name << " #" << c.overload;
        EXPECT_EQ(impl.text, c.text) << c.name << " #" << c.overload;
    }
}

// Overloads of one name can differ in whether the result is optional: collect gives
// optional<postgis::geometry> at index 0 and plain postgis::geometry at index 1. Each entry
// therefore names the overload it means.
TEST(Postgis, ResultTypes) {
    struct Case {
        const char* name;
        std::size_t overload;
        std::string_view returns;
    };
    const Case cases[] = {
        {"collect", 0, "optional<postgis::geometry>"},
        {"collect", 1, "postgis::geometry"},
        {"segmentize", 0, "postgis::geometry"},
        {"segmentize", 1, "postgis::geography"},
        {"setsrid", 1, "postgis::geography"},
        {"dwithin", 3, "optional<bool>"},
        {"dwithin", 0, "bool"},
        {"linelocatepoint", 3, "optional<float64>"},
        {"project", 2, "optional<postgis::geography>"},
        {"asbinary", 3, "optional<bytes>"},
        {"asgml", 2, "optional<str>"},
        {"asgml", 8, "str"},
        {"clusterwithin", 0, "array<postgis::geometry>"},
        {"clusterwithin_agg", 0, "optional<array<postgis::geometry>>"},
        {"combinebbox", 2, "optional<postgis::box2d>"},
        {"relate", 2, "bool"},
        {"coorddim", 0, "int16"},
        {"srid", 0, "int64"},
        {"postgis_version", 0, "optional<str>"},
        {"postgis_libjson_version", 0, "str"},
        {"op_distance_centroid", 0, "float64"},
    };
    for (const auto& c : cases) {
        const auto found = lookup("postgis", c.name);
        ASSERT_LT(c.overload, found.size()) << c.name;
        // The printed type name is compared, so the optional and array wrappers count as well:
        // clusterwithin_agg must be an optional array, while clusterwithin is a plain one.
        EXPECT_EQ(found[c.overload]->return_type.vexl_name(), c.returns) << c.name << " #" << c.overload;
    }
}

}  // namespace
