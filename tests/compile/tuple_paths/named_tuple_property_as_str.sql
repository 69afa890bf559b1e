SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ((to_jsonb("t0"."address")) #>> '{}')::text,
    ((to_jsonb("t0"."point")) #>> '{}')::text
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
