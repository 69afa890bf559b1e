SELECT (abs(((-2147483648))::int8), abs((((-2147483647) - 1))::int8), abs(((-2147483648))::int8)) AS result
