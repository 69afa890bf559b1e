SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (CASE WHEN ((-100) % "t0"."age") <> 0 AND (((-100) % "t0"."age") < 0) <> ("t0"."age" < 0) THEN ((-100) % "t0"."age") + "t0"."age" ELSE ((-100) % "t0"."age") END)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
