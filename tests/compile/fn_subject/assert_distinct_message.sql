SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."older"(1) AS "t0"
WHERE (("t0"."name" = 'bob') AND (cardinality("_zorva"."assert_distinct"(ARRAY(SELECT "id" FROM (
    SELECT 'default::User'::text AS "__type__", * FROM "public"."older"(1) AS "t1"
) AS "_rows"), 'twice')) >= 0))
