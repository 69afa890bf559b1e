SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    array_remove((SELECT array_agg(v) FROM (SELECT "t0"."text" UNION ALL SELECT "t0"."word" UNION ALL SELECT 'z') AS _set(v)), NULL),
    array_remove((SELECT array_agg(v) FROM (SELECT "t0"."sep" UNION ALL SELECT "t0"."text") AS _set(v)), NULL)
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
