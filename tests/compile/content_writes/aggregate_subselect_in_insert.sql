INSERT INTO "public"."User" ("name", "age") VALUES ('zed', (SELECT count(*) FROM (SELECT ROW(
    "t1"."id"::uuid
) AS result
FROM "public"."Tag" AS "t1") _agg))
RETURNING ROW(
    "id"::uuid
) AS result
