SELECT (
    'default::Book'::text,
    "t0"."id"::uuid,
    "t0"."title"::text,
    CASE WHEN (("t0"."dims")."length_cm" IS NOT NULL) THEN (ROW(("t0"."dims")."length_cm", "t0"."year") = ROW((((($1)::jsonb->0)) #>> '{}')::int4, (((($1)::jsonb->1)) #>> '{}')::int4)) ELSE NULL END
) AS result
FROM "public"."Book" AS "t0"
ORDER BY "t0"."title" ASC
