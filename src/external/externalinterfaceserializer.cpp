/*
 * Translates between XML value elements and Variant values in both directions. parseCall finds the
 * invoke element of a request and turns its arguments into Variants through parseValue, which
 * recurses into arrays and objects. In the other direction, serializeValue and buildInvoke build a
 * document through appendValue, which recurses into records, and then print it. Structural errors
 * found while reading throw xml::XmlException, while a value that has no encoding simply adds
 * nothing to the document.
 */
#include "external/externalinterfaceserializer.h"

#include <optional>
#include <string>

#include "base/logger.h"
#include "value/listappsvariant.h"

namespace external {
namespace {

constexpr std::size_t kNodePool = 1000;

[[noreturn]] void invalidType(std::string_view elementName) {
    throw xml::XmlException("Invalid parameter type!" + std::string(elementName));
}

// Attribute values are written as they are, except the three characters that would end the value or
// open markup in the movie's reader: keys come from configuration files, so they must not be able to
// change the structure of a reply.
std::string attributeText(std::string_view value) {
    // Text with none of the three characters needs no rewriting and is returned as a copy.
    if (value.find_first_of("&<\"") == std::string_view::npos) return std::string(value);
    std::string out;
    out.reserve(value.size() + 16);
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// The raw text of a value element's first child, when that child holds text.
std::string_view firstText(const xml::Node& element) {
    const xml::Node* child = element.firstChild();
    if (!child) return {};
    return child->text;
}

// The value element of a `property`: its first (array) or last (object) element child. Whitespace,
// comments and other non-element nodes around it are not values.
const xml::Node& propertyValue(const xml::Node& property, bool last) {
    // For an array the loop stops at the first element; for an object it keeps overwriting this
    // pointer, so the last element remains.
    const xml::Node* found = nullptr;
    for (const xml::Node* child : property.children) {
        if (!child->isElement()) continue;
        found = child;
        if (!last) break;
    }
    if (!found) throw xml::XmlException("Property without a value");
    return *found;
}

void appendText(xml::Document& document, xml::Node& parent, const std::string& text) {
    xml::Node& element = document.appendElement(parent, "string");
    // An empty text leaves the element without a child, which parseValue reads back as an empty
    // string.
    if (!text.empty()) document.appendText(element, encodeEntities(text));
}

// Returns the new property, already attached to its parent and carrying its escaped id, so that
// the caller can append the value inside it.
xml::Node& appendProperty(xml::Document& document, xml::Node& parent, std::string_view id) {
    xml::Node& property = document.appendElement(parent, "property");
    document.setAttribute(property, "id", attributeText(id));
    return property;
}

void appendTree(xml::Document& document, xml::Node& parent, const TreeNode* node) {
    // A null node adds nothing, and neither does one that is not a section and has no leaf text.
    if (!node) return;
    if (node->isSection()) {
        xml::Node& object = document.appendElement(parent, "object");
        // The property is attached before the recursive call fills it. Whatever sectionEntry
        // returns lives until the end of this full expression, so the raw pointer stays usable
        // throughout the recursion.
        for (const std::string& key : node->sectionKeys())
            appendTree(document, appendProperty(document, object, key), node->sectionEntry(key).get());
    } else if (std::optional<std::string> text = node->leafText()) {
        appendText(document, parent, *text);
    }
}

void appendNumber(xml::Document& document, xml::Node& parent, const std::string& text) {
    document.appendText(document.appendElement(parent, "number"), text);
}

}  // namespace

Variant parseValue(const xml::Node& element) {
    // The callers here pass elements only; this check covers direct calls with another kind of
    // node.
    if (!element.isElement()) invalidType(element.name);
    const std::string_view name = element.name;
    // Both names give the same empty Variant, so the difference between them is not kept.
    if (name == "null" || name == "undefined") return {};
    if (name == "true") return true;
    if (name == "false") return false;
    if (name == "number") {
        // A number element without content counts as zero instead of handing empty text to
        // toFloat.
        if (!element.firstChild()) return static_cast<long double>(0);
        return toFloat(firstText(element));
    }
    if (name == "string") {
        const xml::Node* child = element.firstChild();
        if (!child) return std::string();
        // Character data in a CDATA section is literal, so "&lt;" stays four characters there,
        // while in ordinary text it is decoded to '<'.
        if (child->type == xml::NodeType::CData) return std::string(child->text);
        return decodeEntities(child->text);
    }
    if (name == "array") {
        Variant::List list;
        // Items are stored in document order. The id of a property is not read here, so gaps or
        // repeats in the numbering have no effect on positions.
        for (const xml::Node* property : element.children)
            if (property->isElement()) list.push_back(parseValue(propertyValue(*property, false)));
        return list;
    }
    if (name == "object") {
        Variant::Map map;
        for (const xml::Node* property : element.children) {
            if (!property->isElement()) continue;
            const std::string_view* id = property->attribute("id");
            if (!id) throw xml::XmlException("Property without an id");
            // When an id occurs twice, the later property replaces the earlier one.
            map.insert_or_assign(std::string(*id), parseValue(propertyValue(*property, true)));
        }
        return map;
    }
    // Reached for an element name that matches none of the above; the exception message carries
    // that name.
    invalidType(name);
}

ExternalInterfaceCall parseCall(std::string_view request) {
    xml::Document document(kNodePool);
    document.parse(request);

    const xml::Node* invoke = nullptr;
    // The first invoke element at the top level is used, and later ones are ignored.
    for (const xml::Node* child : document.root().children) {
        if (child->isElement() && child->name == "invoke") {
            invoke = child;
            break;
        }
    }
    if (!invoke) throw xml::XmlException("No invoke element");
    const std::string_view* name = invoke->attribute("name");
    if (!name) throw xml::XmlException("The invoke element has no name");

    std::vector<Variant> arguments;
    // If there are several arguments elements, their values are joined in document order; if there
    // are none, the call has an empty list.
    for (const xml::Node* child : invoke->children) {
        if (!child->isElement() || child->name != "arguments") continue;
        for (const xml::Node* value : child->children)
            if (value->isElement()) arguments.push_back(parseValue(*value));
    }
    // The name is copied into a string because the attribute belongs to the document, which is
    // destroyed on return.
    return ExternalInterfaceCall(std::string(*name), std::move(arguments));
}

// Adds the encoding of one value under parent. Every numeric kind ends up as a number element, so
// the distinction between integer and floating-point kinds is not written out.
void appendValue(xml::Document& document, xml::Node& parent, const Variant& value) {
    using Kind = Variant::Kind;
    switch (value.kind()) {
        case Kind::Empty: document.appendElement(parent, "null"); return;
        case Kind::Bool: document.appendElement(parent, value.asBool() ? "true" : "false"); return;
        case Kind::Real: appendNumber(document, parent, formatNumber(value.asReal())); return;
        case Kind::Float: appendNumber(document, parent, formatNumber(value.asFloat())); return;
        case Kind::Double: appendNumber(document, parent, formatNumber(value.asDouble())); return;
        // The pointer from peek is used without a test because the kind has already been
        // established as Int.
        case Kind::Int: appendNumber(document, parent, std::to_string(*value.peek<int32_t>())); return;
        case Kind::Text: appendText(document, parent, value.asText()); return;
        case Kind::AppRecords: {
            xml::Node& array = document.appendElement(parent, "array");
            std::size_t index = 0;
            // Each record is wrapped in a Variant so that it goes through the AppRecord case
            // below. The ids are the positions counted from 0, so two records get "0" and "1".
            for (const auto& record : value.asAppRecords())
                appendValue(document, appendProperty(document, array, std::to_string(index++)), Variant(record));
            return;
        }
        case Kind::TextList: {
            xml::Node& array = document.appendElement(parent, "array");
            std::size_t index = 0;
            for (const auto& text : value.asTextList())
                appendText(document, appendProperty(document, array, std::to_string(index++)), text);
            return;
        }
        // The result of asConfigNode lives until the end of this statement, which covers the whole
        // walk through the tree.
        case Kind::ConfigNode: appendTree(document, parent, value.asConfigNode().get()); return;
        case Kind::AppRecord: {
            const auto& record = value.asAppRecord();
            // A null record adds no element, not even an empty object.
            if (!record) return;
            xml::Node& object = document.appendElement(parent, "object");
            // Property values are Variants themselves, so nested records recurse through this
            // function.
            for (const auto& [key, item] : record->properties())
                appendValue(document, appendProperty(document, object, key), item);
            return;
        }
        default:
            // Lists and maps as decoded, and the other native kinds, have no encoding.
            return;
    }
}

std::string serializeValue(const Variant& value) {
    xml::Document document(kNodePool);
    appendValue(document, document.root(), value);
    std::string text = SpacelessDocPrinter().print(document);
    // The complete reply goes to the log on each call, whereas buildInvoke returns its text
    // without logging it.
    zu::logger::info(text);
    return text;
}

// Builds a request in the shape that parseCall reads: an invoke element with a name attribute and
// the values inside an arguments element.
std::string buildInvoke(std::string_view functionName, const std::vector<Variant>& arguments) {
    xml::Document document(kNodePool);
    xml::Node& invoke = document.appendElement(document.root(), "invoke");
    document.setAttribute(invoke, "name", attributeText(functionName));
    document.setAttribute(invoke, "returntype", "xml");
    // With no arguments the element is left out altogether, which parseCall also takes as an empty
    // list.
    if (!arguments.empty()) {
        xml::Node& list = document.appendElement(invoke, "arguments");
        for (const Variant& argument : arguments)
            appendValue(document, list, argument);
    }
    return SpacelessDocPrinter().print(document);
}

}  // namespace external
