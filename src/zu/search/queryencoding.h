#pragma once
// Percent-encoding of the search text for the "q" parameter.
#include <string>
#include <string_view>

namespace zu::search {

// Letters, digits and -_.!~*'();/?:@&=+$,% stay; every other byte becomes "%" and two lowercase hex digits.
std::string encodeQuery(std::string_view text);

}  // namespace zu::search
