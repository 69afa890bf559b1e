SELECT "result" FROM (
SELECT DISTINCT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result, "t0"."name" AS "_sort0"
FROM "public"."get_user"(($1)::uuid) AS "t0"
) AS "_distinct"
ORDER BY ("_sort0") ASC
