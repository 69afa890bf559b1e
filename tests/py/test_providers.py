"""embed_text against scripted endpoints: the request it sends, how it reads
the answer, and the errors it raises."""

import asyncio
import inspect
import json

import pytest

from http_fakes import closed_port, endpoint, no_proxy_settings, ok, response  # noqa: F401  (fixtures)
from zorva._core import embed_text

PREFIX = "model provider request failed: "


async def failure(*args, **kwargs):
    with pytest.raises(Exception) as info:
        await embed_text(*args, **kwargs)
    return info.value


@pytest.mark.asyncio
async def test_request_form_and_answer(endpoint):
    server = endpoint(lambda r: ok(b'{"data":[{"index":1,"embedding":[0.5]},{"index":0,"embedding":[0.25]}]}'))
    # The items are put in index order and the last vector is the result.
    assert await embed_text("openai", server.url("/v1//"), "m", "hello") == [0.5]
    [request] = server.requests
    assert request.line == b"POST /v1/embeddings HTTP/1.1"
    assert request.body == b'{"model":"m","input":["hello"]}'
    assert request.header_lines(b"content-type") == [b"Content-Type: application/json"]
    assert request.header_lines(b"authorization") == []
    assert request.header_lines(b"expect") == []


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "key, line",
    [
        (None, None),
        ("", b"Authorization: Bearer "),
        ("sk-1", b"Authorization: Bearer sk-1"),
        # A tab and bytes 128-255 are sent as they are.
        ("sk-\u00e9\t\u00ff", b"Authorization: Bearer sk-\xc3\xa9\t\xc3\xbf"),
    ],
)
async def test_the_key_is_sent_as_a_bearer_token(endpoint, key, line):
    server = endpoint()
    await embed_text("openai", server.url(), "m", "t", api_key=key)
    assert server.requests[0].header_lines(b"authorization") == ([] if line is None else [line])


@pytest.mark.asyncio
@pytest.mark.parametrize("key", ["a\nb", "a\rb", "\x00", "\x7f", "k\x1f"])
async def test_a_key_with_a_control_character_sends_nothing(endpoint, key):
    server = endpoint()
    error = await failure("openai", server.url(), "m", "t", api_key=key)
    assert type(error) is RuntimeError
    assert str(error) == PREFIX + "unexpected response shape from provider: failed to parse header value"
    await asyncio.sleep(0.1)
    assert server.connections == 0


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "base, path",
    [("/v1//", b"/v1/embeddings"), ("/v1", b"/v1/embeddings"), ("/", b"/embeddings"), ("", b"/embeddings")],
)
async def test_the_address_is_the_base_without_trailing_slashes_plus_embeddings(endpoint, base, path):
    server = endpoint()
    await embed_text("openai", server.url(base), "m", "t")
    assert server.requests[0].line == b"POST " + path + b" HTTP/1.1"


@pytest.mark.asyncio
async def test_components_are_32_bit_floats_widened(endpoint):
    server = endpoint(lambda r: ok(b'{"data":[{"index":0,"embedding":[0.1,-2,1e-50]}]}'))
    assert await embed_text("openai", server.url(), "m", "t") == [0.10000000149011612, -2.0, 0.0]


@pytest.mark.asyncio
async def test_texts_and_models_travel_as_json_strings(endpoint):
    server = endpoint()
    text = 'quote " backslash \\ newline \n nul \x00 snowman \u2603'
    await embed_text("openai", server.url(), "m\u00e9", text)
    assert json.loads(server.requests[0].body) == {"model": "m\u00e9", "input": [text]}


@pytest.mark.asyncio
async def test_anthropic_fails_only_when_awaited(endpoint):
    server = endpoint()
    pending = embed_text("anthropic", server.url(), "m", "t")
    assert isinstance(pending, asyncio.Future)
    with pytest.raises(NotImplementedError) as info:
        await pending
    assert str(info.value) == "AnthropicProvider does not support embeddings"
    assert server.connections == 0


@pytest.mark.asyncio
@pytest.mark.parametrize("style", ["Anthropic", "openai", "", "anything"])
async def test_every_other_style_uses_the_openai_form(endpoint, style):
    server = endpoint()
    assert await embed_text(style, server.url(), "m", "t") == [0.5]
    assert len(server.requests) == 1


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "status_line, text",
    [
        (b"HTTP/1.1 401 Unauthorized", "HTTP status client error (401 Unauthorized)"),
        (b"HTTP/1.1 503 Service Unavailable", "HTTP status server error (503 Service Unavailable)"),
        (b"HTTP/1.1 418 Go Away", "HTTP status client error (418 Go Away)"),
        (b"HTTP/1.1 404 ", "HTTP status client error (404 Not Found)"),
        (b"HTTP/1.1 599 ", "HTTP status server error (599 <unknown status code>)"),
        (b"HTTP/1.0 400 Bad Request", "HTTP status client error (400 Bad Request)"),
    ],
)
async def test_error_statuses(endpoint, status_line, text):
    server = endpoint(lambda r: response(status_line, b'{"error":"no"}'))
    error = await failure("openai", server.url("/v1"), "m", "t")
    assert type(error) is RuntimeError
    assert str(error) == f"{PREFIX}{text} for url (http://127.0.0.1:{server.port}/v1/embeddings)"


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "body",
    [
        b'{"data":[{"index":0,"embedding":[0.5]}]} trailing',
        b'{"data":[{"index":0}]}',
        b'{"data":[{"index":-1,"embedding":[0.5]}]}',
        b'{"data":[{"index":0.5,"embedding":[0.5]}]}',
        b'{"data":[{"index":0,"index":0,"embedding":[0.5]}]}',
        b'{"embeddings":[[0.5]]}',
        b"",
        b"not json",
    ],
)
async def test_bodies_that_are_not_an_answer(endpoint, body):
    server = endpoint(lambda r: ok(body))
    error = await failure("openai", server.url(), "m", "t")
    assert type(error) is RuntimeError
    assert str(error) == f"{PREFIX}error decoding response body for url (http://127.0.0.1:{server.port}/embeddings)"


@pytest.mark.asyncio
async def test_other_keys_are_ignored(endpoint):
    body = b'{"object":"list","data":[{"object":"embedding","index":0,"embedding":[1]}],"usage":{"total_tokens":1}}'
    server = endpoint(lambda r: ok(body))
    assert await embed_text("openai", server.url(), "m", "t") == [1.0]


@pytest.mark.asyncio
async def test_an_answer_without_items_is_an_error(endpoint):
    server = endpoint(lambda r: ok(b'{"data":[]}'))
    error = await failure("openai", server.url(), "m", "t")
    assert type(error) is RuntimeError
    assert str(error) == PREFIX + "unexpected response shape from provider: the response's data is empty"


@pytest.mark.asyncio
async def test_a_closed_port():
    port = closed_port()
    error = await failure("openai", f"http://127.0.0.1:{port}/v1", "m", "t")
    assert str(error) == f"{PREFIX}error sending request for url (http://127.0.0.1:{port}/v1/embeddings)"


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "url, text",
    [
        ("not a url", "builder error"),
        ("http://[::1", "builder error"),
        ("127.0.0.1:8080/v1", "builder error"),
        # Only http and https are spoken.
        ("ftp://127.0.0.1/x", "builder error for url (ftp://127.0.0.1/x/embeddings)"),
        ("file:///etc", "builder error for url (file:///etc/embeddings)"),
    ],
)
async def test_addresses_that_cannot_be_requested(url, text):
    error = await failure("openai", url, "m", "t")
    assert type(error) is RuntimeError
    assert str(error) == PREFIX + text


@pytest.mark.asyncio
async def test_the_address_in_messages_is_normalised_and_hides_the_password():
    port = closed_port()
    error = await failure("openai", f"HTTP://user:secret@LOCALHOST:{port}/V1", "m", "t", api_key="sk-secret")
    assert str(error) == f"{PREFIX}error sending request for url (http://user@localhost:{port}/V1/embeddings)"


@pytest.mark.asyncio
@pytest.mark.parametrize(
    "args, kwargs, name",
    [
        ((b"openai", "http://h", "m", "t"), {}, "api_style"),
        (("openai", None, "m", "t"), {}, "api_url"),
        (("openai", "http://h", 1, "t"), {}, "model"),
        (("openai", "http://h", "m", ["t"]), {}, "text"),
        (("openai", "http://h", "m", "t", b"key"), {}, "api_key"),
        (("openai", "http://h", "m"), {"text": "t", "api_key": 5}, "api_key"),
    ],
)
async def test_wrong_argument_types_are_raised_by_the_call(args, kwargs, name):
    with pytest.raises(TypeError) as info:
        embed_text(*args, **kwargs)
    assert f"while processing '{name}'" in getattr(info.value, "__notes__", [])


@pytest.mark.asyncio
async def test_arguments_by_keyword(endpoint):
    server = endpoint()
    result = await embed_text(api_style="openai", api_url=server.url(), model="m", text="t", api_key=None)
    assert result == [0.5]


def test_signature_and_docstring():
    assert str(inspect.signature(embed_text)) == "(api_style, api_url, model, text, api_key=None)"
    assert embed_text.__doc__.startswith("Returns the embedding vector for `text`.")
    assert '"anthropic"' in embed_text.__doc__ and "NotImplementedError" in embed_text.__doc__


@pytest.mark.asyncio
async def test_calls_run_at_once_and_share_nothing(endpoint):
    def echo(request):
        number = float(json.loads(request.body)["input"][0])
        return ok(json.dumps({"data": [{"index": 0, "embedding": [number]}]}).encode())

    server = endpoint(echo)
    calls = [embed_text("openai", server.url(), "m", str(i), api_key=str(i)) for i in range(40)]
    assert await asyncio.gather(*calls) == [[float(i)] for i in range(40)]
    assert server.connections == 40
    for request in server.requests:
        key = json.loads(request.body)["input"][0]
        assert request.header_lines(b"authorization") == [f"Authorization: Bearer {key}".encode()]
