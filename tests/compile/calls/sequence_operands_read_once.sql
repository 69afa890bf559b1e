SELECT ((nextval('"public"."Counter_seq"') % ($1)::int8), (floor((nextval('"public"."Counter_seq"'))::numeric(39,20) / (($1)::int8)))::int8) AS result WHERE (($1)::int8 IS NOT NULL)
