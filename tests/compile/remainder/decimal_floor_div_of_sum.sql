SELECT (floor(round((((($1)::numeric + ($2)::numeric))::numeric), 1000) / (($3)::numeric)), floor(round((((-(($1)::numeric + ($2)::numeric)))::numeric), 1000) / (($3)::numeric))) AS result
