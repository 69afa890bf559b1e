WITH
"_for_n"("v") AS (VALUES ('ann'::text), ('dee'::text)),
"_nested_dml_0__ids__u0" AS (
MERGE INTO "public"."User" AS "t0"
USING (SELECT * FROM "_for_n" WHERE NOT EXISTS (SELECT FROM "_for_n"
JOIN "public"."User" AS "t0" ON ("t0"."name" = "_for_n"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_n"
ON ("t0"."name" = "_for_n"."v")
WHEN MATCHED THEN UPDATE SET "age" = 7
RETURNING "t0"."id", "t0"."name", "t0"."email", "t0"."age", "t0"."address", "t0"."point", "t0"."best_friend_id"
),
"_nested_dml_0__ids__u1" AS (
MERGE INTO "public"."Admin" AS "t0"
USING (SELECT * FROM "_for_n" WHERE NOT EXISTS (SELECT FROM "_for_n"
JOIN "public"."Admin" AS "t0" ON ("t0"."name" = "_for_n"."v")
GROUP BY "t0"."id" HAVING CASE WHEN count(*) > 1 THEN "_zorva".assert(FALSE, 'object ' || "t0"."id" || ' of default::User is updated by more than one iteration of the for loop: nothing was written') ELSE FALSE END)) AS "_for_n"
ON ("t0"."name" = "_for_n"."v")
WHEN MATCHED THEN UPDATE SET "age" = 7
RETURNING "t0"."id", "t0"."name", "t0"."email", "t0"."age", "t0"."address", "t0"."point", "t0"."best_friend_id"
),
"_nested_dml_0__ids" AS (
SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__ids__u0"
UNION ALL
SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "_nested_dml_0__ids__u1"
),
"_nested_dml_0" AS (
    SELECT * FROM "_nested_dml_0__ids"
)
SELECT (
    "t2"."__type__",
    "t2"."id"::uuid
) AS result
FROM "_nested_dml_0" AS "t2"
WHERE ("_zorva"."assert_exists"(ARRAY(SELECT "t1"."id" FROM "_nested_dml_0" AS "t1")) IS NOT NULL)
