SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT ("t1"."address")."city"
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND (("t1"."address")."city" IS NOT NULL)))
) AS result
FROM "public"."User" AS "t0"
WHERE ((SELECT ("t2"."address")."street"
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t0"."id") AND (("t2"."address")."street" IS NOT NULL))) = 'Rue A')
