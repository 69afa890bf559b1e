SELECT ((('-7.5')::numeric % 2), (('7.5')::numeric % ('-2')::numeric)) AS result
