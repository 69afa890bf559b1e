/*
 * Builds the request body by appending to one string, without a JSON tree; with no texts the list
 * comes out as "input":[].
 */
#include "common/text/json_string.hpp"
#include "providers/records.hpp"

namespace zorva::providers {

std::string to_json(const EmbeddingsRequest& request) {
    std::string out;
    // The fixed text and the model's quotes take 23 bytes; the texts grow the string.
    out.reserve(request.model.size() + 24);
    out += "{\"model\":";
    text::append_json_string(out, request.model);
    out += ",\"input\":[";
    bool first = true;
    for (const std::string& item : request.input) {
        if (!first) out += ',';
        first = false;
        text::append_json_string(out, item);
    }
    out += "]}";
    return out;
}

}  // namespace zorva::providers
