SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."title"::text
) AS result
FROM (
    SELECT 'default::A'::text AS "__type__", "id", "title", "n" FROM "public"."A"
    UNION ALL
    SELECT 'default::B'::text AS "__type__", "id", "title", "n" FROM "public"."B"
    UNION ALL
    SELECT 'default::C'::text AS "__type__", "id", "title", "n" FROM "public"."C"
) AS "t0"
WHERE EXISTS((SELECT 1
FROM (SELECT "source", "target" FROM "public"."A.tags" UNION ALL SELECT "source", "target" FROM "public"."B.tags" UNION ALL SELECT "source", "target" FROM "public"."C.tags") AS "t1"
WHERE (("t1"."source" = "t0"."id") AND EXISTS((SELECT 1
FROM "public"."Tag" AS "t2"
WHERE (("t2"."id" = "t1"."target") AND ("t2"."name" = 'blue')))))))
