SELECT (
    'library::Tag'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "library"."Tag" AS "t0"
WHERE ("t0"."name" = ANY(ARRAY(SELECT (("t1"."v") #>> '{}')::text FROM unnest(ARRAY(SELECT jsonb_array_elements(($1)::jsonb))) AS "t1"("v"))))
ORDER BY "t0"."name" ASC
