/*
 * Assembles calls as plain text without quoting or checking arguments: call_sql chooses the form
 * by implementation kind and leaves templates to fill, while signature works from the row alone.
 */
#include "stdlib/call_sql.hpp"

#include <cctype>

namespace zorva::stdlib::testing {

std::string fill(std::string_view templ, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '$' && i + 1 < templ.size() && std::isdigit(static_cast<unsigned char>(templ[i + 1]))) {
            std::size_t n = 0;
            // Takes all the digits, so $12 is argument 12 and not $1 followed by a 2.
            while (i + 1 < templ.size() && std::isdigit(static_cast<unsigned char>(templ[i + 1]))) {
                n = n * 10 + static_cast<std::size_t>(templ[++i] - '0');
            }
            // Numbers start at 1; $0 wraps around to a huge index, so at() throws for it as it
            // does for a missing argument. Inserted text is not scanned again.
            out += args.at(n - 1);
        } else {
            out += templ[i];
        }
    }
    return out;
}

std::string call_sql(const FnDescriptor& d, const std::vector<std::string>& args) {
    const auto& impl = d.implementation;
    switch (impl.kind) {
        case FnImpl::Kind::Function: {
            std::string out = std::string(impl.text) + "(";
            for (std::size_t i = 0; i < args.size(); ++i) out += (i > 0 ? ", " : "") + args[i];
            return out + ")";
        }
        case FnImpl::Kind::Template: return fill(impl.text, args);
        // The outer parentheses keep the call one operand when a cast such as ::text follows.
        case FnImpl::Kind::Operator: return "(" + args.at(0) + " " + std::string(impl.text) + " " + args.at(1) + ")";
        default: return {};
    }
}

// Tests also find overloads by comparing this text exactly, so spacing and type names matter.
std::string signature(const FnDescriptor& d) {
    std::string out = std::string(d.namespace_) + "::" + std::string(d.name) + "(";
    for (std::size_t i = 0; i < d.params.size(); ++i) out += (i > 0 ? ", " : "") + d.params[i].type.vexl_name();
    return out + ")";
}

}  // namespace zorva::stdlib::testing
