SELECT ROW("_f0", "_f1") AS result, "_f0" AS "kept", "_f1" AS "dropped" FROM (SELECT "public"."next_positive"((1)::int8) AS "_f0", "public"."next_positive"(((-1))::int8) AS "_f1" OFFSET 0) AS _obj
