WITH
"t" AS (
    SELECT "result", "result" AS v FROM (
SELECT (1, ROW(2, ARRAY[3, 4]::int8[])) AS result
    ) AS "_tuple"
)
SELECT ROW(v) AS result, v FROM (SELECT _zorva.array_subscript((SELECT ARRAY(SELECT ("_e"."v")::int8 FROM jsonb_array_elements_text(to_jsonb("result") #> '{f2,f2}') AS "_e"("v")) FROM "t"), (1)::bigint) AS v OFFSET 0) AS _scalar WHERE v IS DISTINCT FROM NULL
