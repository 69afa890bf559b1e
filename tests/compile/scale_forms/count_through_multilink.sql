SELECT (
    'default::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    COALESCE("_value0"."v", 0)
) AS result
FROM "public"."Tag" AS "t0"
LEFT JOIN (SELECT "t3"."target" AS "k", count(*) AS "v"
FROM "public"."Book.tags" AS "t3"
GROUP BY 1) AS "_value0" ON "_value0"."k" = "t0"."id"
ORDER BY (COALESCE("_value0"."v", 0)) DESC NULLS LAST, "t0"."name" ASC
