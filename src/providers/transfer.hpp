#pragma once
// Runs one prepared libcurl easy handle to completion on the calling task's
// executor, through libcurl's multi interface driven by Asio: the sockets
// libcurl asks about are watched by the reactor and its timers are Asio
// timers, so no thread ever blocks on the network.
//
// The handle gets its own multi handle, and with it its own connections,
// which end with the transfer. Cancelling the calling task ends the transfer
// at once: the handle is taken out of the multi handle and every connection
// it opened is closed before the operation_aborted error propagates.
//
// The handle must not be in use elsewhere; it may be reused or cleaned up
// once the transfer returns. This sets the handle's close-socket callback.
#include <curl/curl.h>

#include <asio/awaitable.hpp>

namespace zorva::providers {

// libcurl's result for the handle (CURLE_OK when the transfer completed).
asio::awaitable<CURLcode> run_transfer(CURL* easy);

}  // namespace zorva::providers
