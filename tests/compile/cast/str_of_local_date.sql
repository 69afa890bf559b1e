SELECT ROW(v) AS result, v FROM (SELECT trim(to_json("_zorva"."to_local_date"('2024-01-02'))::text, '"') AS v) AS _scalar
