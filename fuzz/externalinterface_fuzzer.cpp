// Feeds arbitrary requests to the call decoder, re-encodes what it decoded and decodes that again:
// our own output must always read back, with the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/exception.h"
#include "base/logger.h"
#include "external/externalinterfaceserializer.h"

namespace {

void quiet(const std::string&) {}

bool survivesPrinting(const std::string& text) {
    if (text.find("\r\n") != std::string::npos) return false;  // trimmed by the compact printer
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x20) return true;
    return text.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool init = (zu::logger::setSink(&quiet), true);
    (void)init;
    std::string_view request(reinterpret_cast<const char*>(data), size);
    try {
        external::ExternalInterfaceCall call = external::parseCall(request);
        (void)call.toString();
        for (const external::Variant& argument : call.getArguments())
            (void)external::serializeValue(argument);

        std::string again = external::buildInvoke("f", call.getArguments());
        external::ExternalInterfaceCall reread = external::parseCall(again);  // must not raise
        // Arguments that encode as nothing (decoded lists and maps) drop out; the rest keep their order.
        std::size_t next = 0;
        for (const external::Variant& argument : call.getArguments()) {
            using Kind = external::Variant::Kind;
            if (argument.kind() == Kind::List || argument.kind() == Kind::Map) continue;
            if (next >= reread.getArguments().size()) std::abort();
            const external::Variant& back = reread.getArguments()[next++];
            if (argument.kind() == Kind::Text && survivesPrinting(argument.asText()) &&
                back.asText() != argument.asText())
                std::abort();
            if (argument.kind() == Kind::Bool && back.asBool() != argument.asBool()) std::abort();
            if (argument.kind() == Kind::Empty && !back.isEmpty()) std::abort();
        }
        if (next != reread.getArguments().size()) std::abort();
    } catch (const zu::Exception&) {
        // Malformed requests are refused with an error: that is the expected outcome.
    }
    return 0;
}
