SELECT (
    'default::Member'::text,
    "t0"."id"::uuid,
    "t0"."email"::text,
    "_value0"."v"
) AS result
FROM "public"."Member" AS "t0"
CROSS JOIN LATERAL (SELECT (SELECT count(*)
FROM "public"."Loan" AS "t2"
WHERE ("t2"."member_id" = "t0"."id")) AS "v" OFFSET 0) AS "_value0"
WHERE ("t0"."email" <> 'lee@x')
ORDER BY ("_value0"."v") ASC NULLS LAST, "t0"."email" ASC
