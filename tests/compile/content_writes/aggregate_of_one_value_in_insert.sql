INSERT INTO "public"."User" ("name", "score") VALUES ('zed', (SELECT avg(v) FROM (SELECT (3.0::float8)) AS _set(v)))
RETURNING (
    'default::User'::text,
    "id"::uuid
) AS result
