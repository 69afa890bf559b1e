SELECT (
    'default::Loan'::text,
    "t0"."id"::uuid,
    "t0"."note"::text
) AS result
FROM "public"."Loan" AS "t0"
WHERE ((SELECT "t1"."nick"
FROM "public"."Member" AS "t1"
WHERE ("t1"."id" = "t0"."member_id")) IS NOT DISTINCT FROM (NULL)::text)
ORDER BY "t0"."note" ASC
