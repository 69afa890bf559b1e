SELECT (
    'default::Sample'::text,
    "t0"."id"::uuid,
    "t0"."name"::text,
    (("t0"."day" + "_zorva"."date_duration_in"('P1M')))::date,
    ((('P1M')::interval + "t0"."day"))::date,
    (("t0"."day" - "_zorva"."date_duration_in"('P31D')))::date,
    trim(to_json((("t0"."day" + "_zorva"."date_duration_in"('P1D')))::date)::text, '"')
) AS result
FROM "public"."Sample" AS "t0"
ORDER BY "t0"."name" ASC
