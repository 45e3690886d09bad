/*
 * Swaps five special characters for their XML entities and back, each in one pass from left to
 * right, returning a plain copy when there is nothing to replace. Neither pass looks again at its
 * own output, so decoding an encoded text restores it exactly, even if it already contained
 * entities.
 */
#include "external/docentity.h"

namespace external {
namespace {

std::string_view entityFor(char c) {
    switch (c) {
        case '"': return "&quot;";
        case '>': return "&gt;";
        case '<': return "&lt;";
        case '&': return "&amp;";
        case '\'': return "&apos;";
        // An empty result tells encodeEntities to copy the character itself.
        default: return {};
    }
}

}  // namespace

std::string encodeEntities(std::string_view text) {
    std::size_t first = text.find_first_of("\"><&'");
    if (first == std::string_view::npos) return std::string(text);

    std::string out;
    out.reserve(text.size() + text.size() / 2);
    // Everything before the first special character is copied in one piece.
    out.append(text.substr(0, first));
    for (std::size_t i = first; i < text.size(); ++i) {
        std::string_view entity = entityFor(text[i]);
        if (entity.empty()) {
            out.push_back(text[i]);
            continue;
        }
        // Grow by half again on top of what this replacement needs, as the output tends to keep growing.
        if (out.size() + entity.size() > out.capacity()) out.reserve(out.size() + entity.size() + out.size() / 2);
        out.append(entity);
    }
    return out;
}

std::string decodeEntities(std::string_view text) {
    std::size_t amp = text.find('&');
    if (amp == std::string_view::npos) return std::string(text);

    static constexpr struct {
        std::string_view entity;
        char character;
    } kEntities[] = {{"&amp;", '&'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}};

    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (amp != std::string_view::npos) {
        out.append(text.substr(pos, amp - pos));
        std::string_view rest = text.substr(amp);
        // These defaults cover an '&' that starts no listed entity: it is copied alone, and the
        // text after it follows as ordinary text.
        std::size_t used = 1;
        char replacement = '&';
        for (const auto& e : kEntities) {
            if (rest.substr(0, e.entity.size()) == e.entity) {
                used = e.entity.size();
                replacement = e.character;
                break;
            }
        }
        out.push_back(replacement);
        // The search resumes behind the whole entity, so "&amp;lt;" becomes "&lt;" and is not
        // decoded a second time.
        pos = amp + used;
        amp = text.find('&', pos);
    }
    out.append(text.substr(pos));
    return out;
}

}  // namespace external
