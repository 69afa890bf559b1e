// The postgis rows at registry positions 331 to 486, in registry order. The namespace is
// split over several files only so that they compile in parallel; the comments name the
// theme of each run of rows.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

// Trailing arguments that PostgreSQL lets a caller omit are not modelled as optional parameters
// here; the different argument counts get separate rows under one name. Where the extension
// declares an integer parameter and the row offers int64, the row needs a template with an ::int4
// cast, because PostgreSQL does not narrow bigint implicitly when it resolves a function call.
void add_postgis_rows1(std::vector<FnDescriptor>& out) {
    // An add through this object appends to out at once, so the order of the statements is the
    // order of the rows; moving one shifts the registry positions of the rows behind it.
    Namespace ns(out, "postgis");
    // Constructors.
    ns.add("letters", {pos("letters", "str")}, "optional<postgis::geometry>", sql_template("st_letters($1)"));
    // The cast pins the font to json, which st_letters declares; PostgreSQL does not convert text
    // or jsonb to json implicitly in a function call.
    ns.add("letters", {pos("letters", "str"), pos("font", "json")}, "optional<postgis::geometry>",
        sql_template("st_letters($1, $2::json)"));
    // Conversions.
    ns.add("to_geometry", {pos("a0", "postgis::box2d")}, "postgis::geometry", sql_template("geometry($1)"));
    ns.add("to_geometry", {pos("a0", "postgis::box3d")}, "postgis::geometry", sql_template("geometry($1)"));
    // Text goes through the same conversion function as the boxes, so it must hold a geometry in a
    // form PostGIS parses, such as 'POINT(1 2)'; anything else raises a database error when the
    // query runs, not here.
    ns.add("to_geometry", {pos("a0", "str")}, "postgis::geometry", sql_template("geometry($1)"));
    ns.add("to_geometry", {pos("a0", "bytes")}, "postgis::geometry", sql_template("geometry($1)"));
    // Converting from geography keeps longitude and latitude as plain x and y, so a later planar
    // measurement gives degrees, not metres.
    ns.add("to_geometry", {pos("a0", "postgis::geography")}, "postgis::geometry", sql_template("geometry($1)"));
    // Accessors.
    ns.add("x", {pos("a0", "postgis::geometry")}, "float64", function("st_x"));
    ns.add("y", {pos("a0", "postgis::geometry")}, "float64", function("st_y"));
    ns.add("z", {pos("a0", "postgis::geometry")}, "float64", function("st_z"));
    ns.add("m", {pos("a0", "postgis::geometry")}, "float64", function("st_m"));
    // System functions.
    ns.add("geometry_cmp", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "int64",
        function("geometry_cmp"));
    ns.add("geometry_hash", {pos("a0", "postgis::geometry")}, "int64", function("geometry_hash"));
    // Editors.
    ns.add("shiftlongitude", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_shiftlongitude"));
    // Splits the input at x = wrap and shifts one side by move: a positive move shifts the part
    // left of that line, a negative one the part right of it. With wrap 0 and move 360, a point at
    // x = -10 ends at 350 and one at 10 stays.
    ns.add("wrapx", {pos("geom", "postgis::geometry"), pos("wrap", "float64"), pos("move", "float64")},
        "postgis::geometry", function("st_wrapx"));
    // Bounding boxes.
    ns.add("xmin", {pos("a0", "postgis::box3d")}, "float64", function("st_xmin"));
    ns.add("ymin", {pos("a0", "postgis::box3d")}, "float64", function("st_ymin"));
    ns.add("zmin", {pos("a0", "postgis::box3d")}, "float64", function("st_zmin"));
    ns.add("xmax", {pos("a0", "postgis::box3d")}, "float64", function("st_xmax"));
    ns.add("ymax", {pos("a0", "postgis::box3d")}, "float64", function("st_ymax"));
    ns.add("zmax", {pos("a0", "postgis::box3d")}, "float64", function("st_zmax"));
    // The amount is added on both sides of an axis, so the extent grows by twice its value: a box
    // from 0 to 10 expanded by 2 runs from -2 to 12.
    ns.add("expand", {pos("a0", "postgis::box2d"), pos("a1", "float64")}, "postgis::box2d", function("st_expand"));
    ns.add("expand", {pos("box", "postgis::box2d"), pos("dx", "float64"), pos("dy", "float64")}, "postgis::box2d",
        function("st_expand"));
    ns.add("expand", {pos("a0", "postgis::box3d"), pos("a1", "float64")}, "postgis::box3d", function("st_expand"));
    ns.add("expand", {pos("box", "postgis::box3d"), pos("dx", "float64"), pos("dy", "float64")}, "postgis::box3d",
        function("st_expand"));
    ns.add("expand", {pos("box", "postgis::box3d"), pos("dx", "float64"), pos("dy", "float64"), pos("dz", "float64")},
        "postgis::box3d", function("st_expand"));
    // For a geometry the result is its enlarged bounding box as a geometry, not the input shape
    // grown outwards; the buffer rows in add_postgis_rows2 do the latter.
    ns.add("expand", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_expand"));
    ns.add("expand", {pos("geom", "postgis::geometry"), pos("dx", "float64"), pos("dy", "float64")},
        "postgis::geometry", function("st_expand"));
    ns.add("expand", {pos("geom", "postgis::geometry"), pos("dx", "float64"), pos("dy", "float64"),
        pos("dz", "float64")}, "postgis::geometry", function("st_expand"));
    ns.add("expand", {pos("geom", "postgis::geometry"), pos("dx", "float64"), pos("dy", "float64"),
        pos("dz", "float64"), pos("dm", "float64")}, "postgis::geometry", function("st_expand"));
    ns.add("postgis_getbbox", {pos("a0", "postgis::geometry")}, "postgis::box2d", function("postgis_getbbox"));
    ns.add("makebox2d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::box2d",
        function("st_makebox2d"));
    ns.add("postgis_addbbox", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("postgis_addbbox"));
    ns.add("postgis_dropbbox", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("postgis_dropbbox"));
    ns.add("postgis_hasbbox", {pos("a0", "postgis::geometry")}, "bool", function("postgis_hasbbox"));
    // Editors.
    ns.add("quantizecoordinates", {pos("g", "postgis::geometry"), pos("prec_x", "int64")},
        "optional<postgis::geometry>", sql_template("st_quantizecoordinates($1, $2::int4)"));
    // The precisions are counts of decimal digits to keep, not grid sizes. An axis without a value
    // of its own follows prec_x, so giving 3 alone keeps three decimals on all axes, while 3 and 1
    // keep three on x and one on y.
    ns.add("quantizecoordinates", {pos("g", "postgis::geometry"), pos("prec_x", "int64"), pos("prec_y", "int64")},
        "optional<postgis::geometry>", sql_template("st_quantizecoordinates($1, $2::int4, $3::int4)"));
    ns.add("quantizecoordinates", {pos("g", "postgis::geometry"), pos("prec_x", "int64"), pos("prec_y", "int64"),
        pos("prec_z", "int64")},
        "optional<postgis::geometry>", sql_template("st_quantizecoordinates($1, $2::int4, $3::int4, $4::int4)"));
    ns.add("quantizecoordinates", {pos("g", "postgis::geometry"), pos("prec_x", "int64"), pos("prec_y", "int64"),
        pos("prec_z", "int64"), pos("prec_m", "int64")}, "optional<postgis::geometry>",
        sql_template("st_quantizecoordinates($1, $2::int4, $3::int4, $4::int4, $5::int4)"));
    // Accessors.
    ns.add("memsize", {pos("a0", "postgis::geometry")}, "int64", function("st_memsize"));
    ns.add("summary", {pos("a0", "postgis::geometry")}, "str", function("st_summary"));
    ns.add("summary", {pos("a0", "postgis::geography")}, "str", function("st_summary"));
    ns.add("npoints", {pos("a0", "postgis::geometry")}, "int64", function("st_npoints"));
    ns.add("nrings", {pos("a0", "postgis::geometry")}, "int64", function("st_nrings"));
    // Measurement.
    ns.add("length3d", {pos("a0", "postgis::geometry")}, "float64", function("st_3dlength"));
    // Ignores z, unlike length3d above. That row's SQL function is st_3dlength: dropping the
    // prefix alone would leave a name that starts with a digit, so the 3d moves to the end.
    ns.add("length2d", {pos("a0", "postgis::geometry")}, "float64", function("st_length2d"));
    ns.add("length", {pos("a0", "postgis::geometry")}, "float64", function("st_length"));
    // Geography lengths are in metres on the spheroid, while geometry lengths are in the units of
    // the coordinates. A line along the equator from longitude 0 to 1 measures 1 as geometry and
    // about 111 km as geography.
    ns.add("length", {pos("geog", "postgis::geography")}, "float64", function("st_length"));
    // Passing false switches to a sphere, which is faster and less exact; leaving the flag out
    // means true.
    ns.add("length", {pos("geog", "postgis::geography"), pos("use_spheroid", "bool")}, "float64",
        function("st_length"));
    // Text is read as a geometry, so the result is planar even when the coordinates are longitude
    // and latitude.
    ns.add("length", {pos("a0", "str")}, "float64", function("st_length"));
    ns.add("perimeter3d", {pos("a0", "postgis::geometry")}, "float64", function("st_3dperimeter"));
    ns.add("perimeter2d", {pos("a0", "postgis::geometry")}, "float64", function("st_perimeter2d"));
    ns.add("perimeter", {pos("a0", "postgis::geometry")}, "float64", function("st_perimeter"));
    ns.add("perimeter", {pos("geog", "postgis::geography")}, "float64", function("st_perimeter"));
    ns.add("perimeter", {pos("geog", "postgis::geography"), pos("use_spheroid", "bool")}, "float64",
        function("st_perimeter"));
    ns.add("area2d", {pos("a0", "postgis::geometry")}, "float64", function("st_area2d"));
    ns.add("area", {pos("a0", "postgis::geometry")}, "float64", function("st_area"));
    ns.add("area", {pos("geog", "postgis::geography")}, "float64", function("st_area"));
    ns.add("area", {pos("geog", "postgis::geography"), pos("use_spheroid", "bool")}, "float64", function("st_area"));
    ns.add("area", {pos("a0", "str")}, "float64", function("st_area"));
    // Accessors.
    ns.add("ispolygoncw", {pos("a0", "postgis::geometry")}, "bool", function("st_ispolygoncw"));
    // Both orientation tests look at the exterior rings and expect holes to run the other way. A
    // geometry without polygons passes both, so a true result does not prove that a polygon is
    // present.
    ns.add("ispolygonccw", {pos("a0", "postgis::geometry")}, "bool", function("st_ispolygonccw"));
    // Measurement.
    ns.add("distancespheroid", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_distancespheroid"));
    ns.add("distance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_distance"));
    ns.add("distance", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography")}, "float64",
        function("st_distance"));
    ns.add("distance", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography"),
        pos("use_spheroid", "bool")}, "float64", function("st_distance"));
    ns.add("distance", {pos("a0", "str"), pos("a1", "str")}, "float64", function("st_distance"));
    // Relationship tests.
    ns.add("pointinsidecircle", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"),
        pos("a3", "float64")}, "bool", function("st_pointinsidecircle"));
    // Measurement.
    ns.add("azimuth", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_azimuth"));
    // The result is in radians clockwise from north, so a target due east gives pi/2, about 1.571,
    // and not the 0 of the usual mathematical convention.
    ns.add("azimuth", {pos("geog1", "postgis::geography"), pos("geog2", "postgis::geography")}, "float64",
        function("st_azimuth"));
    // The angle follows the convention of the azimuth rows, radians clockwise from north:
    // projecting (0, 0) by 10 at pi/2 lands at (10, 0).
    ns.add("project", {pos("geom1", "postgis::geometry"), pos("distance", "float64"), pos("azimuth", "float64")},
        "postgis::geometry", function("st_project"));
    ns.add("project", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("distance", "float64")}, "postgis::geometry", function("st_project"));
    ns.add("project", {pos("geog", "postgis::geography"), pos("distance", "float64"), pos("azimuth", "float64")},
        "optional<postgis::geography>", function("st_project"));
    ns.add("project", {pos("geog_from", "postgis::geography"), pos("geog_to", "postgis::geography"),
        pos("distance", "float64")}, "postgis::geography", function("st_project"));
    // The three-point form measures the angle at the middle argument, pt2, between the directions
    // to pt1 and pt3, in radians.
    ns.add("angle", {pos("pt1", "postgis::geometry"), pos("pt2", "postgis::geometry"), pos("pt3", "postgis::geometry")},
        "float64", function("st_angle"));
    // With four points the angle is between the directions pt1 to pt2 and pt3 to pt4, so pt2 is no
    // longer the vertex.
    ns.add("angle", {pos("pt1", "postgis::geometry"), pos("pt2", "postgis::geometry"), pos("pt3", "postgis::geometry"),
        pos("pt4", "postgis::geometry")}, "float64", function("st_angle"));
    ns.add("angle", {pos("line1", "postgis::geometry"), pos("line2", "postgis::geometry")}, "float64",
        function("st_angle"));
    // Editors.
    ns.add("lineextend", {pos("geom", "postgis::geometry"), pos("distance_forward", "float64")}, "postgis::geometry",
        function("st_lineextend"));
    // The forward distance extends the end of the line and the backward one its start, along the
    // outermost segments: a line from (0, 0) to (10, 0) with 5 and 2 then reaches from (-2, 0) to
    // (15, 0).
    ns.add("lineextend", {pos("geom", "postgis::geometry"), pos("distance_forward", "float64"),
        pos("distance_backward", "float64")}, "postgis::geometry", function("st_lineextend"));
    ns.add("force2d", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_force2d"));
    ns.add("force3dz", {pos("geom", "postgis::geometry")}, "postgis::geometry", function("st_force3dz"));
    // zvalue fills only a missing Z; coordinates that already have one keep it. The shorter
    // overload fills with 0.
    ns.add("force3dz", {pos("geom", "postgis::geometry"), pos("zvalue", "float64")}, "postgis::geometry",
        function("st_force3dz"));
    ns.add("force3d", {pos("geom", "postgis::geometry")}, "postgis::geometry", function("st_force3d"));
    ns.add("force3d", {pos("geom", "postgis::geometry"), pos("zvalue", "float64")}, "postgis::geometry",
        function("st_force3d"));
    ns.add("force3dm", {pos("geom", "postgis::geometry")}, "postgis::geometry", function("st_force3dm"));
    ns.add("force3dm", {pos("geom", "postgis::geometry"), pos("mvalue", "float64")}, "postgis::geometry",
        function("st_force3dm"));
    ns.add("force4d", {pos("geom", "postgis::geometry")}, "postgis::geometry", function("st_force4d"));
    ns.add("force4d", {pos("geom", "postgis::geometry"), pos("zvalue", "float64")}, "postgis::geometry",
        function("st_force4d"));
    ns.add("force4d", {pos("geom", "postgis::geometry"), pos("zvalue", "float64"), pos("mvalue", "float64")},
        "postgis::geometry", function("st_force4d"));
    ns.add("forcecollection", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcecollection"));
    // The second argument selects what to keep: 1 for points, 2 for lines, 3 for polygons. Parts
    // of other types are dropped, and the result is empty if nothing matches.
    ns.add("collectionextract", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_collectionextract($1, $2::int4)"));
    // Without a type code only the parts of the highest dimension survive, so a collection of a
    // point and a polygon yields the polygon.
    ns.add("collectionextract", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_collectionextract($1)"));
    ns.add("collectionhomogenize", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        function("st_collectionhomogenize"));
    ns.add("multi", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_multi"));
    ns.add("forcecurve", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcecurve"));
    ns.add("forcesfs", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcesfs"));
    ns.add("forcesfs", {pos("a0", "postgis::geometry"), pos("version", "str")}, "postgis::geometry",
        function("st_forcesfs"));
    // Accessors.
    ns.add("envelope", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_envelope"));
    // Bounding boxes.
    ns.add("boundingdiagonal", {pos("geom", "postgis::geometry")}, "postgis::geometry",
        function("st_boundingdiagonal"));
    ns.add("boundingdiagonal", {pos("geom", "postgis::geometry"), pos("fits", "bool")}, "postgis::geometry",
        function("st_boundingdiagonal"));
    // Editors.
    ns.add("reverse", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_reverse"));
    // Moves the start of a closed line to the vertex given as a1. The ring keeps its shape, and a
    // point that is not one of its vertices is a database error.
    ns.add("scroll", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry")}, "postgis::geometry",
        function("st_scroll"));
    ns.add("forcepolygoncw", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcepolygoncw"));
    ns.add("forcepolygonccw", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcepolygonccw"));
    ns.add("forcerhr", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_forcerhr"));
    // System functions.
    ns.add("postgis_noop", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("postgis_noop"));
    ns.add("postgis_geos_noop", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("postgis_geos_noop"));
    // Editors.
    ns.add("normalize", {pos("geom", "postgis::geometry")}, "postgis::geometry", function("st_normalize"));
    // Accessors.
    ns.add("zmflag", {pos("a0", "postgis::geometry")}, "int16", function("st_zmflag"));
    // Counts coordinate dimensions, not the dimension of the shape: a point with x, y and z gives
    // 3. The zmflag row above tells which ones are present: 0 for neither, 1 for M, 2 for Z, 3 for
    // both.
    ns.add("ndims", {pos("a0", "postgis::geometry")}, "int16", function("st_ndims"));
    ns.add("hasz", {pos("a0", "postgis::geometry")}, "bool", function("st_hasz"));
    ns.add("hasm", {pos("a0", "postgis::geometry")}, "bool", function("st_hasm"));
    // Well-known text and binary output.
    ns.add("asewkt", {pos("a0", "postgis::geometry")}, "str", sql_template("st_asewkt($1)"));
    ns.add("asewkt", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "str",
        sql_template("st_asewkt($1, $2::int4)"));
    ns.add("asewkt", {pos("a0", "postgis::geography")}, "str", sql_template("st_asewkt($1)"));
    ns.add("asewkt", {pos("a0", "postgis::geography"), pos("a1", "int64")}, "str",
        sql_template("st_asewkt($1, $2::int4)"));
    ns.add("asewkt", {pos("a0", "str")}, "str", sql_template("st_asewkt($1)"));
    // TWKB stores coordinates as rounded integers, so the output can lose detail. Without a
    // precision no decimals are kept, and an x of 1.26 comes back as 1.
    ns.add("astwkb", {pos("geom", "postgis::geometry")}, "optional<bytes>", sql_template("st_astwkb($1)"));
    // prec counts the decimals to keep and may be negative: with 1, 1.26 becomes 1.3, and with -1,
    // 126 becomes 130.
    ns.add("astwkb", {pos("geom", "postgis::geometry"), pos("prec", "int64")}, "optional<bytes>",
        sql_template("st_astwkb($1, $2::int4)"));
    ns.add("astwkb", {pos("geom", "postgis::geometry"), pos("prec", "int64"), pos("prec_z", "int64")},
        "optional<bytes>", sql_template("st_astwkb($1, $2::int4, $3::int4)"));
    ns.add("astwkb", {pos("geom", "postgis::geometry"), pos("prec", "int64"), pos("prec_z", "int64"),
        pos("prec_m", "int64")}, "optional<bytes>", sql_template("st_astwkb($1, $2::int4, $3::int4, $4::int4)"));
    ns.add("astwkb", {pos("geom", "postgis::geometry"), pos("prec", "int64"), pos("prec_z", "int64"),
        pos("prec_m", "int64"), pos("with_sizes", "bool")},
        "optional<bytes>", sql_template("st_astwkb($1, $2::int4, $3::int4, $4::int4, $5)"));
    ns.add("astwkb", {pos("geom", "postgis::geometry"), pos("prec", "int64"), pos("prec_z", "int64"),
        pos("prec_m", "int64"), pos("with_sizes", "bool"), pos("with_boxes", "bool")},
        "optional<bytes>", sql_template("st_astwkb($1, $2::int4, $3::int4, $4::int4, $5, $6)"));
    // The array form pairs a geometry with the id at the same index, so both arrays need the same
    // length. The [] casts give the placeholders definite array types, which lets PostgreSQL tell
    // this overload from the single-geometry one.
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>")}, "optional<bytes>",
        sql_template("st_astwkb($1::geometry[], $2::int8[])"));
    // The ids take the second place, so the precisions sit one placeholder later than in the
    // single-geometry rows: prec is $3 here, not $2.
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>"), pos("prec", "int64")},
        "optional<bytes>", sql_template("st_astwkb($1::geometry[], $2::int8[], $3::int4)"));
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>"), pos("prec", "int64"),
        pos("prec_z", "int64")},
        "optional<bytes>", sql_template("st_astwkb($1::geometry[], $2::int8[], $3::int4, $4::int4)"));
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>"), pos("prec", "int64"),
        pos("prec_z", "int64"), pos("prec_m", "int64")},
        "optional<bytes>", sql_template("st_astwkb($1::geometry[], $2::int8[], $3::int4, $4::int4, $5::int4)"));
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>"), pos("prec", "int64"),
        pos("prec_z", "int64"), pos("prec_m", "int64"), pos("with_sizes", "bool")},
        "optional<bytes>", sql_template("st_astwkb($1::geometry[], $2::int8[], $3::int4, $4::int4, $5::int4, $6)"));
    ns.add("astwkb", {pos("geom", "array<postgis::geometry>"), pos("ids", "array<int64>"), pos("prec", "int64"),
        pos("prec_z", "int64"), pos("prec_m", "int64"), pos("with_sizes", "bool"), pos("with_boxes", "bool")},
        "optional<bytes>", sql_template("st_astwkb($1::geometry[], $2::int8[], $3::int4, $4::int4, $5::int4, $6, $7)"));
    ns.add("asewkb", {pos("a0", "postgis::geometry")}, "bytes", function("st_asewkb"));
    // a1 chooses the byte order, 'NDR' for little endian or 'XDR' for big endian.
    ns.add("asewkb", {pos("a0", "postgis::geometry"), pos("a1", "str")}, "bytes", function("st_asewkb"));
    ns.add("ashexewkb", {pos("a0", "postgis::geometry")}, "str", function("st_ashexewkb"));
    ns.add("ashexewkb", {pos("a0", "postgis::geometry"), pos("a1", "str")}, "str", function("st_ashexewkb"));
    // Other output formats.
    ns.add("aslatlontext", {pos("geom", "postgis::geometry")}, "str", function("st_aslatlontext"));
    ns.add("aslatlontext", {pos("geom", "postgis::geometry"), pos("tmpl", "str")}, "str", function("st_aslatlontext"));
    // Well-known text and binary input.
    ns.add("geomfromewkb", {pos("a0", "bytes")}, "postgis::geometry", function("st_geomfromewkb"));
    ns.add("geomfromtwkb", {pos("a0", "bytes")}, "postgis::geometry", function("st_geomfromtwkb"));
    ns.add("geomfromewkt", {pos("a0", "str")}, "postgis::geometry", function("st_geomfromewkt"));
    // Constructors.
    ns.add("makepoint", {pos("a0", "float64"), pos("a1", "float64")}, "postgis::geometry", function("st_makepoint"));
    ns.add("makepoint", {pos("a0", "float64"), pos("a1", "float64"), pos("a2", "float64")}, "postgis::geometry",
        function("st_makepoint"));
    ns.add("makepoint", {pos("a0", "float64"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64")},
        "postgis::geometry", function("st_makepoint"));
    // Takes three numbers like one of the makepoint overloads, but the third is M: 1, 2, 3 gives M
    // = 3 here and Z = 3 from makepoint.
    ns.add("makepointm", {pos("a0", "float64"), pos("a1", "float64"), pos("a2", "float64")}, "postgis::geometry",
        function("st_makepointm"));
    // Bounding boxes.
    ns.add("makebox3d", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::box3d",
        function("st_3dmakebox"));
    // Constructors.
    ns.add("makeline", {pos("a0", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_makeline($1::geometry[])"));
    // Points join in argument order, so swapping the operands reverses the line. The array
    // overload above follows the order of its elements in the same way.
    ns.add("makeline", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_makeline($1, $2)"));
    ns.add("linefrommultipoint", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        function("st_linefrommultipoint"));
    // Editors.
    ns.add("addpoint", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_addpoint($1, $2)"));
    // a2 is the zero-based index that the new point takes, so 0 puts it in front; -1 appends,
    // which is what the two-argument row does.
    ns.add("addpoint", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "int64")},
        "postgis::geometry", sql_template("st_addpoint($1, $2, $3::int4)"));
    ns.add("removepoint", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_removepoint($1, $2::int4)"));
    // Negative indexes count from the end, so -1 replaces the last point, while 0 replaces the
    // first.
    ns.add("setpoint", {pos("a0", "postgis::geometry"), pos("a1", "int64"), pos("a2", "postgis::geometry")},
        "postgis::geometry", sql_template("st_setpoint($1, $2::int4, $3)"));
    // Constructors.
    ns.add("makeenvelope", {pos("a0", "float64"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64")},
        "postgis::geometry", sql_template("st_makeenvelope($1, $2, $3, $4)"));
    // The bounds come as xmin, ymin, xmax, ymax, not as two x values followed by two y values. a4
    // only labels the result with an SRID and converts nothing.
    ns.add("makeenvelope", {pos("a0", "float64"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64"),
        pos("a4", "int64")}, "postgis::geometry", sql_template("st_makeenvelope($1, $2, $3, $4, $5::int4)"));
    // a0 is the shell and a1 holds the holes, all of them closed lines; an unclosed ring is a
    // database error and is not closed for the caller.
    ns.add("makepolygon", {pos("a0", "postgis::geometry"), pos("a1", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_makepolygon($1, $2::geometry[])"));
    ns.add("makepolygon", {pos("a0", "postgis::geometry")}, "postgis::geometry", sql_template("st_makepolygon($1)"));
    // Processing.
    ns.add("buildarea", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_buildarea"));
    // Expects linework that already meets at shared endpoints; lines that merely cross do not form
    // polygons. The node row in add_postgis_rows2 splits crossing lines first.
    ns.add("polygonize", {pos("a0", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_polygonize($1::geometry[])"));
}

}  // namespace zorva::stdlib::catalogue
