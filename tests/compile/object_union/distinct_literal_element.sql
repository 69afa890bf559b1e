SELECT "result" FROM (
SELECT DISTINCT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    'lit'::text
) AS result, "t0"."name" AS "_sort0"
FROM (
    SELECT * FROM "public"."User"
    UNION ALL
    SELECT * FROM "public"."User"
) AS "t0"
) AS "_distinct"
ORDER BY ("_sort0") ASC
