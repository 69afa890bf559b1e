INSERT INTO "public"."User" ("name", "age") VALUES ('zed', (SELECT count(*) FROM (SELECT (
    'default::Tag'::text,
    "t1"."id"::uuid
) AS result
FROM "public"."Tag" AS "t1") _agg))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
