"""A compiled `notify` sends on the channel's wire name: a listener on a second
session receives the payload once the sending transaction commits."""

import psycopg

import zorva._core as core


def _schema():
    channels = [
        core.ChannelDescriptor("Events", "default", "events", "scalar", payload_scalar_pg_type="text"),
        # A wire name that looks like a placeholder stays a name.
        core.ChannelDescriptor("Odd", "default", "it's $1", "scalar", payload_scalar_pg_type="text"),
    ]
    return core.SchemaDescriptor(channels=channels)


def _received(pg_dsn, query):
    core.clear_query_cache()
    compiled = core.compile(query, _schema())
    with psycopg.connect(pg_dsn, autocommit=True) as listener, psycopg.connect(pg_dsn, autocommit=True) as sender:
        listener.execute('LISTEN "events"')
        listener.execute('LISTEN "it\'s $1"')
        sender.execute(compiled.sql)
        return [(n.channel, n.payload) for n in listener.notifies(timeout=5, stop_after=1)]


def test_listener_receives_the_payload(pg_dsn):
    assert _received(pg_dsn, "select notify(Events, 'hi')") == [("events", "hi")]


def test_wire_name_is_sent_as_written(pg_dsn):
    assert _received(pg_dsn, "select notify(Odd, 'x')") == [("it's $1", "x")]
