SELECT ROW("_f0", "_f1") AS result, "_f0" AS "orders", "_f1" AS "n" FROM (SELECT ARRAY(SELECT (
    "t0"."id"::uuid,
    "t0"."qty"::int8,
    (SELECT (
        "t1"."__type__",
        "t1"."id"::uuid,
        "t1"."name"::text
    )
    FROM (
    SELECT 'default::User'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."User"
    UNION ALL
    SELECT 'default::Admin'::text AS "__type__", "id", "name", "email", "age", "address", "point", "best_friend_id" FROM "public"."Admin"
) AS "t1"
    WHERE "t0"."owner_id" = "t1"."id")
) FROM "public"."Order" AS "t0") AS "_f0", (SELECT count(*) FROM (SELECT ROW(
    "t2"."id"::uuid
) AS result
FROM "public"."Order" AS "t2") _agg) AS "_f1") AS _obj
