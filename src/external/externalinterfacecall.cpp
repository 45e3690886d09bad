/*
 * Renders a decoded call as text for the log, with toString laying out the lines and
 * argumentToString supplying the text of each argument.
 */
#include "external/externalinterfacecall.h"

#include "external/exactdecimal.h"
#include "external/shortesttext.h"

namespace external {

std::string ExternalInterfaceCall::argumentToString(const Variant& argument) const {
    using Kind = Variant::Kind;
    switch (argument.kind()) {
        case Kind::Empty: return "null";
        case Kind::Bool: return argument.asBool() ? "true" : "false";
        case Kind::Text: return argument.asText();
        case Kind::Int: return std::to_string(argument.asInt());
        case Kind::Float: return shortestText(argument.asFloat());
        case Kind::Double: return shortestText(argument.asDouble());
        // 18 significant digits: enough to show what the movie sent without binary noise.
        case Kind::Real: return generalText(argument.asReal(), 18);
        default: return {};
    }
}

std::string ExternalInterfaceCall::toString() const {
    std::string out = "Function name: " + name_ + "\n";
    // A call without arguments ends after the name line, with no "Arguments:" heading.
    if (arguments_.empty()) return out;
    out += "Arguments:\n";
    for (const Variant& argument : arguments_) {
        // The kind is tested here because an empty result from argumentToString is ambiguous: an
        // empty text still gets its line, holding just the tab, while a kind without a text form
        // gets none.
        switch (argument.kind()) {
            case Variant::Kind::Empty:
            case Variant::Kind::Bool:
            case Variant::Kind::Text:
            case Variant::Kind::Int:
            case Variant::Kind::Float:
            case Variant::Kind::Double:
            case Variant::Kind::Real: out += "\t" + argumentToString(argument) + "\n"; break;
            default: break;
        }
    }
    return out;
}

}  // namespace external
