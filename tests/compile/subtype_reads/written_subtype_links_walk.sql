WITH
"_nested_dml_0__u0__ids" AS (
SELECT "t0".* FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'dee')
),
"_nested_dml_0__u0__clr_0" AS (
DELETE FROM "public"."User.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_nested_dml_0__u0__ids") AND NOT EXISTS (SELECT 1 FROM "_nested_dml_0__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_nested_dml_0__u0__ml_rep_0" AS (
INSERT INTO "public"."User.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_0__u0__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
),
"_nested_dml_0__u0" AS (
    SELECT * FROM "_nested_dml_0__u0__ids"
),
"_nested_dml_0__u1__ids" AS (
SELECT "t0".* FROM "public"."Admin" AS "t0"
WHERE ("t0"."name" = 'dee')
),
"_nested_dml_0__u1__clr_0" AS (
DELETE FROM "public"."Admin.friends" AS "_jn" WHERE "source" IN (SELECT id FROM "_nested_dml_0__u1__ids") AND NOT EXISTS (SELECT 1 FROM "_nested_dml_0__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v" WHERE "t0"."id" = "_jn"."source" AND "_v"."id" = "_jn"."target")
),
"_nested_dml_0__u1__ml_rep_0" AS (
INSERT INTO "public"."Admin.friends" ("source", "target")
SELECT "t0"."id", "_v"."id" FROM "_nested_dml_0__u1__ids" AS "t0" CROSS JOIN LATERAL (SELECT "t1"."id" FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
WHERE ("t1"."name" = 'cy')) AS "_v"
ON CONFLICT ("source", "target") DO UPDATE SET "source" = EXCLUDED."source"
RETURNING *
),
"_nested_dml_0__u1" AS (
    SELECT * FROM "_nested_dml_0__u1__ids"
),
"_nested_dml_0" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__u1"
)
SELECT ROW("t3"."name") AS result
FROM "_nested_dml_0" AS "t2"
JOIN (SELECT "source", "target" FROM (SELECT * FROM "public"."User.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_nested_dml_0__u0__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__u0__ml_rep_0") UNION ALL SELECT * FROM "_nested_dml_0__u0__ml_rep_0") AS "_jp" UNION ALL SELECT "source", "target" FROM (SELECT * FROM "public"."Admin.friends" AS "_jw" WHERE "_jw"."source" NOT IN (SELECT "id" FROM "_nested_dml_0__u1__ids") AND ("_jw"."source", "_jw"."target") NOT IN (SELECT "source", "target" FROM "_nested_dml_0__u1__ml_rep_0") UNION ALL SELECT * FROM "_nested_dml_0__u1__ml_rep_0") AS "_jp") AS "t4" ON "t4"."source" = "t2"."id"
JOIN (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t3" ON "t3"."id" = "t4"."target"
