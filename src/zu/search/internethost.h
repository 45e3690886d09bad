#pragma once
// Whether a text names an Internet host: a numeric IPv4 address in any form the Windows address parser
// takes ("3.14" is 3.0.0.14), or a name the system resolver resolves. Waits for the resolver's answer.
#include <string>

namespace zu::search {

bool isInternetHost(const std::string& text);

}  // namespace zu::search
