/*
 * Implements the checked reads of a script value and the error they raise. Each reader asks peek()
 * for an exact stored type and, when it is not there, ends in mismatch(), which throws. A kind is
 * simply the index of the stored alternative, so the Kind enumerators and the Storage types must
 * stay in the same order, or values would be reported under the wrong name. Readers that return a
 * reference point into the Variant, so the result must not outlive it or a new assignment to it.
 */
#include "value/variant.h"

#include <string>

namespace external {

// There is no default case, so a compiler can warn when a new kind has no name here.
const char* Variant::kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::Empty: return "empty";
        case Kind::Bool: return "bool";
        case Kind::Real: return "real";
        case Kind::Float: return "float";
        case Kind::Double: return "double";
        case Kind::Int: return "int";
        case Kind::Text: return "text";
        case Kind::List: return "list";
        case Kind::Map: return "map";
        case Kind::TextList: return "text list";
        case Kind::ConfigNode: return "configuration node";
        case Kind::AppRecord: return "application record";
        case Kind::AppRecords: return "application records";
        case Kind::Int8: return "byte";
        case Kind::Int16: return "short";
        case Kind::UInt8: return "ubyte";
        case Kind::UInt16: return "ushort";
        case Kind::UInt32: return "uint";
        case Kind::Int64: return "long";
        case Kind::UInt64: return "ulong";
        case Kind::Char: return "char";
    }
    return "unknown";
}

// Never returns, which is why the readers need no value after it. Reading a text with asInt()
// raises "Type mismatch: text read as int".
void Variant::mismatch(Kind wanted) const {
    throw TypeMismatchException(std::string("Type mismatch: ") + kindName(kind()) + " read as " + kindName(wanted));
}

bool Variant::asBool() const {
    if (auto p = peek<bool>()) return *p;
    mismatch(Kind::Bool);
}
// No conversion takes place: a Variant built from 3 or 3.0 holds Int or Double and is refused
// here.
long double Variant::asReal() const {
    if (auto p = peek<long double>()) return *p;
    mismatch(Kind::Real);
}
float Variant::asFloat() const {
    if (auto p = peek<float>()) return *p;
    mismatch(Kind::Float);
}
double Variant::asDouble() const {
    if (auto p = peek<double>()) return *p;
    mismatch(Kind::Double);
}
// Only kinds whose whole range fits in 32 signed bits are widened, so a UInt16 of 65535 reads as
// 65535. UInt32, Int64 and UInt64 are refused even when the value is small.
int32_t Variant::asInt() const {
    if (auto p = peek<int32_t>()) return *p;
    if (auto p = peek<int16_t>()) return *p;
    if (auto p = peek<int8_t>()) return *p;
    if (auto p = peek<uint16_t>()) return *p;
    if (auto p = peek<uint8_t>()) return *p;
    mismatch(Kind::Int);
}
const std::string& Variant::asText() const {
    if (auto p = peek<std::string>()) return *p;
    mismatch(Kind::Text);
}
const Variant::List& Variant::asList() const {
    if (auto p = peek<List>()) return *p;
    mismatch(Kind::List);
}
const Variant::Map& Variant::asMap() const {
    if (auto p = peek<Map>()) return *p;
    mismatch(Kind::Map);
}
const Variant::TextList& Variant::asTextList() const {
    if (auto p = peek<TextList>()) return *p;
    mismatch(Kind::TextList);
}
// The pointer may be null, since nothing() stores a null node under this kind; check it before
// use.
const Variant::ConfigNode& Variant::asConfigNode() const {
    if (auto p = peek<ConfigNode>()) return *p;
    mismatch(Kind::ConfigNode);
}
const Variant::AppRecord& Variant::asAppRecord() const {
    if (auto p = peek<AppRecord>()) return *p;
    mismatch(Kind::AppRecord);
}
const Variant::AppRecords& Variant::asAppRecords() const {
    if (auto p = peek<AppRecords>()) return *p;
    mismatch(Kind::AppRecords);
}

}  // namespace external
