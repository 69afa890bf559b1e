SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text
) AS result
FROM "public"."User" AS "t0"
WHERE CASE WHEN ((("t0"."point")."x" IS NOT NULL) AND (("t0"."point")."y" IS NOT NULL)) THEN (ROW(("t0"."point")."x", ("t0"."point")."y") = ROW((((($1)::jsonb->0)) #>> '{}')::int8, (((($1)::jsonb->1)) #>> '{}')::int8)) ELSE NULL END
