SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (to_jsonb(jsonb_build_object('city', "t0"."name", 'street', 'b'))->'city'),
    (to_jsonb(jsonb_build_object('city', 'a', 'street', "t0"."name"))->'street')
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
