// The postgis rows at registry positions 643 to 798, in registry order. The namespace is
// split over several files only so that they compile in parallel; the comments name the
// theme of each run of rows.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

// Adds 156 rows in a straight line with no branches, so the order of the statements is the order
// of the rows: the three voronoipolygons rows take positions 643 to 645 and the two linefromtext
// rows 797 and 798. Inserting, removing or moving a row shifts the position of those after it. A
// row holds a name, its positional parameters, a result type and the SQL that carries out the
// call. That SQL is either a bare function name or a template whose $n stands for the nth
// parameter. Overloads of a name share one of these two forms throughout.
void add_postgis_rows3(std::vector<FnDescriptor>& out) {
    // Carries the output vector and the postgis name for the whole run, which is why the rows
    // repeat neither. Nothing here clears or reads the vector.
    Namespace ns(out, "postgis");
    // Processing.
    ns.add("voronoipolygons", {pos("g1", "postgis::geometry")}, "optional<postgis::geometry>",
        function("st_voronoipolygons"));
    // Optional SQL arguments are written as separate rows of growing length, not as defaults. The
    // shorter row leaves the argument out of the SQL call altogether, so PostGIS applies its own
    // default and no copy of that value has to be kept here.
    ns.add("voronoipolygons", {pos("g1", "postgis::geometry"), pos("tolerance", "float64")},
        "optional<postgis::geometry>", function("st_voronoipolygons"));
    // Parameters are positional, so a caller who wants extend_to must also supply tolerance; there
    // is no row that takes extend_to alone.
    ns.add("voronoipolygons", {pos("g1", "postgis::geometry"), pos("tolerance", "float64"),
        pos("extend_to", "postgis::geometry")}, "optional<postgis::geometry>", function("st_voronoipolygons"));
    // Follows the same three steps as voronoipolygons. Keep both sets in step when a parameter
    // changes, since they differ only in name and SQL function.
    ns.add("voronoilines", {pos("g1", "postgis::geometry")}, "optional<postgis::geometry>",
        function("st_voronoilines"));
    ns.add("voronoilines", {pos("g1", "postgis::geometry"), pos("tolerance", "float64")}, "optional<postgis::geometry>",
        function("st_voronoilines"));
    ns.add("voronoilines", {pos("g1", "postgis::geometry"), pos("tolerance", "float64"),
        pos("extend_to", "postgis::geometry")}, "optional<postgis::geometry>", function("st_voronoilines"));
    // Bounding boxes.
    ns.add("combinebbox", {pos("a0", "postgis::box3d"), pos("a1", "postgis::geometry")}, "optional<postgis::box3d>",
        function("st_combinebbox"));
    // The result has the box type of the first argument: box3d in gives box3d out, whatever the
    // second argument is. This lets a result be used as the first argument of a further call once
    // its optional has been dealt with.
    ns.add("combinebbox", {pos("a0", "postgis::box3d"), pos("a1", "postgis::box3d")}, "optional<postgis::box3d>",
        function("st_combinebbox"));
    // The box2d form accepts only a geometry as its second argument; combining two boxes is
    // offered for box3d alone.
    ns.add("combinebbox", {pos("a0", "postgis::box2d"), pos("a1", "postgis::geometry")}, "optional<postgis::box2d>",
        function("st_combinebbox"));
    // Constructors.
    ns.add("collect", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")},
        "optional<postgis::geometry>", sql_template("st_collect($1, $2)"));
    // The cast fixes the argument as a PostGIS array, so PostgreSQL picks the array form of
    // st_collect and not the aggregate over single geometries. The type name is unqualified and is
    // therefore found through the search path. Unlike the two-geometry row, this one declares a
    // plain, non-optional result.
    ns.add("collect", {pos("a0", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_collect($1::geometry[])"));
    // Processing.
    ns.add("coverageunion", {pos("a0", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_coverageunion($1::geometry[])"));
    // Relationship tests.
    ns.add("relate", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "str",
        sql_template("st_relate($1, $2)"));
    // An int64 arrives in PostgreSQL as a bigint, which is not implicitly narrowed to an int4
    // function parameter, so without the cast no matching st_relate would be found. The same holds
    // for the other int64 parameters below, each of which carries ::int4. The cast checks its
    // range: 2147483647 passes, while 3000000000 raises an error and does not wrap.
    ns.add("relate", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "int64")}, "str",
        sql_template("st_relate($1, $2, $3::int4)"));
    // A string as third argument changes the question and with it the result type. The row above
    // takes a boundary rule number and returns the relation matrix as text, whereas this one takes
    // a matrix pattern and returns whether the pair matches it. The string needs no cast.
    ns.add("relate", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "str")}, "bool",
        sql_template("st_relate($1, $2, $3)"));
    ns.add("disjoint", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_disjoint"));
    // The SQL function returns an int4 that is declared here as int64. Widening loses nothing, so
    // casts appear on arguments only and a bare function name is enough.
    ns.add("linecrossingdirection", {pos("line1", "postgis::geometry"), pos("line2", "postgis::geometry")}, "int64",
        function("st_linecrossingdirection"));
    // The distance is in the units of the geometries' spatial reference, so with longitude and
    // latitude coordinates a value of 1.0 means one degree.
    ns.add("dwithin", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "float64")},
        "bool", function("st_dwithin"));
    // For geography the same position holds metres: 1.0 is one metre here but one coordinate unit
    // in the geometry row. Changing an argument's type therefore changes the meaning of the
    // number.
    ns.add("dwithin", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography"),
        pos("tolerance", "float64")}, "bool", function("st_dwithin"));
    // The choice between spheroid and sphere exists only for geography, since planar geometry has
    // no such distinction.
    ns.add("dwithin", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography"),
        pos("tolerance", "float64"), pos("use_spheroid", "bool")}, "bool", function("st_dwithin"));
    // PostGIS reads the strings in this overload as geometry, not geography, so the distance is in
    // coordinate units. The result is optional<bool>, unlike the typed rows, and callers must
    // handle an absent answer.
    ns.add("dwithin", {pos("a0", "str"), pos("a1", "str"), pos("a2", "float64")}, "optional<bool>",
        function("st_dwithin"));
    ns.add("touches", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_touches"));
    ns.add("intersects", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_intersects"));
    ns.add("intersects", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography")}, "bool",
        function("st_intersects"));
    // The string pairs of intersects, covers, coveredby and dwithin all declare optional<bool>,
    // while their geometry and geography rows declare bool. Keep that difference when adding an
    // overload.
    ns.add("intersects", {pos("a0", "str"), pos("a1", "str")}, "optional<bool>", function("st_intersects"));
    ns.add("crosses", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_crosses"));
    ns.add("contains", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_contains"));
    ns.add("containsproperly", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_containsproperly"));
    // The converse of contains: within(a, b) asks the same as contains(b, a). The arguments are
    // passed in the order given, so swapping them in either row would reverse its meaning.
    ns.add("within", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_within"));
    // Differs from contains at the boundary: a point lying on a polygon's edge is covered by the
    // polygon but not contained in it.
    ns.add("covers", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_covers"));
    ns.add("covers", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography")}, "bool",
        function("st_covers"));
    ns.add("covers", {pos("a0", "str"), pos("a1", "str")}, "optional<bool>", function("st_covers"));
    ns.add("coveredby", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_coveredby"));
    ns.add("coveredby", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography")}, "bool",
        function("st_coveredby"));
    ns.add("coveredby", {pos("a0", "str"), pos("a1", "str")}, "optional<bool>", function("st_coveredby"));
    ns.add("overlaps", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_overlaps"));
    ns.add("dfullywithin", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "float64")},
        "bool", function("st_dfullywithin"));
    // The registry name puts 3d at the end, while PostGIS puts it after the prefix, as in
    // dwithin3d and st_3ddwithin. The SQL name is therefore spelled out in full and cannot be
    // formed by adding st_ to the registry name.
    ns.add("dwithin3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "float64")},
        "bool", function("st_3ddwithin"));
    ns.add("dfullywithin3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("a2", "float64")}, "bool", function("st_3ddfullywithin"));
    ns.add("intersects3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_3dintersects"));
    ns.add("orderingequals", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_orderingequals"));
    // Compares the shape and ignores point order, while orderingequals above also requires the
    // same order. The lines (0 0, 1 1) and (1 1, 0 0) pass this test and fail that one.
    ns.add("equals", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "bool",
        function("st_equals"));
    // Measurement.
    ns.add("minimumclearance", {pos("a0", "postgis::geometry")}, "float64", function("st_minimumclearance"));
    ns.add("minimumclearanceline", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        function("st_minimumclearanceline"));
    // Processing.
    ns.add("centroid", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_centroid"));
    ns.add("centroid", {pos("a0", "postgis::geography")}, "postgis::geography", function("st_centroid"));
    // As with dwithin, the spheroid switch has a geography row only, and the result stays a
    // geography.
    ns.add("centroid", {pos("a0", "postgis::geography"), pos("use_spheroid", "bool")}, "postgis::geography",
        function("st_centroid"));
    // Text is treated as geometry, so the result is a geometry even when the string holds
    // longitude and latitude.
    ns.add("centroid", {pos("a0", "str")}, "postgis::geometry", function("st_centroid"));
    ns.add("geometricmedian", {pos("g", "postgis::geometry")}, "optional<postgis::geometry>",
        sql_template("st_geometricmedian($1)"));
    // The tolerance is a float64 and matches the SQL float8 directly, so it goes through without a
    // cast.
    ns.add("geometricmedian", {pos("g", "postgis::geometry"), pos("tolerance", "float64")},
        "optional<postgis::geometry>", sql_template("st_geometricmedian($1, $2)"));
    // Only the iteration limit is narrowed. The casts follow the parameter types, not the
    // position, so each new int64 parameter needs its own.
    ns.add("geometricmedian", {pos("g", "postgis::geometry"), pos("tolerance", "float64"), pos("max_iter", "int64")},
        "optional<postgis::geometry>", sql_template("st_geometricmedian($1, $2, $3::int4)"));
    // The flag comes fourth, so setting it means giving the tolerance and the iteration limit as
    // well. A bool needs no cast.
    ns.add("geometricmedian", {pos("g", "postgis::geometry"), pos("tolerance", "float64"), pos("max_iter", "int64"),
        pos("fail_if_not_converged", "bool")},
        "optional<postgis::geometry>", sql_template("st_geometricmedian($1, $2, $3::int4, $4)"));
    // Accessors.
    ns.add("isring", {pos("a0", "postgis::geometry")}, "bool", function("st_isring"));
    // Processing.
    ns.add("pointonsurface", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_pointonsurface"));
    // Accessors.
    ns.add("issimple", {pos("a0", "postgis::geometry")}, "bool", function("st_issimple"));
    ns.add("iscollection", {pos("a0", "postgis::geometry")}, "bool", function("st_iscollection"));
    // Other input formats.
    ns.add("geomfromgml", {pos("a0", "str"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_geomfromgml($1, $2::int4)"));
    // Here the shorter overload follows the longer one. Rows keep registry order, not order of
    // length, so do not sort them.
    ns.add("geomfromgml", {pos("a0", "str")}, "postgis::geometry", sql_template("st_geomfromgml($1)"));
    ns.add("geomfromkml", {pos("a0", "str")}, "postgis::geometry", function("st_geomfromkml"));
    ns.add("geomfrommarc21", {pos("marc21xml", "str")}, "postgis::geometry", function("st_geomfrommarc21"));
    // Other output formats.
    ns.add("asmarc21", {pos("geom", "postgis::geometry")}, "str", function("st_asmarc21"));
    ns.add("asmarc21", {pos("geom", "postgis::geometry"), pos("format", "str")}, "str", function("st_asmarc21"));
    // Other input formats.
    ns.add("geomfromgeojson", {pos("a0", "str")}, "postgis::geometry", function("st_geomfromgeojson"));
    // Uses the same SQL name as the string row; PostgreSQL chooses the overload from the
    // argument's type, which is why the json parameter must keep its own type here.
    ns.add("geomfromgeojson", {pos("a0", "json")}, "postgis::geometry", function("st_geomfromgeojson"));
    // System functions.
    ns.add("postgis_libjson_version", {}, "str", function("postgis_libjson_version"));
    // Other input formats.
    ns.add("linefromencodedpolyline", {pos("txtin", "str")}, "postgis::geometry",
        sql_template("st_linefromencodedpolyline($1)"));
    // The precision is the power of ten by which coordinates were scaled and must match the one
    // used for encoding. A value of 38.5 encoded with precision 5 is stored as 3850000, and
    // decoding that with precision 6 gives 3.85.
    ns.add("linefromencodedpolyline", {pos("txtin", "str"), pos("nprecision", "int64")}, "postgis::geometry",
        sql_template("st_linefromencodedpolyline($1, $2::int4)"));
    // Other output formats.
    ns.add("asencodedpolyline", {pos("geom", "postgis::geometry")}, "str", sql_template("st_asencodedpolyline($1)"));
    // Pass the same precision to linefromencodedpolyline when reading the text back, or the
    // coordinates come out wrong by a power of ten.
    ns.add("asencodedpolyline", {pos("geom", "postgis::geometry"), pos("nprecision", "int64")}, "str",
        sql_template("st_asencodedpolyline($1, $2::int4)"));
    ns.add("assvg", {pos("geom", "postgis::geometry")}, "str", sql_template("st_assvg($1)"));
    // PostGIS takes rel as an integer, not a boolean: 0 asks for absolute path commands and 1 for
    // relative ones. That is why it is declared int64 and cast.
    ns.add("assvg", {pos("geom", "postgis::geometry"), pos("rel", "int64")}, "str",
        sql_template("st_assvg($1, $2::int4)"));
    // The digit limit comes after rel, unlike in askml and asgeojson, where it directly follows
    // the shape.
    ns.add("assvg", {pos("geom", "postgis::geometry"), pos("rel", "int64"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_assvg($1, $2::int4, $3::int4)"));
    ns.add("assvg", {pos("geog", "postgis::geography")}, "str", sql_template("st_assvg($1)"));
    ns.add("assvg", {pos("geog", "postgis::geography"), pos("rel", "int64")}, "str",
        sql_template("st_assvg($1, $2::int4)"));
    ns.add("assvg", {pos("geog", "postgis::geography"), pos("rel", "int64"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_assvg($1, $2::int4, $3::int4)"));
    ns.add("assvg", {pos("a0", "str")}, "str", sql_template("st_assvg($1)"));
    ns.add("asgml", {pos("geom", "postgis::geometry")}, "optional<str>", sql_template("st_asgml($1)"));
    // The geometry rows of asgml return optional<str>, while the geography and string rows return
    // str. Check the shape type before copying a result type from one group to another.
    ns.add("asgml", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64")}, "optional<str>",
        sql_template("st_asgml($1, $2::int4)"));
    ns.add("asgml", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"), pos("options", "int64")},
        "optional<str>", sql_template("st_asgml($1, $2::int4, $3::int4)"));
    // A leading version moves the shape to $2, so the casts move too: maxdecimaldigits is $2 in
    // the rows without a version and $3 in those with one. The two-argument rows asgml(geometry,
    // int64) and asgml(int64, geometry) are told apart only by the order of their types.
    ns.add("asgml", {pos("version", "int64"), pos("geom", "postgis::geometry")}, "optional<str>",
        sql_template("st_asgml($1::int4, $2)"));
    ns.add("asgml", {pos("version", "int64"), pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64")},
        "optional<str>", sql_template("st_asgml($1::int4, $2, $3::int4)"));
    ns.add("asgml", {pos("version", "int64"), pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64")}, "optional<str>", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4)"));
    // The namespace prefix is text and stays uncast, as does the id in the next row; the numbers
    // before them are all narrowed.
    ns.add("asgml", {pos("version", "int64"), pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64"), pos("nprefix", "str")},
        "optional<str>", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4, $5)"));
    ns.add("asgml", {pos("version", "int64"), pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64"), pos("nprefix", "str"), pos("id", "str")},
        "optional<str>", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4, $5, $6)"));
    // Repeats the five versioned geometry rows for geography with the same placeholders and casts.
    // Only the shape type and the non-optional result differ.
    ns.add("asgml", {pos("version", "int64"), pos("geog", "postgis::geography")}, "str",
        sql_template("st_asgml($1::int4, $2)"));
    ns.add("asgml", {pos("version", "int64"), pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64")},
        "str", sql_template("st_asgml($1::int4, $2, $3::int4)"));
    ns.add("asgml", {pos("version", "int64"), pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64")}, "str", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4)"));
    ns.add("asgml", {pos("version", "int64"), pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64"), pos("nprefix", "str")},
        "str", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4, $5)"));
    ns.add("asgml", {pos("version", "int64"), pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"),
        pos("options", "int64"), pos("nprefix", "str"), pos("id", "str")},
        "str", sql_template("st_asgml($1::int4, $2, $3::int4, $4::int4, $5, $6)"));
    ns.add("asgml", {pos("geog", "postgis::geography")}, "str", sql_template("st_asgml($1)"));
    ns.add("asgml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_asgml($1, $2::int4)"));
    ns.add("asgml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"), pos("options", "int64")},
        "str", sql_template("st_asgml($1, $2::int4, $3::int4)"));
    // Geography accepts a prefix and an id without a version. The geometry rows without a version
    // stop at options, so a geometry needs the versioned form to reach these two.
    ns.add("asgml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"), pos("options", "int64"),
        pos("nprefix", "str")}, "str", sql_template("st_asgml($1, $2::int4, $3::int4, $4)"));
    ns.add("asgml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"), pos("options", "int64"),
        pos("nprefix", "str"), pos("id", "str")}, "str", sql_template("st_asgml($1, $2::int4, $3::int4, $4, $5)"));
    ns.add("asgml", {pos("a0", "str")}, "str", sql_template("st_asgml($1)"));
    ns.add("askml", {pos("geom", "postgis::geometry")}, "str", sql_template("st_askml($1)"));
    ns.add("askml", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_askml($1, $2::int4)"));
    // The third argument is a text prefix here, whereas asgeojson takes a numeric options value in
    // that position, so the cast differs between the two.
    ns.add("askml", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"), pos("nprefix", "str")}, "str",
        sql_template("st_askml($1, $2::int4, $3)"));
    ns.add("askml", {pos("geog", "postgis::geography")}, "str", sql_template("st_askml($1)"));
    ns.add("askml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_askml($1, $2::int4)"));
    ns.add("askml", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"), pos("nprefix", "str")}, "str",
        sql_template("st_askml($1, $2::int4, $3)"));
    ns.add("askml", {pos("a0", "str")}, "str", sql_template("st_askml($1)"));
    ns.add("asgeojson", {pos("geom", "postgis::geometry")}, "str", sql_template("st_asgeojson($1)"));
    ns.add("asgeojson", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_asgeojson($1, $2::int4)"));
    // Both trailing numbers are narrowed, but they have separate meanings: the first limits the
    // decimal digits and the second is a set of option flags.
    ns.add("asgeojson", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"), pos("options", "int64")},
        "str", sql_template("st_asgeojson($1, $2::int4, $3::int4)"));
    ns.add("asgeojson", {pos("geog", "postgis::geography")}, "str", sql_template("st_asgeojson($1)"));
    ns.add("asgeojson", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64")}, "str",
        sql_template("st_asgeojson($1, $2::int4)"));
    ns.add("asgeojson", {pos("geog", "postgis::geography"), pos("maxdecimaldigits", "int64"), pos("options", "int64")},
        "str", sql_template("st_asgeojson($1, $2::int4, $3::int4)"));
    ns.add("asgeojson", {pos("a0", "str")}, "str", sql_template("st_asgeojson($1)"));
    ns.add("asmvtgeom", {pos("geom", "postgis::geometry"), pos("bounds", "postgis::box2d")},
        "optional<postgis::geometry>", sql_template("st_asmvtgeom($1, $2)"));
    // The result is optional because PostGIS returns null when nothing of the geometry is left
    // inside the tile. Callers should expect to drop such features.
    ns.add("asmvtgeom", {pos("geom", "postgis::geometry"), pos("bounds", "postgis::box2d"), pos("extent", "int64")},
        "optional<postgis::geometry>", sql_template("st_asmvtgeom($1, $2, $3::int4)"));
    ns.add("asmvtgeom", {pos("geom", "postgis::geometry"), pos("bounds", "postgis::box2d"), pos("extent", "int64"),
        pos("buffer", "int64")},
        "optional<postgis::geometry>", sql_template("st_asmvtgeom($1, $2, $3::int4, $4::int4)"));
    // The clip flag is last, so it can only be given together with an explicit extent and buffer.
    ns.add("asmvtgeom", {pos("geom", "postgis::geometry"), pos("bounds", "postgis::box2d"), pos("extent", "int64"),
        pos("buffer", "int64"), pos("clip_geom", "bool")},
        "optional<postgis::geometry>", sql_template("st_asmvtgeom($1, $2, $3::int4, $4::int4, $5)"));
    // System functions.
    ns.add("postgis_libprotobuf_version", {}, "str", function("postgis_libprotobuf_version"));
    // Other output formats.
    ns.add("geohash", {pos("geom", "postgis::geometry")}, "str", sql_template("st_geohash($1)"));
    ns.add("geohash", {pos("geom", "postgis::geometry"), pos("maxchars", "int64")}, "str",
        sql_template("st_geohash($1, $2::int4)"));
    ns.add("geohash", {pos("geog", "postgis::geography")}, "str", sql_template("st_geohash($1)"));
    ns.add("geohash", {pos("geog", "postgis::geography"), pos("maxchars", "int64")}, "str",
        sql_template("st_geohash($1, $2::int4)"));
    // Other input formats.
    ns.add("box2dfromgeohash", {pos("a0", "str")}, "optional<postgis::box2d>", sql_template("st_box2dfromgeohash($1)"));
    // The second argument limits how many characters of the hash are used. Fewer characters
    // describe a larger cell and so a larger box.
    ns.add("box2dfromgeohash", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::box2d>",
        sql_template("st_box2dfromgeohash($1, $2::int4)"));
    // Gives the centre point of the hash cell, while geomfromgeohash below gives the cell itself
    // as a polygon. The parameters and result type are identical, so only the name tells them
    // apart.
    ns.add("pointfromgeohash", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_pointfromgeohash($1)"));
    ns.add("pointfromgeohash", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_pointfromgeohash($1, $2::int4)"));
    ns.add("geomfromgeohash", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_geomfromgeohash($1)"));
    ns.add("geomfromgeohash", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_geomfromgeohash($1, $2::int4)"));
    // Accessors.
    ns.add("numpoints", {pos("a0", "postgis::geometry")}, "int64", function("st_numpoints"));
    ns.add("numgeometries", {pos("a0", "postgis::geometry")}, "int64", function("st_numgeometries"));
    // The index goes to PostGIS with its value unchanged and counts from 1, so geometryn(g, 1) is
    // the first member. Callers with zero-based indexes must add one. The same applies to
    // interiorringn, pointn and patchn.
    ns.add("geometryn", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_geometryn($1, $2::int4)"));
    ns.add("dimension", {pos("a0", "postgis::geometry")}, "int64", function("st_dimension"));
    ns.add("exteriorring", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_exteriorring"));
    ns.add("numinteriorrings", {pos("a0", "postgis::geometry")}, "int64", function("st_numinteriorrings"));
    // PostGIS has both the singular and the plural spelling for the same count, and each registry
    // name calls its own namesake.
    ns.add("numinteriorring", {pos("a0", "postgis::geometry")}, "int64", function("st_numinteriorring"));
    ns.add("interiorringn", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_interiorringn($1, $2::int4)"));
    // Calls geometrytype without the st_ prefix on purpose of result: it yields names such as
    // POLYGON, where st_geometrytype would yield ST_Polygon. Adding the prefix for uniformity
    // would break comparisons against the returned text.
    ns.add("geometrytype", {pos("a0", "postgis::geometry")}, "str", function("geometrytype"));
    ns.add("geometrytype", {pos("a0", "postgis::geography")}, "str", function("geometrytype"));
    ns.add("pointn", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_pointn($1, $2::int4)"));
    ns.add("numpatches", {pos("a0", "postgis::geometry")}, "int64", function("st_numpatches"));
    ns.add("patchn", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_patchn($1, $2::int4)"));
    ns.add("startpoint", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_startpoint"));
    ns.add("endpoint", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_endpoint"));
    ns.add("isclosed", {pos("a0", "postgis::geometry")}, "bool", function("st_isclosed"));
    ns.add("isempty", {pos("a0", "postgis::geometry")}, "bool", function("st_isempty"));
    // Well-known text and binary output.
    ns.add("asbinary", {pos("a0", "postgis::geometry"), pos("a1", "str")}, "bytes", function("st_asbinary"));
    // Without the second argument PostGIS chooses the byte order; the row before this one lets the
    // caller name it as NDR for little-endian or XDR for big-endian.
    ns.add("asbinary", {pos("a0", "postgis::geometry")}, "bytes", function("st_asbinary"));
    ns.add("asbinary", {pos("a0", "postgis::geography")}, "bytes", function("st_asbinary"));
    // The only asbinary row with an optional result, so the geography form with a byte order has
    // to be unwrapped while the other three do not.
    ns.add("asbinary", {pos("a0", "postgis::geography"), pos("a1", "str")}, "optional<bytes>", function("st_asbinary"));
    ns.add("astext", {pos("a0", "postgis::geometry")}, "str", sql_template("st_astext($1)"));
    // The number limits the decimal digits in the text, so a small value shortens the output but
    // loses precision if the text is parsed again.
    ns.add("astext", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "str",
        sql_template("st_astext($1, $2::int4)"));
    ns.add("astext", {pos("a0", "postgis::geography")}, "str", sql_template("st_astext($1)"));
    ns.add("astext", {pos("a0", "postgis::geography"), pos("a1", "int64")}, "str",
        sql_template("st_astext($1, $2::int4)"));
    ns.add("astext", {pos("a0", "str")}, "str", sql_template("st_astext($1)"));
    // Well-known text and binary input.
    ns.add("geomfromtext", {pos("a0", "str")}, "postgis::geometry", sql_template("st_geomfromtext($1)"));
    // The second argument is the spatial reference id attached to the result. It labels the
    // coordinates and does not transform them.
    ns.add("geomfromtext", {pos("a0", "str"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_geomfromtext($1, $2::int4)"));
    // Optional, unlike geomfromtext, because PostGIS returns null when the text is valid but
    // describes another shape: LINESTRING(0 0, 1 1) gives no value here. linefromtext treats a
    // POINT in the same way.
    ns.add("pointfromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_pointfromtext($1)"));
    ns.add("pointfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_pointfromtext($1, $2::int4)"));
    ns.add("linefromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_linefromtext($1)"));
    // Last row of this run, at position 798. A row added after it would take the next position, so
    // the rows that follow in registry order would move up by one.
    ns.add("linefromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_linefromtext($1, $2::int4)"));
}

}  // namespace zorva::stdlib::catalogue
