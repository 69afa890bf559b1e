SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE (NOT (SELECT coalesce(bool_or((("_unnested"."v") = ARRAY['y'])), false) FROM (SELECT "_zorva"."re_match_all"('[a-z]', "t0"."name") AS "v") AS "_unnested"))
ORDER BY "t0"."name" ASC
