WITH "_for_a_loop_variable_whose_name_runs_well_pas"("v") AS (VALUES ('x'::text), ('y'::text)),
"_for_a_loop_variable_whose_name_runs_well_pas__1" AS (
SELECT "_for_a_loop_variable_whose_name_runs_well_pas"."v" AS "_outer", "_vals"."v" AS v
FROM "_for_a_loop_variable_whose_name_runs_well_pas", (VALUES ('1'::text), ('2'::text)) AS "_vals"("v")
),
"_for_dml__ids" AS (
INSERT INTO "public"."User" ("name")
SELECT ("_for_a_loop_variable_whose_name_runs_well_pas__1"."_outer" || "_for_a_loop_variable_whose_name_runs_well_pas__1"."v") FROM "_for_a_loop_variable_whose_name_runs_well_pas__1"
RETURNING *
),
"_for_dml" AS (
    SELECT * FROM "_for_dml__ids"
)
SELECT (
    'default::User'::text,
    "id"::uuid
) AS result
FROM "_for_dml"
