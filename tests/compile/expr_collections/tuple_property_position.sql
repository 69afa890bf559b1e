SELECT (
    'default::Note'::text,
    "t0"."id"::uuid,
    (("t0"."pair")."b" || '!')
) AS result
FROM "public"."Note" AS "t0"
