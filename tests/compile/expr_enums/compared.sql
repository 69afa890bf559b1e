SELECT ROW(v) AS result, v FROM (SELECT ('Red'::"public"."Color" = 'Green'::"public"."Color") AS v) AS _scalar
