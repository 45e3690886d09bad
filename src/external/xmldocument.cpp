#include "external/xmldocument.h"

#include <functional>
#include <string>

namespace external::xml {
namespace {

// Enough for any real message; keeps a hostile document from taking unbounded memory in nodes.
constexpr std::size_t kMaxNodes = 100000;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as name characters, so UTF-8 names pass without being decoded. The cast
// is needed because plain char may be signed, which would make those bytes negative.
bool isNameStart(char c) {
    auto u = static_cast<unsigned char>(c);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || u >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Needs pos <= s.size(): the subtraction is unsigned and would wrap round otherwise.
bool startsWith(std::string_view s, std::size_t pos, std::string_view prefix) {
    return s.size() - pos >= prefix.size() && s.compare(pos, prefix.size(), prefix) == 0;
}

class Reader {
public:
    Reader(std::string_view s, Node& root, std::function<Node&(NodeType, Node&)> make)
        : s_(s), root_(root), make_(std::move(make)) {}

    void run() {
        skipDeclaration();
        while (pos_ < s_.size()) {
            if (s_[pos_] != '<')
                readText();
            else if (startsWith(s_, pos_, "<!--"))
                readComment();
            else if (startsWith(s_, pos_, "<![CDATA["))
                readCData();
            else if (startsWith(s_, pos_, "<!"))
                fail("Unsupported markup declaration");
            else if (startsWith(s_, pos_, "<?"))
                readProcessingInstruction();
            else if (startsWith(s_, pos_, "</"))
                readEndTag();
            else
                readElement();
        }
        if (current_ != &root_ || !sawElement_) fail("Unexpected EOF");
    }

private:
    // A byte order mark, then the XML declaration if there is one.
    void skipDeclaration() {
        if (startsWith(s_, 0, "\xEF\xBB\xBF")) pos_ = 3;
        if (startsWith(s_, pos_, "<?xml") && pos_ + 5 < s_.size() && (isSpace(s_[pos_ + 5]) || s_[pos_ + 5] == '?'))
            pos_ = find("?>") + 2;
    }

    // Character data up to the next markup; outside the document element only white space may stand.
    void readText() {
        std::size_t end = s_.find('<', pos_);
        if (end == std::string_view::npos) end = s_.size();
        std::string_view text = s_.substr(pos_, end - pos_);
        pos_ = end;
        if (current_ == &root_) {
            for (char c : text)
                if (!isSpace(c)) fail("Text outside the document element");
            return;
        }
        make_(NodeType::Text, *current_).text = text;
    }

    void readComment() {
        std::size_t start = pos_ + 4;
        std::size_t end = find("-->", start);
        make_(NodeType::Comment, *current_).text = s_.substr(start, end - start);
        pos_ = end + 3;
    }

    void readCData() {
        if (current_ == &root_) fail("CDATA outside the document element");
        std::size_t start = pos_ + 9;
        std::size_t end = find("]]>", start);
        make_(NodeType::CData, *current_).text = s_.substr(start, end - start);
        pos_ = end + 3;
    }

    // "<?target text?>"; a second XML declaration is not one.
    void readProcessingInstruction() {
        pos_ += 2;
        std::string_view target = name();
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            fail("Misplaced XML declaration");
        std::size_t end = find("?>");
        Node& pi = make_(NodeType::ProcessingInstruction, *current_);
        pi.name = target;
        pi.text = s_.substr(pos_, end - pos_);
        pos_ = end + 2;
    }

    // Closes the open element, which must be the one named.
    void readEndTag() {
        pos_ += 2;
        std::string_view closing = name();
        skipSpace();
        expect('>');
        if (current_ == &root_) fail("Unexpected end tag");
        if (closing != current_->name) fail("Mismatched end tag");
        current_ = current_->parent;
        --depth_;
    }

    // A new element; it stays open unless its tag closes it at once.
    void readElement() {
        ++pos_;
        if (depth_ + 1 > kMaxDepth) fail("Elements nested too deeply");
        Node& element = make_(NodeType::Element, *current_);
        element.name = name();
        sawElement_ = true;
        if (startTag(element)) {
            current_ = &element;
            ++depth_;
        }
    }

    [[noreturn]] void fail(const char* message) const {
        throw XmlException(std::string(message) + " at offset " + std::to_string(pos_));
    }

    // Searches from pos_ when no start is given. A missing terminator moves pos_ to the end first,
    // so the error reports the text's length as its offset.
    std::size_t find(std::string_view what, std::size_t from = std::string_view::npos) {
        std::size_t at = s_.find(what, from == std::string_view::npos ? pos_ : from);
        if (at == std::string_view::npos) {
            pos_ = s_.size();
            fail("Unexpected EOF");
        }
        return at;
    }

    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_]))
            ++pos_;
    }

    void expect(char c) {
        if (pos_ >= s_.size()) fail("Unexpected EOF");
        if (s_[pos_] != c) fail("Malformed tag");
        ++pos_;
    }

    std::string_view name() {
        std::size_t start = pos_;
        if (pos_ >= s_.size()) fail("Unexpected EOF");
        if (!isNameStart(s_[pos_])) fail("Invalid name");
        while (pos_ < s_.size() && isNameChar(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Reads attributes up to the end of the start tag; true when the element has content to follow.
    bool startTag(Node& element) {
        for (;;) {
            // Remembered to tell whether white space was skipped: a further attribute needs some
            // before it, so a="1"b="2" fails at b, while '/' and '>' may follow directly.
            std::size_t before = pos_;
            skipSpace();
            if (pos_ >= s_.size()) fail("Unexpected EOF");
            if (s_[pos_] == '/') {
                ++pos_;
                expect('>');
                return false;
            }
            if (s_[pos_] == '>') {
                ++pos_;
                return true;
            }
            if (pos_ == before) fail("Malformed tag");
            std::string_view attributeName = name();
            skipSpace();
            expect('=');
            skipSpace();
            if (pos_ >= s_.size()) fail("Unexpected EOF");
            char quote = s_[pos_];
            if (quote != '"' && quote != '\'') fail("Attribute value not quoted");
            ++pos_;
            // Only the same quote character ends the value, so the other kind may stand inside it.
            std::size_t end = s_.find(quote, pos_);
            if (end == std::string_view::npos) {
                pos_ = s_.size();
                fail("Unexpected EOF");
            }
            std::string_view value = s_.substr(pos_, end - pos_);
            if (value.find('<') != std::string_view::npos) fail("'<' in attribute value");
            element.attributes.emplace_back(attributeName, value);
            pos_ = end + 1;
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    Node& root_;
    std::function<Node&(NodeType, Node&)> make_;
    Node* current_ = &root_;  // the innermost open element, or the document
    std::size_t depth_ = 0;   // open elements
    bool sawElement_ = false;
};

}  // namespace

// The pointer leads into the attribute vector, so adding an attribute to this node may invalidate
// it.
const std::string_view* Node::attribute(std::string_view attributeName) const noexcept {
    for (const auto& a : attributes)
        if (a.first == attributeName) return &a.second;
    return nullptr;
}

// Looks at direct children only, not at deeper descendants.
std::vector<Node*> Node::elements(std::string_view elementName) const {
    std::vector<Node*> out;
    for (Node* child : children)
        if (child->isElement() && child->name == elementName) out.push_back(child);
    return out;
}

Document::Document(std::size_t poolSize) {
    (void)poolSize;  // nodes live in a std::deque, which allocates them in blocks as needed
    nodes_.emplace_back();
    root_ = &nodes_.back();
    root_->type = NodeType::Document;
}

// Growing a deque at its end does not move existing elements, so the parent, child and root
// pointers stay valid.
Node& Document::newNode(NodeType type, Node& parent) {
    // The root is in the count, so 100000 nodes fit below it and the next one throws.
    if (nodes_.size() > kMaxNodes) throw XmlException("Too many nodes");
    nodes_.emplace_back();
    Node& node = nodes_.back();
    node.type = type;
    node.parent = &parent;
    parent.children.push_back(&node);
    return node;
}

// The strings sit in a deque because appending never moves them; in a vector, a regrowth could
// move short strings and leave their views dangling.
std::string_view Document::keep(std::string_view text) {
    texts_.emplace_back(text);
    return texts_.back();
}

// Nodes and views obtained earlier become invalid. The argument must not point into text appended
// to this document, which is freed before the copy is made.
void Document::parse(std::string_view text) {
    nodes_.clear();
    texts_.clear();
    nodes_.emplace_back();
    root_ = &nodes_.back();
    root_->type = NodeType::Document;
    source_.assign(text);
    // The reader gets the document's own copy, not the caller's text, so the views in the nodes
    // outlive the argument.
    Reader(source_, *root_, [this](NodeType type, Node& parent) -> Node& { return newNode(type, parent); }).run();
}

Node& Document::appendElement(Node& parent, std::string_view name) {
    Node& node = newNode(NodeType::Element, parent);
    node.name = keep(name);
    return node;
}

Node& Document::appendText(Node& parent, std::string_view text) {
    Node& node = newNode(NodeType::Text, parent);
    node.text = keep(text);
    return node;
}

void Document::setAttribute(Node& element, std::string_view name, std::string_view value) {
    for (auto& a : element.attributes) {
        if (a.first == name) {
            // The replaced value stays in texts_ until the next parse, so repeated changes add up
            // in memory.
            a.second = keep(value);
            return;
        }
    }
    element.attributes.emplace_back(keep(name), keep(value));
}

}  // namespace external::xml
