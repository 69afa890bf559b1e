WITH
"x__u0__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['bob', 'dee']))
),
"x__u0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "x__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'ann')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"x__u0" AS (
    SELECT * FROM "x__u0__ids"
),
"x__u1__ids" AS (
SELECT "t0".* FROM "public"."Admin" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY['bob', 'dee']))
),
"x__u1__ml_add_0" AS (
INSERT INTO "public"."Admin.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "x__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'ann')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"x__u1" AS (
    SELECT * FROM "x__u1__ids"
),
"x" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "x__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "x__u1"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid,
    "t2"."name"::text,
    (SELECT count(*) FROM (SELECT ROW() AS result
FROM (SELECT "source", "target" FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "x__u0__ml_add_0") UNION ALL SELECT * FROM "x__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target" FROM (SELECT * FROM "public"."Admin.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "x__u1__ml_add_0") UNION ALL SELECT * FROM "x__u1__ml_add_0") AS "_jp") AS "t3"
WHERE ("t3"."source" = "t2"."id")) _agg),
    ('bob' = ANY(ARRAY(SELECT "t5"."name" FROM (SELECT (t2).*) AS "t4"
JOIN (SELECT "source", "target" FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "x__u0__ml_add_0") UNION ALL SELECT * FROM "x__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target" FROM (SELECT * FROM "public"."Admin.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "x__u1__ml_add_0") UNION ALL SELECT * FROM "x__u1__ml_add_0") AS "_jp") AS "t6" ON "t6"."source" = "t4"."id"
JOIN (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t5" ON "t5"."id" = "t6"."target"
WHERE ("t4"."id" = "t2"."id"))))
) AS result
FROM "x" AS "t2"
ORDER BY "t2"."name" ASC
