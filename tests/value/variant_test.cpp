/*
 * Pins down which kind a Variant takes from the C++ value it is built from, and which typed reads
 * that kind then allows. The first test goes through construction, the next two through reads that
 * succeed, and the last through reads that must throw. In these cases the held kind decides, not
 * the value: only the 8-bit and 16-bit integers convert, by widening to int.
 */
#include "value/variant.h"

#include <gtest/gtest.h>

#include <memory>

#include "value/listappsvariant.h"
#include "zu/config/config.h"

namespace {

using external::TypeMismatchException;
using external::Variant;
using Kind = Variant::Kind;

// The literal's own type picks the kind, so 1.5L, 1.5f and 1.5 must land on three different ones.
// A string literal must become Text and not Bool, to which a pointer would also convert.
TEST(Variant, KindsOfNativeValues) {
    struct Case {
        Variant value;
        Kind kind;
    } cases[] = {
        {Variant(), Kind::Empty},
        {nullptr, Kind::Empty},
        {true, Kind::Bool},
        {1.5L, Kind::Real},
        {1.5f, Kind::Float},
        {1.5, Kind::Double},
        {42, Kind::Int},
        {int8_t{1}, Kind::Int8},
        {int16_t{1}, Kind::Int16},
        {uint8_t{1}, Kind::UInt8},
        {uint16_t{1}, Kind::UInt16},
        {1u, Kind::UInt32},
        {int64_t{1}, Kind::Int64},
        {uint64_t{1}, Kind::UInt64},
        {'c', Kind::Char},
        {"text", Kind::Text},
        {std::string("text"), Kind::Text},
        {Variant::List{1, "a"}, Kind::List},
        {Variant::Map{{"a", 1}}, Kind::Map},
        {Variant::TextList{"a"}, Kind::TextList},
        {std::make_shared<zu::config::Config>(), Kind::ConfigNode},
        {std::make_shared<external::ListAppsVariant>(external::ListAppsVariant::Properties{}), Kind::AppRecord},
        {Variant::AppRecords{}, Kind::AppRecords},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.kind(), c.kind) << Variant::kindName(c.kind);
}

TEST(Variant, ReadsTheHeldKind) {
    EXPECT_TRUE(Variant(true).asBool());
    EXPECT_EQ(Variant(2.5L).asReal(), 2.5L);
    EXPECT_EQ(Variant(2.5f).asFloat(), 2.5f);
    EXPECT_EQ(Variant(2.5).asDouble(), 2.5);
    EXPECT_EQ(Variant(-3).asInt(), -3);
    EXPECT_EQ(Variant("x").asText(), "x");
    EXPECT_EQ(Variant(Variant::List{1, 2}).asList().size(), 2u);
    EXPECT_EQ(Variant(Variant::Map{{"k", "v"}}).asMap().at("k").asText(), "v");
    EXPECT_EQ(Variant(Variant::TextList{"a", "b"}).asTextList()[1], "b");
}

// The unsigned values lie where a mistaken sign would show: 200 as a signed byte is -56, and 60000
// as a signed 16-bit number is -5536.
TEST(Variant, NarrowerIntegersWidenToInt) {
    EXPECT_EQ(Variant(int8_t{-5}).asInt(), -5);
    EXPECT_EQ(Variant(int16_t{-300}).asInt(), -300);
    EXPECT_EQ(Variant(uint8_t{200}).asInt(), 200);
    EXPECT_EQ(Variant(uint16_t{60000}).asInt(), 60000);
}

TEST(Variant, WrongReadsAreTypeMismatches) {
    // Numbers from the movie are real: reading one as int is a mismatch, as is any other cross read.
    EXPECT_THROW(Variant(5.0L).asInt(), TypeMismatchException);
    EXPECT_THROW(Variant(5.0).asReal(), TypeMismatchException);
    EXPECT_THROW(Variant(5.0f).asDouble(), TypeMismatchException);
    EXPECT_THROW(Variant(5).asReal(), TypeMismatchException);
    // Refused although 5 would fit an int.
    EXPECT_THROW(Variant(5u).asInt(), TypeMismatchException);
    EXPECT_THROW(Variant(int64_t{5}).asInt(), TypeMismatchException);
    EXPECT_THROW(Variant('5').asInt(), TypeMismatchException);
    EXPECT_THROW(Variant().asText(), TypeMismatchException);
    EXPECT_THROW(Variant("true").asBool(), TypeMismatchException);
    EXPECT_THROW(Variant(1).asBool(), TypeMismatchException);
    EXPECT_THROW(Variant(Variant::TextList{}).asList(), TypeMismatchException);
    EXPECT_THROW(Variant(Variant::List{}).asMap(), TypeMismatchException);
    EXPECT_THROW(Variant(Variant::List{}).asTextList(), TypeMismatchException);
    EXPECT_THROW(Variant("x").asConfigNode(), TypeMismatchException);
    EXPECT_THROW(Variant(Variant::AppRecords{}).asAppRecord(), TypeMismatchException);
    // EXPECT_THROW does not hand over the exception, so its text is read in a handler. The message
    // names the held kind first, then the one asked for.
    try {
        Variant(1.0L).asInt();
    } catch (const TypeMismatchException& e) {
        EXPECT_STREQ(e.what(), "Type mismatch: real read as int");
    }
}

}  // namespace
