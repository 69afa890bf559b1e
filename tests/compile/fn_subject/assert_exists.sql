SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."adults"() AS "t0"
WHERE (cardinality("_zorva"."assert_exists"(ARRAY(SELECT "id" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."adults"() AS "t1"
) AS "_rows"))) >= 0)
