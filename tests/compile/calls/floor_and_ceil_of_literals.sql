SELECT v AS result, v FROM (SELECT ARRAY[floor((2.7::float8)), ceil((2.1::float8)), floor((-(2.5::float8))), ((7)::int8), (floor(((2.7::float8))::float4))::float8] AS v) AS _raw
