// The postgis rows at registry positions 487 to 642, in registry order. The namespace is
// split over several files only so that they compile in parallel; the comments name the
// theme of each run of rows.
#include "core/stdlib/catalogue/catalogue.hpp"

namespace zorva::stdlib::catalogue {

// Continues the namespace after add_postgis_rows1; add_postgis has to call the parts in that
// order, since the rows are simply appended. Some overloads differ only in the type of one
// argument, such as buffer with an int64 or a str in third place, and there the ::int4 cast also
// steers PostgreSQL to the matching function.
void add_postgis_rows2(std::vector<FnDescriptor>& out) {
    Namespace ns(out, "postgis");
    // Processing.
    ns.add("clusterintersecting", {pos("a0", "array<postgis::geometry>")}, "array<postgis::geometry>",
        sql_template("st_clusterintersecting($1::geometry[])"));
    // a1 is a distance, and closeness chains: if A is within a1 of B and B within a1 of C, all
    // three share a cluster even when A and C are farther apart. An element of the returned array
    // is the collection for one cluster.
    ns.add("clusterwithin", {pos("a0", "array<postgis::geometry>"), pos("a1", "float64")}, "array<postgis::geometry>",
        sql_template("st_clusterwithin($1::geometry[], $2)"));
    ns.add("linemerge", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_linemerge"));
    // With true, only lines that run in the same direction are joined; with false, or without the
    // flag, a line may be reversed to fit.
    ns.add("linemerge", {pos("a0", "postgis::geometry"), pos("a1", "bool")}, "postgis::geometry",
        function("st_linemerge"));
    // Affine transforms.
    ns.add("affine", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64"),
        pos("a4", "float64"), pos("a5", "float64"), pos("a6", "float64"), pos("a7", "float64"), pos("a8", "float64"),
        pos("a9", "float64"), pos("a10", "float64"), pos("a11", "float64"), pos("a12", "float64")},
        "postgis::geometry", function("st_affine"));
    // The planar form computes x' = a1*x + a2*y + a5 and y' = a3*x + a4*y + a6 and leaves z alone.
    // With 1, 0, 0, 1, 10, 20 the point (1, 2) moves to (11, 22).
    ns.add("affine", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64"),
        pos("a4", "float64"), pos("a5", "float64"), pos("a6", "float64")}, "postgis::geometry", function("st_affine"));
    ns.add("rotate", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_rotate"));
    // The angle is in radians, counter-clockwise; a2 and a3 are the x and y of the centre, where
    // the two-argument overload turns about (0, 0). Turning (2, 1) by pi/2 about (1, 1) gives (1,
    // 2).
    ns.add("rotate", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64")},
        "postgis::geometry", function("st_rotate"));
    ns.add("rotate", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "postgis::geometry")},
        "postgis::geometry", function("st_rotate"));
    ns.add("rotatez", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_rotatez"));
    ns.add("rotatex", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_rotatex"));
    ns.add("rotatey", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_rotatey"));
    ns.add("translate", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"),
        pos("a3", "float64")}, "postgis::geometry", function("st_translate"));
    ns.add("translate", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geometry", function("st_translate"));
    ns.add("scale", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry")}, "postgis::geometry",
        function("st_scale"));
    // origin is the point that stays fixed. Scaling (3, 3) by 2 about (1, 1) gives (5, 5), where
    // scaling about (0, 0) gives (6, 6).
    ns.add("scale", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry"),
        pos("origin", "postgis::geometry")}, "postgis::geometry", function("st_scale"));
    ns.add("scale", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "float64")},
        "postgis::geometry", function("st_scale"));
    ns.add("scale", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")}, "postgis::geometry",
        function("st_scale"));
    // The shift is applied before the scaling: x' = (x + a1) * a3 and y' = (y + a2) * a4. With 1,
    // 1, 2, 2 the point (1, 2) becomes (4, 6), not (3, 5).
    ns.add("transscale", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"),
        pos("a3", "float64"), pos("a4", "float64")}, "postgis::geometry", function("st_transscale"));
    // Spatial reference systems.
    ns.add("get_proj4_from_srid", {pos("a0", "int64")}, "str", sql_template("get_proj4_from_srid($1::int4)"));
    // Only replaces the SRID label; the coordinates stay as they are. The transform rows are the
    // ones that recompute them.
    ns.add("setsrid", {pos("geom", "postgis::geometry"), pos("srid", "int64")}, "postgis::geometry",
        sql_template("st_setsrid($1, $2::int4)"));
    ns.add("setsrid", {pos("geog", "postgis::geography"), pos("srid", "int64")}, "postgis::geography",
        sql_template("st_setsrid($1, $2::int4)"));
    ns.add("srid", {pos("geom", "postgis::geometry")}, "int64", function("st_srid"));
    ns.add("srid", {pos("geog", "postgis::geography")}, "int64", function("st_srid"));
    // This is the lower-level function beneath the transform overloads: a1 and a2 describe the
    // source and target systems, and a3 is just the SRID put on the result.
    ns.add("postgis_transform_geometry", {pos("geom", "postgis::geometry"), pos("a1", "str"), pos("a2", "str"),
        pos("a3", "int64")}, "postgis::geometry", sql_template("postgis_transform_geometry($1, $2, $3, $4::int4)"));
    ns.add("postgis_srs_codes", {pos("auth_name", "str")}, "str", function("postgis_srs_codes"));
    // The source system is taken from the geometry's own SRID, so an input with SRID 0 makes the
    // database raise an error; the overloads with from_proj do without that lookup.
    ns.add("transform", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_transform($1, $2::int4)"));
    ns.add("transform", {pos("geom", "postgis::geometry"), pos("to_proj", "str")}, "postgis::geometry",
        sql_template("st_transform($1, $2)"));
    // A target given as text carries no SRID, so the result has SRID 0 and needs setsrid before it
    // can be combined with labelled geometries.
    ns.add("transform", {pos("geom", "postgis::geometry"), pos("from_proj", "str"), pos("to_proj", "str")},
        "postgis::geometry", sql_template("st_transform($1, $2, $3)"));
    // Has the same argument count as the row above, so the type of the last argument decides;
    // $3::int4 leads PostgreSQL to the SRID overload and not the text one.
    ns.add("transform", {pos("geom", "postgis::geometry"), pos("from_proj", "str"), pos("to_srid", "int64")},
        "postgis::geometry", sql_template("st_transform($1, $2, $3::int4)"));
    // forward picks the direction: true corresponds to transformpipeline and false to
    // inversetransformpipeline. to_srid only labels the result, as the pipeline itself defines the
    // calculation.
    ns.add("postgis_transform_pipeline_geometry", {pos("geom", "postgis::geometry"), pos("pipeline", "str"),
        pos("forward", "bool"), pos("to_srid", "int64")},
        "postgis::geometry", sql_template("postgis_transform_pipeline_geometry($1, $2, $3, $4::int4)"));
    ns.add("transformpipeline", {pos("geom", "postgis::geometry"), pos("pipeline", "str")}, "postgis::geometry",
        sql_template("st_transformpipeline($1, $2)"));
    ns.add("transformpipeline", {pos("geom", "postgis::geometry"), pos("pipeline", "str"), pos("to_srid", "int64")},
        "postgis::geometry", sql_template("st_transformpipeline($1, $2, $3::int4)"));
    ns.add("inversetransformpipeline", {pos("geom", "postgis::geometry"), pos("pipeline", "str")}, "postgis::geometry",
        sql_template("st_inversetransformpipeline($1, $2)"));
    ns.add("inversetransformpipeline", {pos("geom", "postgis::geometry"), pos("pipeline", "str"),
        pos("to_srid", "int64")}, "postgis::geometry", sql_template("st_inversetransformpipeline($1, $2, $3::int4)"));
    // System functions.
    ns.add("postgis_version", {}, "optional<str>", function("postgis_version"));
    // The empty braces give an empty parameter list, so Namespace::add builds a row without
    // parameters. The version rows are declared optional, which leaves room for a null, as when
    // PostGIS was built without the component asked about.
    ns.add("postgis_liblwgeom_version", {}, "optional<str>", function("postgis_liblwgeom_version"));
    ns.add("postgis_proj_version", {}, "optional<str>", function("postgis_proj_version"));
    ns.add("postgis_proj_compiled_version", {}, "optional<str>", function("postgis_proj_compiled_version"));
    ns.add("postgis_wagyu_version", {}, "optional<str>", function("postgis_wagyu_version"));
    ns.add("postgis_scripts_installed", {}, "optional<str>", function("postgis_scripts_installed"));
    ns.add("postgis_lib_version", {}, "optional<str>", function("postgis_lib_version"));
    ns.add("postgis_scripts_released", {}, "optional<str>", function("postgis_scripts_released"));
    ns.add("postgis_geos_version", {}, "optional<str>", function("postgis_geos_version"));
    ns.add("postgis_geos_compiled_version", {}, "optional<str>", function("postgis_geos_compiled_version"));
    ns.add("postgis_lib_revision", {}, "optional<str>", function("postgis_lib_revision"));
    ns.add("postgis_svn_version", {}, "optional<str>", function("postgis_svn_version"));
    ns.add("postgis_libxml_version", {}, "optional<str>", function("postgis_libxml_version"));
    ns.add("postgis_scripts_build_date", {}, "optional<str>", function("postgis_scripts_build_date"));
    ns.add("postgis_lib_build_date", {}, "optional<str>", function("postgis_lib_build_date"));
    ns.add("postgis_full_version", {}, "optional<str>", function("postgis_full_version"));
    // Bounding boxes.
    ns.add("to_box2d", {pos("a0", "postgis::geometry")}, "postgis::box2d", function("box2d"));
    // Going to box2d discards the z range, and to_box3d cannot bring it back: a box converted both
    // ways ends with z from 0 to 0.
    ns.add("to_box2d", {pos("a0", "postgis::box3d")}, "postgis::box2d", function("box2d"));
    ns.add("to_box3d", {pos("a0", "postgis::geometry")}, "postgis::box3d", function("box3d"));
    ns.add("to_box3d", {pos("a0", "postgis::box2d")}, "postgis::box3d", function("box3d"));
    // Processing.
    ns.add("simplify", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_simplify"));
    ns.add("simplify", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "bool")}, "postgis::geometry",
        function("st_simplify"));
    // The tolerance here is an area, not a distance: a vertex goes when the triangle it forms with
    // its neighbours is smaller than a1. In (0 0, 5 1, 10 0) that triangle has area 5, so a1 = 6
    // removes the middle vertex.
    ns.add("simplifyvw", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_simplifyvw"));
    ns.add("seteffectivearea", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_seteffectivearea($1)"));
    ns.add("seteffectivearea", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        sql_template("st_seteffectivearea($1, $2)"));
    // Writes the effective area of a vertex, the measure simplifyvw uses, into its M value when a2
    // is 1. A later filterbym can then simplify to different levels without computing the areas
    // again.
    ns.add("seteffectivearea", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "int64")},
        "postgis::geometry", sql_template("st_seteffectivearea($1, $2, $3::int4)"));
    ns.add("filterbym", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "optional<postgis::geometry>",
        function("st_filterbym"));
    // A vertex stays when its M lies from a1 to a2, both ends included; the shorter overload has
    // no upper limit. M is dropped from the result unless the a3 flag of the next overload is
    // true.
    ns.add("filterbym", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "optional<postgis::geometry>", function("st_filterbym"));
    ns.add("filterbym", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"), pos("a3", "bool")},
        "optional<postgis::geometry>", function("st_filterbym"));
    ns.add("chaikinsmoothing", {pos("a0", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_chaikinsmoothing($1)"));
    // A pass cuts the corners and roughly doubles the number of points, so PostGIS accepts only 1
    // to 5 passes.
    ns.add("chaikinsmoothing", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "postgis::geometry",
        sql_template("st_chaikinsmoothing($1, $2::int4)"));
    ns.add("chaikinsmoothing", {pos("a0", "postgis::geometry"), pos("a1", "int64"), pos("a2", "bool")},
        "postgis::geometry", sql_template("st_chaikinsmoothing($1, $2::int4, $3)"));
    // Editors.
    ns.add("snaptogrid", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64"),
        pos("a3", "float64"), pos("a4", "float64")}, "postgis::geometry", function("st_snaptogrid"));
    // a1 and a2 are cell sizes here, but in the five-parameter row above they are the grid origin
    // and the sizes are a3 and a4. Size 10 sends x = 14 to 10 with origin 0 and to 15 with origin
    // 5.
    ns.add("snaptogrid", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geometry", function("st_snaptogrid"));
    ns.add("snaptogrid", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_snaptogrid"));
    ns.add("snaptogrid", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "float64"),
        pos("a3", "float64"), pos("a4", "float64"), pos("a5", "float64")},
        "postgis::geometry", function("st_snaptogrid"));
    ns.add("segmentize", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_segmentize"));
    // The limit is in metres for geography and in coordinate units for geometry, so the same
    // number can mean very different densities in the two overloads.
    ns.add("segmentize", {pos("geog", "postgis::geography"), pos("max_segment_length", "float64")},
        "postgis::geography", function("st_segmentize"));
    // Linear referencing.
    ns.add("lineinterpolatepoint", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_lineinterpolatepoint"));
    // a1 is a fraction of the length from 0 to 1, not a distance: 0.25 on a line of 8 km lies 2 km
    // from its start. PostGIS rejects values outside that range.
    ns.add("lineinterpolatepoint", {pos("a0", "postgis::geography"), pos("a1", "float64")}, "postgis::geography",
        function("st_lineinterpolatepoint"));
    ns.add("lineinterpolatepoint", {pos("a0", "postgis::geography"), pos("a1", "float64"), pos("use_spheroid", "bool")},
        "postgis::geography", function("st_lineinterpolatepoint"));
    ns.add("lineinterpolatepoint", {pos("a0", "str"), pos("a1", "float64")}, "optional<postgis::geometry>",
        function("st_lineinterpolatepoint"));
    ns.add("lineinterpolatepoints", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_lineinterpolatepoints"));
    // repeat is true when left out: a1 = 0.25 then gives points at 0.25, 0.5, 0.75 and 1, while
    // false gives only the first of them.
    ns.add("lineinterpolatepoints", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("repeat", "bool")},
        "postgis::geometry", function("st_lineinterpolatepoints"));
    ns.add("lineinterpolatepoints", {pos("a0", "postgis::geography"), pos("a1", "float64")}, "postgis::geography",
        function("st_lineinterpolatepoints"));
    // The third argument is use_spheroid, while in the geometry row a third bool is repeat. A call
    // that passes one bool therefore means different things depending on the type of a0.
    ns.add("lineinterpolatepoints", {pos("a0", "postgis::geography"), pos("a1", "float64"),
        pos("use_spheroid", "bool")}, "postgis::geography", function("st_lineinterpolatepoints"));
    ns.add("lineinterpolatepoints", {pos("a0", "postgis::geography"), pos("a1", "float64"), pos("use_spheroid", "bool"),
        pos("repeat", "bool")}, "postgis::geography", function("st_lineinterpolatepoints"));
    ns.add("lineinterpolatepoints", {pos("a0", "str"), pos("a1", "float64")}, "optional<postgis::geometry>",
        function("st_lineinterpolatepoints"));
    ns.add("linesubstring", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geometry", function("st_linesubstring"));
    ns.add("linesubstring", {pos("a0", "postgis::geography"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geography", function("st_linesubstring"));
    ns.add("linesubstring", {pos("a0", "str"), pos("a1", "float64"), pos("a2", "float64")},
        "optional<postgis::geometry>", function("st_linesubstring"));
    // The inverse of lineinterpolatepoint: the line comes first, the point second, and the result
    // is the fraction at which the line is closest to the point. For (0 0, 10 0) and the point (4,
    // 3) it is 0.4.
    ns.add("linelocatepoint", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_linelocatepoint"));
    ns.add("linelocatepoint", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography")}, "float64",
        function("st_linelocatepoint"));
    ns.add("linelocatepoint", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography"),
        pos("use_spheroid", "bool")}, "float64", function("st_linelocatepoint"));
    ns.add("linelocatepoint", {pos("a0", "str"), pos("a1", "str")}, "optional<float64>",
        function("st_linelocatepoint"));
    // M runs evenly along the length from a1 at the start to a2 at the end: 0 and 100 give 50 at a
    // vertex halfway along.
    ns.add("addmeasure", {pos("a0", "postgis::geometry"), pos("a1", "float64"), pos("a2", "float64")},
        "postgis::geometry", function("st_addmeasure"));
    // Trajectories.
    ns.add("closestpointofapproach", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry")}, "float64",
        function("st_closestpointofapproach"));
    // The inputs are trajectories, lines whose M grows from vertex to vertex and is read as time.
    // closestpointofapproach returns the M of the nearest moment and this row the distance at it,
    // so tracks that cross at different times can still have a distance above 0.
    ns.add("distancecpa", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry")}, "float64",
        function("st_distancecpa"));
    ns.add("cpawithin", {pos("a0", "postgis::geometry"), pos("a1", "postgis::geometry"), pos("a2", "float64")}, "bool",
        function("st_cpawithin"));
    ns.add("isvalidtrajectory", {pos("a0", "postgis::geometry")}, "bool", function("st_isvalidtrajectory"));
    // Overlay.
    ns.add("intersection", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_intersection"));
    // gridsize is the spacing, in coordinate units, of the grid on which the result's vertices are
    // placed; both inputs still need the same SRID.
    ns.add("intersection", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("gridsize", "float64")}, "postgis::geometry", function("st_intersection"));
    ns.add("intersection", {pos("a0", "postgis::geography"), pos("a1", "postgis::geography")}, "postgis::geography",
        function("st_intersection"));
    ns.add("intersection", {pos("a0", "str"), pos("a1", "str")}, "postgis::geometry", function("st_intersection"));
    // Processing.
    ns.add("buffer", {pos("geom", "postgis::geometry"), pos("radius", "float64")}, "postgis::geometry",
        sql_template("st_buffer($1, $2)"));
    ns.add("buffer", {pos("geom", "postgis::geometry"), pos("radius", "float64"), pos("options", "str")},
        "postgis::geometry", sql_template("st_buffer($1, $2, $3)"));
    // quadsegs is the number of segments per quarter circle, so 2 turns the buffer of a point into
    // a polygon with 4 * 2 = 8 sides. The str overload can say the same with 'quad_segs=2'.
    ns.add("buffer", {pos("geom", "postgis::geometry"), pos("radius", "float64"), pos("quadsegs", "int64")},
        "postgis::geometry", sql_template("st_buffer($1, $2, $3::int4)"));
    // For geography the radius is in metres. PostGIS buffers in a planar projection that it picks
    // and converts back, so results for very large shapes are less exact.
    ns.add("buffer", {pos("a0", "postgis::geography"), pos("a1", "float64")}, "postgis::geography",
        sql_template("st_buffer($1, $2)"));
    ns.add("buffer", {pos("a0", "postgis::geography"), pos("a1", "float64"), pos("a2", "int64")}, "postgis::geography",
        sql_template("st_buffer($1, $2, $3::int4)"));
    ns.add("buffer", {pos("a0", "postgis::geography"), pos("a1", "float64"), pos("a2", "str")}, "postgis::geography",
        sql_template("st_buffer($1, $2, $3)"));
    ns.add("buffer", {pos("a0", "str"), pos("a1", "float64")}, "postgis::geometry", sql_template("st_buffer($1, $2)"));
    ns.add("buffer", {pos("a0", "str"), pos("a1", "float64"), pos("a2", "int64")}, "postgis::geometry",
        sql_template("st_buffer($1, $2, $3::int4)"));
    ns.add("buffer", {pos("a0", "str"), pos("a1", "float64"), pos("a2", "str")}, "postgis::geometry",
        sql_template("st_buffer($1, $2, $3)"));
    ns.add("minimumboundingcircle", {pos("inputgeom", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_minimumboundingcircle($1)"));
    ns.add("minimumboundingcircle", {pos("inputgeom", "postgis::geometry"), pos("segs_per_quarter", "int64")},
        "postgis::geometry", sql_template("st_minimumboundingcircle($1, $2::int4)"));
    ns.add("orientedenvelope", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_orientedenvelope"));
    // The sign picks the side: positive is left of the line's direction, negative right.
    // Offsetting a line from (0, 0) to (10, 0) by 2 gives one at y = 2.
    ns.add("offsetcurve", {pos("line", "postgis::geometry"), pos("distance", "float64")}, "postgis::geometry",
        function("st_offsetcurve"));
    ns.add("offsetcurve", {pos("line", "postgis::geometry"), pos("distance", "float64"), pos("params", "str")},
        "postgis::geometry", function("st_offsetcurve"));
    ns.add("generatepoints", {pos("area", "postgis::geometry"), pos("npoints", "int64")}, "postgis::geometry",
        sql_template("st_generatepoints($1, $2::int4)"));
    ns.add("generatepoints", {pos("area", "postgis::geometry"), pos("npoints", "int64"), pos("seed", "int64")},
        "postgis::geometry", sql_template("st_generatepoints($1, $2::int4, $3::int4)"));
    ns.add("convexhull", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_convexhull"));
    ns.add("simplifypreservetopology", {pos("a0", "postgis::geometry"), pos("a1", "float64")}, "postgis::geometry",
        function("st_simplifypreservetopology"));
    // Validity.
    ns.add("isvalidreason", {pos("a0", "postgis::geometry")}, "str", sql_template("st_isvalidreason($1)"));
    ns.add("isvalidreason", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "str",
        sql_template("st_isvalidreason($1, $2::int4)"));
    ns.add("isvalid", {pos("a0", "postgis::geometry"), pos("a1", "int64")}, "bool",
        sql_template("st_isvalid($1, $2::int4)"));
    ns.add("isvalid", {pos("a0", "postgis::geometry")}, "bool", sql_template("st_isvalid($1)"));
    // Measurement.
    ns.add("hausdorffdistance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_hausdorffdistance"));
    // a2 is the fraction by which segments are split before vertices are compared, so 0.5 cuts a
    // segment in two. Without it only the given vertices count, which can misjudge the distance
    // for long segments.
    ns.add("hausdorffdistance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("a2", "float64")}, "float64", function("st_hausdorffdistance"));
    ns.add("frechetdistance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "float64",
        function("st_frechetdistance"));
    ns.add("frechetdistance", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("a2", "float64")}, "float64", function("st_frechetdistance"));
    // Overlay.
    ns.add("difference", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_difference"));
    // Keeps what is in geom1 but not in geom2, so the order matters: for lines covering 0 to 10
    // and 6 to 12 it leaves 0 to 6, and swapped 10 to 12.
    ns.add("difference", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("gridsize", "float64")}, "postgis::geometry", function("st_difference"));
    // Accessors.
    ns.add("boundary", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_boundary"));
    ns.add("points", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_points"));
    // Overlay.
    ns.add("symdifference", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_symdifference"));
    ns.add("symdifference", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"),
        pos("gridsize", "float64")}, "postgis::geometry", function("st_symdifference"));
    // Performs the same operation as symdifference, but its result is declared optional here, so
    // the two names are not interchangeable in type.
    ns.add("symmetricdifference", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")},
        "optional<postgis::geometry>", function("st_symmetricdifference"));
    ns.add("union", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_union($1, $2)"));
    ns.add("union", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("gridsize", "float64")},
        "postgis::geometry", sql_template("st_union($1, $2, $3)"));
    // Merges the elements of one array value, unlike the aggregate st_union, which works across
    // rows. The cast marks the argument as an array and so selects this form.
    ns.add("union", {pos("a0", "array<postgis::geometry>")}, "postgis::geometry",
        sql_template("st_union($1::geometry[])"));
    ns.add("unaryunion", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_unaryunion"));
    ns.add("unaryunion", {pos("a0", "postgis::geometry"), pos("gridsize", "float64")}, "postgis::geometry",
        function("st_unaryunion"));
    // Editors.
    ns.add("removerepeatedpoints", {pos("geom", "postgis::geometry")}, "postgis::geometry",
        function("st_removerepeatedpoints"));
    ns.add("removerepeatedpoints", {pos("geom", "postgis::geometry"), pos("tolerance", "float64")}, "postgis::geometry",
        function("st_removerepeatedpoints"));
    // Overlay.
    ns.add("clipbybox2d", {pos("geom", "postgis::geometry"), pos("box", "postgis::box2d")}, "postgis::geometry",
        function("st_clipbybox2d"));
    ns.add("subdivide", {pos("geom", "postgis::geometry")}, "postgis::geometry", sql_template("st_subdivide($1)"));
    // maxvertices caps the vertices of a piece, not the number of pieces; PostGIS rejects values
    // below 5.
    ns.add("subdivide", {pos("geom", "postgis::geometry"), pos("maxvertices", "int64")}, "postgis::geometry",
        sql_template("st_subdivide($1, $2::int4)"));
    ns.add("subdivide", {pos("geom", "postgis::geometry"), pos("maxvertices", "int64"), pos("gridsize", "float64")},
        "postgis::geometry", sql_template("st_subdivide($1, $2::int4, $3)"));
    // Rounds vertices to multiples of gridsize, as snaptogrid does, but also repairs what the
    // rounding breaks, so polygonal results stay valid and thin parts may vanish.
    ns.add("reduceprecision", {pos("geom", "postgis::geometry"), pos("gridsize", "float64")}, "postgis::geometry",
        function("st_reduceprecision"));
    // Validity.
    ns.add("makevalid", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_makevalid"));
    ns.add("makevalid", {pos("geom", "postgis::geometry"), pos("params", "str")}, "postgis::geometry",
        function("st_makevalid"));
    ns.add("cleangeometry", {pos("a0", "postgis::geometry")}, "postgis::geometry", function("st_cleangeometry"));
    // Overlay.
    ns.add("split", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_split"));
    // The result is a collection of two parts: first the paths that both inputs run in the same
    // direction, then those they run in opposite directions.
    ns.add("sharedpaths", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry")}, "postgis::geometry",
        function("st_sharedpaths"));
    // Editors.
    ns.add("snap", {pos("geom1", "postgis::geometry"), pos("geom2", "postgis::geometry"), pos("a2", "float64")},
        "postgis::geometry", function("st_snap"));
    // Relationship tests.
    ns.add("relatematch", {pos("a0", "str"), pos("a1", "str")}, "bool", function("st_relatematch"));
    // Overlay.
    ns.add("node", {pos("g", "postgis::geometry")}, "postgis::geometry", function("st_node"));
    // Processing.
    ns.add("delaunaytriangles", {pos("g1", "postgis::geometry")}, "postgis::geometry",
        sql_template("st_delaunaytriangles($1)"));
    ns.add("delaunaytriangles", {pos("g1", "postgis::geometry"), pos("tolerance", "float64")}, "postgis::geometry",
        sql_template("st_delaunaytriangles($1, $2)"));
    // flags picks the form of the output: 0 for a collection of polygons, 1 for the edges as a
    // multiline, 2 for a TIN. tolerance merges vertices that lie close together.
    ns.add("delaunaytriangles", {pos("g1", "postgis::geometry"), pos("tolerance", "float64"), pos("flags", "int64")},
        "postgis::geometry", sql_template("st_delaunaytriangles($1, $2, $3::int4)"));
    // Stays inside the polygon and keeps its edges, whereas delaunaytriangles looks only at the
    // vertices and can cover area outside a concave shape.
    ns.add("triangulatepolygon", {pos("g1", "postgis::geometry")}, "postgis::geometry",
        function("st_triangulatepolygon"));
}

}  // namespace zorva::stdlib::catalogue
