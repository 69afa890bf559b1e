SELECT (((((2.5::float8))::numeric % (2)::numeric))::float8, ((((-(2.5::float8)))::numeric % (2)::numeric))::float8, (((7)::numeric % ((2.5::float8))::numeric))::float8) AS result
