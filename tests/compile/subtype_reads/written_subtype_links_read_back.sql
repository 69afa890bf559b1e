WITH
"_dml__u0__ids" AS (
SELECT "t1".* FROM "public"."User" AS "t1"
WHERE ("t1"."name" = 'dee')
),
"_dml__u0__ml_add_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__u0__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t2"
WHERE ("t2"."name" = 'cy')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_dml__u0" AS (
    SELECT * FROM "_dml__u0__ids"
),
"_dml__u1__ids" AS (
SELECT "t1".* FROM "public"."Admin" AS "t1"
WHERE ("t1"."name" = 'dee')
),
"_dml__u1__ml_add_0" AS (
INSERT INTO "public"."Admin.friends" ("source", "target")
SELECT "t1"."id", "_v"."id" FROM "_dml__u1__ids" AS "t1" CROSS JOIN LATERAL (SELECT "t2"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t2"
WHERE ("t2"."name" = 'cy')) AS "_v"
ON CONFLICT DO NOTHING
RETURNING *
),
"_dml__u1" AS (
    SELECT * FROM "_dml__u1__ids"
),
"_dml" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_dml__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_dml__u1"
)
SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            "t3"."__type__",
            "t3"."id"::uuid,
            "t3"."name"::text
        )::record
    FROM (SELECT "source", "target" FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u0__ml_add_0") UNION ALL SELECT * FROM "_dml__u0__ml_add_0") AS "_jp" UNION ALL SELECT "source", "target" FROM (SELECT * FROM "public"."Admin.friends" AS "_jw" WHERE ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_dml__u1__ml_add_0") UNION ALL SELECT * FROM "_dml__u1__ml_add_0") AS "_jp") AS "jt"
    INNER JOIN (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t3"
    ON "t3".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t3"."name" ASC)
) AS result
FROM "_dml" AS "t0"
