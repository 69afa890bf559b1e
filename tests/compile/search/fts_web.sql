SELECT (
    NULL::text,
    ROW(
    'default::Article'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
    )::record,
    ts_rank("t0"."__search__", websearch_to_tsquery('english', $1))
) AS result
FROM "public"."Article" AS "t0"
WHERE "t0"."__search__" @@ websearch_to_tsquery('english', $1)
ORDER BY ts_rank("t0"."__search__", websearch_to_tsquery('english', $1)) DESC
