"""The compiler's scan (compile_scan.py) as a test: golden and generated queries, run on
the scratch server, end in no internal error and no SQL the server refuses, and the checked
ones (scan_oracle.py) give the rows, and leave the tables, that their answer says."""

import compile_scan


def test_no_query_ends_in_an_internal_error_or_refused_sql(server_dsn):
    unexplained, report = compile_scan.run(server_dsn)
    print(report)
    assert not unexplained, report
