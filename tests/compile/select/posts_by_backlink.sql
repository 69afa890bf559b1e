SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::Post'::text,
            "t1"."id"::uuid,
            "t1"."title"::text
        )::record
    FROM "public"."Post" AS "t1"
    WHERE "t1"."author_id" = "t0".id)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = $1)
ORDER BY "t0"."name" ASC
