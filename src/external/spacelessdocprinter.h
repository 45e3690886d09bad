#pragma once
// Prints a document with nothing between tags: <name attrs>children</name>, <name attrs/> for an
// element without children; whitespace-only text nodes are left out, and a text containing CR LF
// loses its leading and trailing whitespace. Texts and attribute values are written as stored.
#include <string>

#include "external/xmldocument.h"

namespace external {

class SpacelessDocPrinter {
public:
    std::string print(const xml::Document& document) const;
    void print(const xml::Node& node, std::string& out) const;
};

}  // namespace external
