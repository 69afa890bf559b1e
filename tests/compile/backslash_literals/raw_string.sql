SELECT (E'C:\\new', (E'C:\\new' = E'C:\\new')) AS result
