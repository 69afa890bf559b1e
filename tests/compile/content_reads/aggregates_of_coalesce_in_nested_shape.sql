SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT ROW(
            'default::User'::text,
            "t1"."id"::uuid,
            "t1"."name"::text,
            (SELECT count("_s"."v") FROM unnest(array_remove(ARRAY[COALESCE("t1"."email", "t1"."name")], NULL)) AS "_s"("v")),
            (SELECT coalesce(sum("_s"."v")::int8, 0) FROM unnest(array_remove(ARRAY[COALESCE("t1"."age", 0)], NULL)) AS "_s"("v")),
            (SELECT max("_s"."v") FROM unnest(array_remove(ARRAY[COALESCE("t1"."email", "t1"."name")], NULL)) AS "_s"("v")),
            (SELECT coalesce(array_agg("_s"."v"), '{}') FROM unnest(array_remove(ARRAY[COALESCE("t1"."age", 0)], NULL)) AS "_s"("v"))
        )::record
    FROM "public"."User.friends" AS "jt"
    INNER JOIN "public"."User" AS "t1"
    ON "t1".id = "jt".target
    WHERE "jt".source = "t0".id
ORDER BY "t1"."name" ASC)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
