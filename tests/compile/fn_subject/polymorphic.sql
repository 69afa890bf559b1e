SELECT (
    "t0"."__type__",
    "t0"."id"::uuid,
    "t0"."age"::int8
) AS result
FROM "public"."aged"() AS "t0"
ORDER BY "t0"."age" ASC NULLS LAST
