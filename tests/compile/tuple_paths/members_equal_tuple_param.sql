SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN (((SELECT ("t1"."point")."x"
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND (("t1"."point")."x" IS NOT NULL))) IS NOT NULL) AND ((SELECT ("t2"."point")."y"
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t0"."id") AND (("t2"."point")."y" IS NOT NULL))) IS NOT NULL)) THEN (ROW((SELECT ("t1"."point")."x"
FROM "public"."User" AS "t1"
WHERE (("t1"."id" = "t0"."id") AND (("t1"."point")."x" IS NOT NULL))), (SELECT ("t2"."point")."y"
FROM "public"."User" AS "t2"
WHERE (("t2"."id" = "t0"."id") AND (("t2"."point")."y" IS NOT NULL)))) = ROW((((($1)::jsonb->0)) #>> '{}')::int8, (((($1)::jsonb->1)) #>> '{}')::int8)) ELSE NULL END
