SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."point" = ANY(ARRAY[(ROW(3, 4))::"public"."t_7523445c9ee4c37f"]))
