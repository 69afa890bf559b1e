SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN ((("t0"."point")."x" IS NOT NULL) AND (("t0"."point")."y" IS NOT NULL)) THEN (ROW(("t0"."point")."x", ("t0"."point")."y") IN (ROW(1, 2), ROW(3, 4))) ELSE NULL END
ORDER BY "t0"."name" ASC
