SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (CASE WHEN ("t0"."sep") IS NULL THEN NULL ELSE string_to_array('a,b', "t0"."sep") END),
    (CASE WHEN ("t0"."sep") IS NULL THEN NULL ELSE string_to_array("t0"."text", "t0"."sep") END),
    (strpos("t0"."text", '') != 0),
    (strpos('abc', "t0"."word") != 0)
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
