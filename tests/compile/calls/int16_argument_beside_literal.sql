SELECT v AS result, v FROM (SELECT ARRAY[(($1)::int2 & 1), bit_count((($1)::int2 & (-1))::int4::bit(16)), bit_count((($1)::int2 & 70000)::bit(32))] AS v) AS _raw
