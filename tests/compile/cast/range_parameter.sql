SELECT ((($1)::int8range @> (ARRAY[3, lower(($1)::int8range)])[1]), (($1)::int8range @> (ARRAY[5, lower(($1)::int8range)])[1])) AS result
