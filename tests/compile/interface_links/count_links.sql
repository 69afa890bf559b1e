SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT "source", "target" FROM "public"."A.tags" UNION ALL SELECT "source", "target" FROM "public"."B.tags" UNION ALL SELECT "source", "target" FROM "public"."C.tags") AS "t1"
WHERE ("t1"."source" = "t0"."id")) _agg)
) AS result
FROM (
    SELECT 'default::A'::text AS "__type__", "id", "title", "n" FROM "public"."A"
    UNION ALL
    SELECT 'default::B'::text AS "__type__", "id", "title", "n" FROM "public"."B"
    UNION ALL
    SELECT 'default::C'::text AS "__type__", "id", "title", "n" FROM "public"."C"
) AS "t0"
ORDER BY "t0"."id" ASC
