SELECT (
    'default::User'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    ARRAY(SELECT "t1"."v" FROM (SELECT unnest(array_remove(($1)::"public"."Address_t"[], NULL)) AS "v") AS "t1"),
    ARRAY(SELECT ("t3"."v")."city" FROM (SELECT unnest((ARRAY(SELECT "t2"."v" FROM (SELECT unnest(array_remove(($1)::"public"."Address_t"[], NULL)) AS "v") AS "t2"))::"public"."Address_t"[]) AS "v") AS "t3"),
    (SELECT coalesce(count("_s"."v"), NULL) FROM (SELECT unnest(($1)::"public"."Address_t"[]) AS "v") AS "_s"),
    (SELECT "_s"."v" FROM (SELECT unnest(($1)::"public"."Address_t"[]) AS "v") AS "_s" WHERE NOT ("_s"."v" IS NULL) ORDER BY "_s"."v" DESC LIMIT 1)
) AS result
FROM "public"."User" AS "t0"
WHERE ("t0"."name" = 'ann')
