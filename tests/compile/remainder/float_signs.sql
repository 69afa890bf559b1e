SELECT ((((((-(2.5::float8)))::text)::numeric % (2)::numeric))::float8, (((((2.5::float8))::text)::numeric % ((-2))::numeric))::float8) AS result
