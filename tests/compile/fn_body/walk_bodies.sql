SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    "public"."age_of"(("t0"."name")::text),
    "public"."friend_count"(("t0"."id")::uuid)
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
