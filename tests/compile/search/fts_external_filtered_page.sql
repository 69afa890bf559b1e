SELECT (
    NULL::text,
    ROW(
    'default::Article'::text,
    "t0"."id"::uuid,
    "t0"."title"::text
    )::record,
    "_os"."score"
) AS result
FROM "public"."Article" AS "t0"
JOIN UNNEST($1::uuid[], $2::float8[]) AS "_os"("id", "score")
    ON "_os"."id" = "t0"."id"
WHERE (("t0"."title" <> 'Red shoes for walking'))
ORDER BY "_os"."score" DESC
LIMIT 1
