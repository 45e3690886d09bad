#pragma once
// A small XML document tree with a strict, non-recursive reader. Texts and attribute values are kept
// raw (entity references are not decoded): the message codec decides what to decode.
// Hostile input gives XmlException (never a crash or a hang): nesting deeper than kMaxDepth, bad
// syntax, a truncated document ("Unexpected EOF"), or a DOCTYPE.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/exception.h"

namespace external::xml {

class XmlException : public zu::Exception {
public:
    using zu::Exception::Exception;
};

inline constexpr std::size_t kMaxDepth = 256;

enum class NodeType { Document, Element, Text, CData, Comment, ProcessingInstruction };

struct Node {
    NodeType type = NodeType::Element;
    std::string_view name;                                                  // element / processing-instruction name
    std::string_view text;                                                  // raw text, CDATA, comment or PI content
    std::vector<std::pair<std::string_view, std::string_view>> attributes;  // raw values, in document order
    Node* parent = nullptr;
    std::vector<Node*> children;

    bool isElement() const noexcept { return type == NodeType::Element; }
    // First attribute of that name, or nullptr.
    const std::string_view* attribute(std::string_view attributeName) const noexcept;
    // Element children with that name, in document order.
    std::vector<Node*> elements(std::string_view elementName) const;
    Node* firstChild() const noexcept { return children.empty() ? nullptr : children.front(); }
    Node* lastChild() const noexcept { return children.empty() ? nullptr : children.back(); }
};

// Owns its nodes and every text they refer to.
class Document {
public:
    // `poolSize` nodes are reserved up front; more are added as needed.
    explicit Document(std::size_t poolSize = 1000);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Replaces the content with the parsed text. A byte-order mark and an XML declaration at the
    // start are skipped.
    void parse(std::string_view text);

    Node& root() noexcept { return *root_; }
    const Node& root() const noexcept { return *root_; }

    // Building: the created node is owned by the document and appended below `parent`.
    Node& appendElement(Node& parent, std::string_view name);
    Node& appendText(Node& parent, std::string_view text);
    void setAttribute(Node& element, std::string_view name, std::string_view value);

private:
    Node& newNode(NodeType type, Node& parent);
    std::string_view keep(std::string_view text);

    std::deque<Node> nodes_;
    std::deque<std::string> texts_;
    std::string source_;
    Node* root_ = nullptr;
};

}  // namespace external::xml
