SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (CASE WHEN ((ARRAY[10, 20])::int8[]) IS NULL OR (("t0"."n" * 10)) IS NULL THEN NULL ELSE coalesce(array_position((ARRAY[10, 20])::int8[], ("t0"."n" * 10)) - 1, -1) END)::int8,
    (CASE WHEN (("t0"."n" * 10)) IS NULL THEN NULL ELSE ((ARRAY[10, 20])::int8[] @> (ARRAY[("t0"."n" * 10), ((ARRAY[10, 20])::int8[])[1]])[1:1]) END),
    (CASE WHEN ((ARRAY[10, 20])::int8[]) IS NULL OR ((CASE WHEN ("t0"."n") < 0 THEN cardinality((ARRAY[10, 20])::int8[]) + ("t0"."n") ELSE ("t0"."n") END)) IS NULL THEN NULL ELSE coalesce(((ARRAY[10, 20])::int8[])[(CASE WHEN ("t0"."n") < 0 THEN cardinality((ARRAY[10, 20])::int8[]) + ("t0"."n") ELSE ("t0"."n") END) + 1], 0) END),
    (CASE WHEN ("t0"."word") IS NULL OR (2) IS NULL THEN NULL ELSE array_fill("t0"."word", ARRAY[2::int]) END),
    (CASE WHEN ('q') IS NULL OR ("t0"."word") IS NULL THEN NULL ELSE array_replace(ARRAY['p', 'q'], 'q', "t0"."word") END),
    (CASE WHEN (ARRAY['p', 'q']) IS NULL OR (1) IS NULL OR ("t0"."word") IS NULL THEN NULL ELSE ((ARRAY['p', 'q'])[1:1] || ARRAY["t0"."word"] || (ARRAY['p', 'q'])[1 + 2:]) END),
    (CASE WHEN (ARRAY['p']) IS NULL OR (0) IS NULL OR ("t0"."word") IS NULL THEN NULL ELSE ((ARRAY['p'])[1:0] || ARRAY["t0"."word"] || (ARRAY['p'])[0 + 1:]) END),
    CASE WHEN ("t0"."tags" IS NOT NULL) THEN (ARRAY['p'] || "t0"."tags") ELSE NULL END
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
