SELECT v AS result, v FROM (SELECT ARRAY[((((1)::int4::int8 << (20)::int4)::int4))::int8, ((1)::int8 << (40)::int4), ((1099511627776)::int8 >> (40)::int4), ((7)::int8 & (3)::int8)] AS v) AS _raw
