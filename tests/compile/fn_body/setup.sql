-- The schema's functions exactly as the DDL export writes them
-- (SchemaFunctions.BodiesCompiledByTheQueryCompiler checks that it does).
CREATE OR REPLACE FUNCTION "public"."who"("__zorva_json_globals__" jsonb)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    SELECT ((((__zorva_json_globals__ ->> 'default::current_user')::text)))::text
$$;
CREATE OR REPLACE FUNCTION "public"."who2"("__zorva_json_globals__" jsonb)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    SELECT "public"."who"((__zorva_json_globals__))
$$;
CREATE OR REPLACE FUNCTION "public"."greet"("n" text)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    SELECT ('hi ' || $1)
$$;
CREATE OR REPLACE FUNCTION "public"."adults"()
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$
    SELECT "id", "name", "email", "age", "best_friend_id" FROM (
        SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."age" >= 18)
    ) AS "_returned"
$$;
CREATE OR REPLACE FUNCTION "public"."tags"("__zorva_json_globals__" jsonb)
RETURNS int8[]
LANGUAGE SQL STABLE
AS $$
    SELECT (((case when jsonb_typeof(__zorva_json_globals__ -> 'default::ids') = 'array' then coalesce((select array_agg(value::int8) from jsonb_array_elements_text(__zorva_json_globals__ -> 'default::ids') as value), '{}'::int8[]) else null end)))::int8[]
$$;
CREATE OR REPLACE FUNCTION "public"."quoted"("__zorva_json_globals__" jsonb)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    SELECT ((((__zorva_json_globals__ ->> 'default::o''k')::text)))::text
$$;
CREATE OR REPLACE FUNCTION "public"."first"()
RETURNS text
LANGUAGE SQL STABLE
AS $$
    WITH "__global__default::first_name" AS (
SELECT 'ann' AS "value"
)
SELECT ((SELECT "value" FROM "__global__default::first_name") || '!')
$$;
CREATE OR REPLACE FUNCTION "public"."by_id"("id" uuid)
RETURNS TABLE("id" uuid, "name" text, "email" text, "age" int8, "best_friend_id" uuid)
LANGUAGE SQL STABLE
AS $$
    SELECT "id", "name", "email", "age", "best_friend_id" FROM (
        SELECT * FROM "public"."User" AS "t0"
WHERE ("t0"."id" = $1)
    ) AS "_returned"
$$;
CREATE OR REPLACE FUNCTION "public"."next_positive"("n" int8)
RETURNS int8
LANGUAGE SQL IMMUTABLE
AS $$
    SELECT ($1 + 1)
WHERE ($1 > 0)
$$;
CREATE OR REPLACE FUNCTION "public"."hello"("__zorva_json_globals__" jsonb, "n" text)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    SELECT (($2 || ' from ') || ((((__zorva_json_globals__ ->> 'default::current_user')::text)))::text)
$$;
CREATE OR REPLACE FUNCTION "public"."age_of"("n" text)
RETURNS int8
LANGUAGE SQL STABLE
AS $$
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."age" AS v
    FROM "public"."User" AS "t0"
WHERE (("t0"."name" = $1) AND ("t0"."age" IS NOT NULL))) AS _scalar
) AS "_fn"
$$;
CREATE OR REPLACE FUNCTION "public"."friend_count"("u" uuid)
RETURNS int8
LANGUAGE SQL STABLE
AS $$
    SELECT (SELECT count("t1"."id")
FROM "public"."User" AS "t0"
JOIN "public"."User.friends" AS "t2" ON "t2"."source" = "t0"."id"
JOIN "public"."User" AS "t1" ON "t1"."id" = "t2"."target"
WHERE ("t0"."id" = $1))
$$;
CREATE OR REPLACE FUNCTION "public"."user_names"()
RETURNS SETOF text
LANGUAGE SQL STABLE
AS $$
    SELECT "v" FROM (
    SELECT ROW(v) AS result, v FROM (SELECT "t0"."name" AS v
    FROM "public"."User" AS "t0") AS _scalar
) AS "_fn"
$$;
CREATE OR REPLACE FUNCTION "public"."shout"("n" text)
RETURNS text
LANGUAGE SQL STABLE
AS $$
    WITH
"y" AS (
SELECT ROW(v) AS result, v FROM (SELECT ($1 || '!') AS v) AS _scalar
)
SELECT "v" FROM "y"
$$;
