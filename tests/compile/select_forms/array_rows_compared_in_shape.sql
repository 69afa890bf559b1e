SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (SELECT coalesce(bool_or((("_unnested"."v") = ARRAY['b'])), false) FROM (SELECT "_zorva"."re_match_all"('[a-z]', "t0"."name") AS "v") AS "_unnested")
) AS result
FROM "public"."User" AS "t0"
ORDER BY "t0"."name" ASC
