// Versions and query encoding on arbitrary bytes: comparison is antisymmetric and reflexive, and the
// encoded query is made only of bytes the encoding keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zu/search/queryencoding.h"
#include "zu/version.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find('|');
    std::string_view a = input.substr(0, cut);
    std::string_view b = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    zu::Version va{std::string(a)}, vb{std::string(b)};
    if (sign(va.compare(vb)) != -sign(vb.compare(va))) std::abort();
    if (va.compare(va) != 0 || !va.equals(std::string(a))) std::abort();
    (void)zu::Version::integerValue(a);

    // Every output byte is one the encoding keeps ("%" and hex digits included), and each other input
    // byte grew by exactly two.
    std::string encoded = zu::search::encodeQuery(input);
    size_t kept = 0;
    for (char c : input)
        if (zu::search::encodeQuery(std::string_view(&c, 1)).size() == 1) ++kept;
    if (encoded.size() != kept + 3 * (input.size() - kept)) std::abort();
    if (zu::search::encodeQuery(encoded) != encoded) std::abort();
    return 0;
}
