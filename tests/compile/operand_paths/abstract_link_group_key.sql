SELECT (
    NULL::text,
    "t2"."name",
    ARRAY['venue']::text[],
    array_agg(ROW(
            'default::Ticket'::text,
            "t0"."id"::uuid,
            "t0"."code"::text
        )::record ORDER BY "t0"."code" ASC)
) AS "result"
FROM "public"."Ticket" AS "t0"
LEFT JOIN "public"."Event" AS "t1" ON "t1"."id" = "t0"."event_id"
LEFT JOIN "public"."Venue" AS "t2" ON "t2"."id" = "t1"."venue_id"
GROUP BY "t2"."name"
