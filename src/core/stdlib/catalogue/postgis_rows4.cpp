// The postgis rows at registry positions 799 to 952, in registry order. The namespace is
// split over several files only so that they compile in parallel; the comments name the
// theme of each run of rows.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

// Appends one descriptor per PostGIS function, overload or operator to the caller's list, going
// through a Namespace bound to "postgis". A row pairs a public name, ordered parameters with type
// names and a result type with the SQL that carries it out: a call by function name, a template
// with numbered placeholders, or an operator symbol. Overloads are separate rows under one name,
// told apart by their parameter lists. No SQL runs here; the code only builds data. Because rows
// are identified by registry position, inserting, removing or swapping one shifts or exchanges
// positions, even between two overloads of the same name.
void add_postgis_rows4(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "postgis");
    // Well-known text and binary input.
    ns.add("polyfromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_polyfromtext($1)"));
    // PostgreSQL does not implicitly narrow bigint to integer when it resolves a function call,
    // and PostGIS declares the SRID as integer, so an int64 argument needs the explicit ::int4
    // cast. With a1 = 4326 the call becomes st_polyfromtext($1, 4326::int4). A value above
    // 2147483647 makes the cast raise an error instead of wrapping. Each int64 parameter in this
    // function is cast this way.
    ns.add("polyfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_polyfromtext($1, $2::int4)"));
    // The result is optional because the type-specific readers return NULL when the text parses
    // but holds another kind of geometry. POINT(1 2) passed here gives no value, whereas text that
    // cannot be parsed at all raises an SQL error.
    ns.add("polygonfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_polygonfromtext($1, $2::int4)"));
    ns.add("polygonfromtext", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_polygonfromtext($1)"));
    ns.add("mlinefromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mlinefromtext($1, $2::int4)"));
    ns.add("mlinefromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_mlinefromtext($1)"));
    // The long and short spellings are separate rows, each bound to the SQL function of its own
    // name, so a change to one spelling does not reach the other.
    ns.add("multilinestringfromtext", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_multilinestringfromtext($1)"));
    ns.add("multilinestringfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_multilinestringfromtext($1, $2::int4)"));
    ns.add("mpointfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mpointfromtext($1, $2::int4)"));
    ns.add("mpointfromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_mpointfromtext($1)"));
    // PostGIS has no SRID overload for this spelling, so there is nothing to cast and the plain
    // function form is enough. Callers who need to pass an SRID use mpointfromtext.
    ns.add("multipointfromtext", {pos("a0", "str")}, "optional<postgis::geometry>", function("st_multipointfromtext"));
    ns.add("mpolyfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mpolyfromtext($1, $2::int4)"));
    ns.add("mpolyfromtext", {pos("a0", "str")}, "optional<postgis::geometry>", sql_template("st_mpolyfromtext($1)"));
    ns.add("multipolygonfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_multipolygonfromtext($1, $2::int4)"));
    ns.add("multipolygonfromtext", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_multipolygonfromtext($1)"));
    ns.add("geomcollfromtext", {pos("a0", "str"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_geomcollfromtext($1, $2::int4)"));
    ns.add("geomcollfromtext", {pos("a0", "str")}, "optional<postgis::geometry>",
        sql_template("st_geomcollfromtext($1)"));
    // This reader accepts any geometry type, so there is no type mismatch to report as NULL and
    // the result is not optional, unlike the type-specific WKB readers that follow.
    ns.add("geomfromwkb", {pos("a0", "bytes")}, "postgis::geometry", sql_template("st_geomfromwkb($1)"));
    ns.add("geomfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_geomfromwkb($1, $2::int4)"));
    // The binary readers follow the same rule as the text ones: valid WKB of a different geometry
    // type yields NULL. The second argument labels the result with an SRID and does not transform
    // any coordinates.
    ns.add("pointfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_pointfromwkb($1, $2::int4)"));
    ns.add("pointfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_pointfromwkb($1)"));
    ns.add("linefromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_linefromwkb($1, $2::int4)"));
    ns.add("linefromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_linefromwkb($1)"));
    ns.add("linestringfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_linestringfromwkb($1, $2::int4)"));
    ns.add("linestringfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>",
        sql_template("st_linestringfromwkb($1)"));
    ns.add("polyfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_polyfromwkb($1, $2::int4)"));
    ns.add("polyfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_polyfromwkb($1)"));
    ns.add("polygonfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_polygonfromwkb($1, $2::int4)"));
    ns.add("polygonfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>",
        sql_template("st_polygonfromwkb($1)"));
    ns.add("mpointfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mpointfromwkb($1, $2::int4)"));
    ns.add("mpointfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_mpointfromwkb($1)"));
    ns.add("multipointfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_multipointfromwkb($1, $2::int4)"));
    ns.add("multipointfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>",
        sql_template("st_multipointfromwkb($1)"));
    // As with multipointfromtext, only the one-argument form exists in PostGIS. The SRID variant
    // is reached through mlinefromwkb.
    ns.add("multilinefromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", function("st_multilinefromwkb"));
    ns.add("mlinefromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mlinefromwkb($1, $2::int4)"));
    ns.add("mlinefromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_mlinefromwkb($1)"));
    ns.add("mpolyfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_mpolyfromwkb($1, $2::int4)"));
    ns.add("mpolyfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>", sql_template("st_mpolyfromwkb($1)"));
    ns.add("multipolyfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_multipolyfromwkb($1, $2::int4)"));
    ns.add("multipolyfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>",
        sql_template("st_multipolyfromwkb($1)"));
    ns.add("geomcollfromwkb", {pos("a0", "bytes"), pos("a1", "int64")}, "optional<postgis::geometry>",
        sql_template("st_geomcollfromwkb($1, $2::int4)"));
    ns.add("geomcollfromwkb", {pos("a0", "bytes")}, "optional<postgis::geometry>",
        sql_template("st_geomcollfromwkb($1)"));
    // Measurement.
    ns.add("maxdistance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_maxdistance"));
    // Argument order matters: the point returned lies on geom1, not on geom2. For the point (0 0)
    // and a line from (3 0) to (3 9) the answer is (0 0); with the arguments swapped it is (3 0).
    ns.add("closestpoint", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_closestpoint"));
    ns.add("closestpoint", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography")}, "postgis::geography",
        function("st_closestpoint"));
    // The flag chooses between spheroid and faster sphere calculations. PostGIS gives it a
    // default, so the two-argument row above reaches the same SQL function with the flag left out.
    ns.add("closestpoint", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography"),
        pos("use_spheroid", "bool")}, "postgis::geography", function("st_closestpoint"));
    // Both strings are read as geometry, never as geography, which is why the result is a
    // geometry. Callers who want geodesic results must convert the text first, for example with
    // geogfromtext.
    ns.add("closestpoint", {pos("a0", "str"), pos("a1", "str")}, "optional<postgis::geometry>",
        function("st_closestpoint"));
    // The line runs from geom1 to geom2, so its start point is the one closestpoint returns for
    // the same arguments. Swapping the arguments reverses its direction.
    ns.add("shortestline", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_shortestline"));
    ns.add("shortestline", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography")}, "postgis::geography",
        function("st_shortestline"));
    ns.add("shortestline", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography"),
        pos("use_spheroid", "bool")}, "postgis::geography", function("st_shortestline"));
    ns.add("shortestline", {pos("a0", "str"), pos("a1", "str")}, "optional<postgis::geometry>",
        function("st_shortestline"));
    // This is the counterpart of maxdistance: the length of the returned line equals that
    // distance. It compares the farthest points, so passing one geometry twice gives its longest
    // extent and not zero.
    ns.add("longestline", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_longestline"));
    // Editors.
    ns.add("flipcoordinates", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_flipcoordinates"));
    // Well-known text and binary input.
    ns.add("bdpolyfromtext", {pos("a0", "str"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_bdpolyfromtext($1, $2::int4)"));
    // Both bd readers build areas from the closed lines of a multilinestring. The bdpolyfromtext
    // reader raises an error if the result is more than one polygon, while this one returns a
    // multipolygon. Failure is an SQL error and not NULL, so neither result is optional.
    ns.add("bdmpolyfromtext", {pos("a0", "str"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_bdmpolyfromtext($1, $2::int4)"));
    // Conversions.
    ns.add("to_geography", {pos("a0", "bytes")}, "postgis::geography", sql_template("geography($1)"));
    // The target type's name is used as a conversion function, and PostgreSQL picks the bytes or
    // geometry version from the argument type. The geometry version needs longitude/latitude
    // coordinates, and an input without an SRID is taken as 4326.
    ns.add("to_geography", {pos("a0", "postgis::geometry")}, "postgis::geography", sql_template("geography($1)"));
    // Well-known text and binary input.
    ns.add("geogfromtext", {pos("a0", "str")}, "postgis::geography", function("st_geogfromtext"));
    ns.add("geogfromwkb", {pos("a0", "bytes")}, "postgis::geography", function("st_geogfromwkb"));
    // System functions.
    ns.add("postgis_typmod_dims", {pos("a0", "int64")}, "int64", sql_template("postgis_typmod_dims($1::int4)"));
    // The argument is the packed type modifier that PostgreSQL stores for a column, not an SRID or
    // a geometry. The three typmod rows each unpack a different part of that same integer.
    ns.add("postgis_typmod_srid", {pos("a0", "int64")}, "int64", sql_template("postgis_typmod_srid($1::int4)"));
    ns.add("postgis_typmod_type", {pos("a0", "int64")}, "str", sql_template("postgis_typmod_type($1::int4)"));
    // This is the three-way comparison behind B-tree ordering: negative, zero or positive. Only
    // the sign carries meaning; the number is not a distance.
    ns.add("geography_cmp", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography")}, "int64",
        function("geography_cmp"));
    // Measurement.
    ns.add("distancesphere", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_distancesphere"));
    // Inputs are geometries read as longitude and latitude in degrees, and the result is in the
    // unit of the radius. From (0 0) to (90 0) with radius 1 the result is a quarter circle, about
    // 1.5708. Without a radius the answer is in metres.
    ns.add("distancesphere", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("radius", "float64")}, "float64", function("st_distancesphere"));
    // System functions.
    ns.add("postgis_constraint_srid", {pos("geomschema", "str"), pos("geomtable", "str"), pos("geomcolumn", "str")},
        "int64", function("postgis_constraint_srid"));
    // The constraint lookups take names, in the order schema, table, column, and read the table's
    // CHECK constraints. The typmod functions serve columns whose type itself carries the
    // dimension and SRID.
    ns.add("postgis_constraint_dims", {pos("geomschema", "str"), pos("geomtable", "str"), pos("geomcolumn", "str")},
        "int64", function("postgis_constraint_dims"));
    // Measurement.
    ns.add("distance3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_3ddistance"));
    // Removing only the st_ prefix would leave a name that starts with a digit, so the 3d moves to
    // the end: st_3dmaxdistance becomes maxdistance3d. The string given to function() must keep
    // the SQL spelling.
    ns.add("maxdistance3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_3dmaxdistance"));
    ns.add("closestpoint3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")},
        "postgis::geometry", function("st_3dclosestpoint"));
    ns.add("shortestline3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")},
        "postgis::geometry", function("st_3dshortestline"));
    ns.add("longestline3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_3dlongestline"));
    // Accessors.
    ns.add("coorddim", {pos("geometry", "postgis::geometry")}, "int16", function("st_coorddim"));
    // Editors.
    ns.add("curvetoline", {pos("geom", "postgis::geometry")}, "postgis::geometry", sql_template("st_curvetoline($1)"));
    // With tol alone, the number counts segments per quarter circle, so a tol of 8 turns a full
    // circle into 32 segments.
    ns.add("curvetoline", {pos("geom", "postgis::geometry"), pos("tol", "float64")}, "postgis::geometry",
        sql_template("st_curvetoline($1, $2)"));
    // The toltype argument changes what tol means: a segment count, a maximum deviation from the
    // curve or a maximum angle. The same tol value can therefore give very different output.
    // Passing flags in the next row requires toltype as well, since arguments are positional.
    ns.add("curvetoline", {pos("geom", "postgis::geometry"), pos("tol", "float64"), pos("toltype", "int64")},
        "postgis::geometry", sql_template("st_curvetoline($1, $2, $3::int4)"));
    ns.add("curvetoline", {pos("geom", "postgis::geometry"), pos("tol", "float64"), pos("toltype", "int64"),
        pos("flags", "int64")}, "postgis::geometry", sql_template("st_curvetoline($1, $2, $3::int4, $4::int4)"));
    // Accessors.
    ns.add("hasarc", {pos("geometry", "postgis::geometry")}, "bool", function("st_hasarc"));
    // Editors.
    ns.add("linetocurve", {pos("geometry", "postgis::geometry")}, "postgis::geometry", function("st_linetocurve"));
    // Accessors.
    ns.add("numcurves", {pos("geometry", "postgis::geometry")}, "int64", function("st_numcurves"));
    // The index is one-based, so valid values run from 1 to the result of numcurves. A loop
    // starting at 0 would ask for a curve that does not exist.
    ns.add("curven", {pos("geometry", "postgis::geometry"), pos("i", "int64")}, "postgis::geometry",
        sql_template("st_curven($1, $2::int4)"));
    // Constructors.
    ns.add("point", {pos("a0", "float64"), pos("a1", "float64")}, "postgis::geometry",
        sql_template("st_point($1, $2)"));
    // The third argument is an SRID, not a Z value: point(1.0, 2.0, 3) makes a two-dimensional
    // point labelled with SRID 3. Use pointz for a height. X comes first, which means longitude
    // before latitude.
    ns.add("point", {pos("a0", "float64"), pos("a1", "float64"), pos("srid", "int64")}, "postgis::geometry",
        sql_template("st_point($1, $2, $3::int4)"));
    ns.add("pointz", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("zcoordinate", "float64")},
        "postgis::geometry", sql_template("st_pointz($1, $2, $3)"));
    ns.add("pointz", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("zcoordinate", "float64"),
        pos("srid", "int64")}, "postgis::geometry", sql_template("st_pointz($1, $2, $3, $4::int4)"));
    // The third number is stored as the measure, and the point has no Z. The parameter types match
    // those of pointz exactly, so only the function name keeps the two apart.
    ns.add("pointm", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("mcoordinate", "float64")},
        "postgis::geometry", sql_template("st_pointm($1, $2, $3)"));
    ns.add("pointm", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("mcoordinate", "float64"),
        pos("srid", "int64")}, "postgis::geometry", sql_template("st_pointm($1, $2, $3, $4::int4)"));
    ns.add("pointzm", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("zcoordinate", "float64"),
        pos("mcoordinate", "float64")}, "postgis::geometry", sql_template("st_pointzm($1, $2, $3, $4)"));
    // Z comes before M, and the SRID is last. As the fifth argument it is the one placeholder that
    // needs the integer cast.
    ns.add("pointzm", {pos("xcoordinate", "float64"), pos("ycoordinate", "float64"), pos("zcoordinate", "float64"),
        pos("mcoordinate", "float64"), pos("srid", "int64")},
        "postgis::geometry", sql_template("st_pointzm($1, $2, $3, $4, $5::int4)"));
    // The first argument must be a closed linestring, which becomes the outer ring. The SRID is
    // required here and only labels the result.
    ns.add("polygon", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_polygon($1, $2::int4)"));
    // Linear referencing.
    ns.add("locatebetween", {pos("geometry", "postgis::geometry"), pos("frommeasure", "float64"),
        pos("tomeasure", "float64")}, "postgis::geometry", function("st_locatebetween"));
    // The offset shifts the result sideways from the line, in the line's own units: positive to
    // the left of its direction, negative to the right. The shorter overload leaves it at zero.
    ns.add("locatebetween", {pos("geometry", "postgis::geometry"), pos("frommeasure", "float64"),
        pos("tomeasure", "float64"), pos("leftrightoffset", "float64")},
        "postgis::geometry", function("st_locatebetween"));
    ns.add("locatealong", {pos("geometry", "postgis::geometry"), pos("measure", "float64")}, "postgis::geometry",
        function("st_locatealong"));
    ns.add("locatealong", {pos("geometry", "postgis::geometry"), pos("measure", "float64"),
        pos("leftrightoffset", "float64")}, "postgis::geometry", function("st_locatealong"));
    // This selects by Z, while locatebetween selects by M, so the input needs Z values.
    ns.add("locatebetweenelevations", {pos("geometry", "postgis::geometry"), pos("fromelevation", "float64"),
        pos("toelevation", "float64")}, "postgis::geometry", function("st_locatebetweenelevations"));
    // The result is a measure and not a location. It finds the place on the line nearest to the
    // point and interpolates M there. For a line from (0 0) with M 100 to (4 0) with M 200, the
    // point (1 3) projects to (1 0), a quarter of the way along, and gives 125.
    ns.add("interpolatepoint", {pos("line", "postgis::geometry"), pos("point", "postgis::geometry")}, "float64",
        function("st_interpolatepoint"));
    // Processing.
    ns.add("simplifypolygonhull", {pos("geom", "postgis::geometry"), pos("vertex_fraction", "float64")},
        "postgis::geometry", function("st_simplifypolygonhull"));
    // The fraction runs from 0 to 1, with 1 keeping all vertices. When is_outer is true the hull
    // encloses the polygon; when false it stays inside. Leaving the flag out selects the outer
    // hull.
    ns.add("simplifypolygonhull", {pos("geom", "postgis::geometry"), pos("vertex_fraction", "float64"),
        pos("is_outer", "bool")}, "postgis::geometry", function("st_simplifypolygonhull"));
    ns.add("concavehull", {pos("param_geom", "postgis::geometry"), pos("param_pctconvex", "float64")},
        "postgis::geometry", function("st_concavehull"));
    // A param_pctconvex of 1 gives the convex hull, and smaller values allow a tighter, more
    // concave outline. Holes appear only when the last flag is true.
    ns.add("concavehull", {pos("param_geom", "postgis::geometry"), pos("param_pctconvex", "float64"),
        pos("param_allow_holes", "bool")}, "postgis::geometry", function("st_concavehull"));
    // Other output formats.
    ns.add("asx3d", {pos("geom", "postgis::geometry")}, "optional<str>", sql_template("st_asx3d($1)"));
    ns.add("asx3d", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64")}, "optional<str>",
        sql_template("st_asx3d($1, $2::int4)"));
    // Options can only be given together with maxdecimaldigits, because the arguments are
    // positional. Both integers need the cast.
    ns.add("asx3d", {pos("geom", "postgis::geometry"), pos("maxdecimaldigits", "int64"), pos("options", "int64")},
        "optional<str>", sql_template("st_asx3d($1, $2::int4, $3::int4)"));
    // Linear referencing.
    ns.add("lineinterpolatepoint3d", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_3dlineinterpolatepoint"));
    // Editors.
    ns.add("removeirrelevantpointsforview", {pos("a0", "postgis::geometry"), pos("a1", "postgis::box2d")},
        "postgis::geometry", function("st_removeirrelevantpointsforview"));
    // The result is meant for drawing within the given box: points outside it that do not affect
    // the picture are dropped. It should not feed measurements or be stored in place of the
    // original.
    ns.add("removeirrelevantpointsforview", {pos("a0", "postgis::geometry"), pos("a1", "postgis::box2d"),
        pos("a2", "bool")}, "postgis::geometry", function("st_removeirrelevantpointsforview"));
    // The two numbers are minimum sizes along X and then Y, in the units of the geometry's
    // coordinates.
    ns.add("removesmallparts", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geometry", function("st_removesmallparts"));
    // Aggregate functions.
    ns.add("extent_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::box2d>", function("st_extent"));
    // The _agg suffix marks rows that consume a set of input rows. Several of these SQL names,
    // such as st_union and st_collect, also have ordinary non-aggregate forms. The results are
    // optional because these aggregates return NULL over zero rows.
    ns.add("extent3d_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::box3d>", function("st_3dextent"));
    ns.add("memunion_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>", function("st_memunion"));
    ns.add("union_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>", function("st_union"));
    // The grid size sets the precision to which result coordinates are snapped. It is a float64,
    // so PostgreSQL selects the aggregate with a grid and not the two-geometry union.
    ns.add("union_agg", {pos("a0", "postgis::geometry"), pos("gridsize", "float64")}, "optional<postgis::geometry>",
        function("st_union"));
    // Collecting only groups the inputs, whereas union_agg dissolves them. Two overlapping unit
    // squares stay two members here, with a summed area of 2, but union_agg merges them into a
    // shape of smaller area.
    ns.add("collect_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>", function("st_collect"));
    ns.add("clusterintersecting_agg", {pos("a0", "postgis::geometry")}, "optional<array<postgis::geometry>>",
        function("st_clusterintersecting"));
    // The second argument is the maximum distance between neighbours in a cluster. Membership
    // chains: points at 0, 4 and 8 with a distance of 5 form one cluster, although the ends are 8
    // apart.
    ns.add("clusterwithin_agg", {pos("a0", "postgis::geometry"), pos("a1", "float64")},
        "optional<array<postgis::geometry>>", function("st_clusterwithin"));
    ns.add("polygonize_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>",
        function("st_polygonize"));
    // Vertices follow the order in which rows reach the aggregate, so the query must order them
    // explicitly if the path matters.
    ns.add("makeline_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>", function("st_makeline"));
    // The inputs must form a valid coverage, with polygons that share edges but do not overlap.
    // The function relies on this and does not check it, so use union_agg for arbitrary polygons.
    ns.add("coverageunion_agg", {pos("a0", "postgis::geometry")}, "optional<postgis::geometry>",
        function("st_coverageunion"));
    // Operators.
    ns.add("op_neq", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("<>"));
    // This compares bounding boxes, not shapes, which lets a spatial index answer it. A true
    // result means the geometries may intersect; an exact test must follow where that matters.
    ns.add("op_overlaps", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("&&"));
    // Equality here is also between boxes. A diagonal line from (0 0) to (2 2) and the square with
    // those corners compare as the same.
    ns.add("op_same", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("~="));
    ns.add("op_distance_centroid", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "float64",
        sql_operator("<->"));
    // The distance is measured between bounding boxes, so it is 0 when the boxes overlap even if
    // the shapes are apart. Ordering by this operator or by <-> lets a GiST index return nearest
    // neighbours first.
    ns.add("op_distance_box", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "float64",
        sql_operator("<#>"));
    ns.add("op_within", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("@"));
    // The containment operators are mirror images: a ~ b gives the same answer as b @ a. Swapping
    // the symbols between these rows would reverse the test without causing any SQL error.
    ns.add("op_contains", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("~"));
    ns.add("op_left", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("<<"));
    // The over variants compare one edge only: this is true when a's box does not extend right of
    // b's. With a spanning x 0 to 5 and b spanning 3 to 8, &< is true since 5 <= 8, but the strict
    // << is false.
    ns.add("op_overleft", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("&<"));
    ns.add("op_below", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("<<|"));
    // The vertical operators apply the same edge tests to Y. The bar tells them apart from the
    // horizontal ones, so &< without it would silently test X.
    ns.add("op_overbelow", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("&<|"));
    ns.add("op_overright", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("&>"));
    ns.add("op_right", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator(">>"));
    ns.add("op_overabove", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("|&>"));
    ns.add("op_above", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("|>>"));
    ns.add("op_overlaps_nd", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("&&&"));
    ns.add("op_contains_nd", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("~~"));
    ns.add("op_within_nd", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("@@"));
    ns.add("op_same_nd", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("~~="));
    ns.add("op_distance_centroid_nd", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "float64",
        sql_operator("<<->>"));
    // Both inputs must be trajectories, that is, lines whose M values increase along the path. The
    // result is the distance at their closest approach in that shared measure, which can exceed
    // the plain distance between the lines.
    ns.add("op_distance_cpa", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "float64",
        sql_operator("|=|"));
    // This reuses the name op_overlaps from the geometry row, and the parameter types select
    // between them. The geography distance below shares the <-> symbol with a geometry row but has
    // its own public name.
    ns.add("op_overlaps", {pos("a", "postgis::geography"), pos("b", "postgis::geography")}, "bool", sql_operator("&&"));
    ns.add("op_distance_knn", {pos("a", "postgis::geography"), pos("b", "postgis::geography")}, "float64",
        sql_operator("<->"));
    ns.add("op_contains_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::geometry")}, "bool", sql_operator("~"));
    ns.add("op_is_contained_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("@"));
    ns.add("op_overlaps_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::geometry")}, "bool", sql_operator("&&"));
    // The _2d rows cover box with geometry, geometry with box, and box with box. Each order needs
    // its own row because the parameter types are positional, and for containment the order also
    // decides which side must enclose the other.
    ns.add("op_contains_2d", {pos("a", "postgis::geometry"), pos("b", "postgis::box2d")}, "bool", sql_operator("~"));
    ns.add("op_is_contained_2d", {pos("a", "postgis::geometry"), pos("b", "postgis::box2d")}, "bool",
        sql_operator("@"));
    ns.add("op_overlaps_2d", {pos("a", "postgis::geometry"), pos("b", "postgis::box2d")}, "bool", sql_operator("&&"));
    ns.add("op_overlaps_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::box2d")}, "bool", sql_operator("&&"));
    ns.add("op_is_contained_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::box2d")}, "bool", sql_operator("@"));
    ns.add("op_contains_2d", {pos("a", "postgis::box2d"), pos("b", "postgis::box2d")}, "bool", sql_operator("~"));
    ns.add("op_overlaps_3d", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("&/&"));
    // The _3d operators compare three-dimensional boxes. Two shapes with the same X and Y range
    // but Z ranges 0 to 1 and 5 to 6 overlap under && but not under &/&. In this row a is the
    // container; in the next one b is.
    ns.add("op_contains_3d", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("@>>"));
    ns.add("op_contained_3d", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool",
        sql_operator("<<@"));
    ns.add("op_same_3d", {pos("a", "postgis::geometry"), pos("b", "postgis::geometry")}, "bool", sql_operator("~=="));
}

}  // namespace zorva::stdlib::catalogue
