#pragma once
// The five predefined XML entities, as the movie writes and reads them.
#include <string>
#include <string_view>

namespace external {

// " > < & ' become &quot; &gt; &lt; &amp; &apos;; every other byte is copied.
std::string encodeEntities(std::string_view text);
// &amp; &apos; &gt; &lt; &quot; become their characters; any other '&' (numeric references
// included) is copied unchanged.
std::string decodeEntities(std::string_view text);

}  // namespace external
