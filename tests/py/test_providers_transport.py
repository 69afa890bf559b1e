"""embed_text's HTTP transport: redirects, TLS, proxies from the environment,
the time-out and cancellation."""

import asyncio
import ssl
import subprocess
import time

import pytest

from http_fakes import endpoint, no_proxy_settings, ok, response, wait_for  # noqa: F401  (fixtures)
from zorva._core import embed_text

PREFIX = "model provider request failed: "


def redirect(status, location):
    return response(b"HTTP/1.1 %d Redirect" % status, b"", [b"Location: " + location.encode()])


async def failure(*args, **kwargs):
    with pytest.raises(Exception) as info:
        await embed_text(*args, **kwargs)
    return info.value


@pytest.mark.asyncio
async def test_ten_redirects_are_followed_and_the_eleventh_is_refused(endpoint):
    def script(request):
        hop = len(server.requests)
        return redirect(307, f"/hop{hop}") if hop <= 10 else ok()

    server = endpoint(script)
    assert await embed_text("openai", server.url("/v1"), "m", "t") == [0.5]
    assert len(server.requests) == 11

    server = endpoint(lambda r: redirect(307, f"/hop{len(server.requests)}"))
    error = await failure("openai", server.url("/v1"), "m", "t")
    assert str(error) == f"{PREFIX}error following redirect for url ({server.url('/hop10')})"
    assert len(server.requests) == 11


@pytest.mark.asyncio
@pytest.mark.parametrize("other_port", [False, True])
async def test_a_307_repeats_the_post_and_keeps_the_key_to_the_same_server_only(endpoint, other_port):
    target = endpoint() if other_port else None
    server = endpoint(
        lambda r: redirect(307, (target.url() if other_port else "") + "/moved") if r.line.startswith(b"POST /v1") else ok()
    )
    assert await embed_text("openai", server.url("/v1"), "m", "t", api_key="sk-1") == [0.5]
    moved = (target if other_port else server).requests[-1]
    assert moved.line == b"POST /moved HTTP/1.1"
    assert moved.body == b'{"model":"m","input":["t"]}'
    assert moved.header_lines(b"authorization") == ([] if other_port else [b"Authorization: Bearer sk-1"])


@pytest.mark.asyncio
@pytest.mark.parametrize("location", ["ftp://127.0.0.1/x", "file:///etc/passwd"])
async def test_redirects_to_other_schemes_are_refused(endpoint, location):
    server = endpoint(lambda r: redirect(302, location))
    error = await failure("openai", server.url(), "m", "t")
    assert str(error) == f"{PREFIX}builder error for url ({location})"


@pytest.fixture
def self_signed(tmp_path):
    key, cert = tmp_path / "key.pem", tmp_path / "cert.pem"
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key), "-out", str(cert),
         "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
        check=True, capture_output=True,
    )
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


@pytest.mark.asyncio
async def test_tls_verifies_the_peer(endpoint, self_signed):
    server = endpoint(tls=self_signed)
    error = await failure("openai", server.url(), "m", "t")
    assert str(error) == f"{PREFIX}error sending request for url (https://127.0.0.1:{server.port}/embeddings)"
    assert server.requests == []


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "variables, through_proxy",
    [
        ({"http_proxy": "{proxy}"}, True),
        ({"http_proxy": "{proxy}", "NO_PROXY": "127.0.0.1"}, False),
        ({"http_proxy": "{proxy}", "no_proxy": "127.0.0.1"}, False),
        ({"all_proxy": "{proxy}"}, True),
        # libcurl reads only the lower-case name for http.
        ({"HTTP_PROXY": "{proxy}"}, False),
    ],
)
async def test_proxies_come_from_the_environment(endpoint, monkeypatch, variables, through_proxy):
    origin, proxy = endpoint(), endpoint()
    for name, value in variables.items():
        monkeypatch.setenv(name, value.format(proxy=proxy.url()))
    assert await embed_text("openai", origin.url("/v1"), "m", "t") == [0.5]
    if through_proxy:
        assert origin.requests == []
        assert [r.line for r in proxy.requests] == [f"POST {origin.url('/v1/embeddings')} HTTP/1.1".encode()]
    else:
        assert proxy.requests == []
        assert [r.line for r in origin.requests] == [b"POST /v1/embeddings HTTP/1.1"]


@pytest.mark.asyncio
async def test_cancelling_aborts_the_request_and_closes_the_connection(endpoint):
    server = endpoint(lambda r: None)  # never answers
    pending = embed_text("openai", server.url(), "m", "t")
    assert await wait_for(server.received)
    pending.cancel()
    with pytest.raises(asyncio.CancelledError):
        await pending
    assert await wait_for(server.client_closed)


@pytest.mark.asyncio
async def test_a_server_that_never_answers_times_out_after_60_seconds(endpoint):
    server = endpoint(lambda r: None)
    started = time.monotonic()
    error = await failure("openai", server.url("/v1"), "m", "t")
    assert time.monotonic() - started >= 59
    assert str(error) == f"{PREFIX}error sending request for url (http://127.0.0.1:{server.port}/v1/embeddings)"
    assert await wait_for(server.client_closed)
