#pragma once
// The ExternalInterface message codec: decodes the movie's calls and values, encodes replies and
// calls into the movie.
#include <string>
#include <string_view>
#include <vector>

#include "external/docentity.h"
#include "external/externalinterfacecall.h"
#include "external/spacelessdocprinter.h"
#include "external/xmldocument.h"
#include "value/variant.h"

namespace external {

// <invoke name="..."><arguments>values...</arguments></invoke> -> call. Raises xml::XmlException for
// malformed XML, a missing invoke element or name attribute, an unknown value element
// ("Invalid parameter type!<name>") or a property without a value; zu::Exception
// "Float.toFloat :: invalid number" for a bad number.
ExternalInterfaceCall parseCall(std::string_view request);

// One value element -> Variant (see parseCall for errors).
Variant parseValue(const xml::Node& element);

// The reply text: one value element, no declaration; empty when the value encodes as nothing.
// Logs the text.
std::string serializeValue(const Variant& value);

// <invoke name="functionName" returntype="xml"><arguments>...</arguments></invoke>, or the
// empty-element form without arguments.
std::string buildInvoke(std::string_view functionName, const std::vector<Variant>& arguments);

// Appends the value's element below `parent`; adds nothing for kinds that have no encoding.
void appendValue(xml::Document& document, xml::Node& parent, const Variant& value);

// The two-decimal number text ("5.00", "0.05", "1.00e+10", "-inf", "nan").
std::string formatNumber(long double value);

// The number conversion of a `number` element's text; raises "Float.toFloat :: invalid number".
long double toFloat(std::string_view text);

}  // namespace external
