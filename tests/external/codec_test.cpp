/*
 * Checks the codec that turns invoke requests into calls and values into reply text. Most tests
 * walk a table of input and expected output, with SCOPED_TRACE or a streamed message naming the
 * row that failed. On the way in, parseCall yields a name and Variant arguments, with toFloat and
 * decodeEntities also tested directly. On the way out, serializeValue and buildInvoke write
 * markup, with formatNumber and encodeEntities tested alone. The two directions meet in the
 * round-trip test, which feeds a built request back to the parser. The later tests cover size and
 * depth limits, exact rounding and properties with several values.
 */
#include "external/externalinterfaceserializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/logcapture.h"
#include "value/listappsvariant.h"
#include "zu/config/config.h"
#include "zu/config/configparser.h"

namespace {

using external::Variant;
using Kind = external::Variant::Kind;

// Decoding: one table of requests, each with the expected name and the arguments re-encoded one by one.
TEST(ExternalInterfaceCodec, DecodesCalls) {
    // The rows also fix what stays undecoded or is thrown away: "&amp;" in a string becomes "&"
    // but the numeric "&#39;" is left as written, the content of an undefined element is dropped,
    // and CDATA text is taken literally.
    struct Case {
        const char* request;
        const char* name;
        std::vector<std::string> arguments;  // each argument's log text ("null", "true", the text, the number)
        // One kind for each decoded argument, so this list, not the texts, sets the expected
        // argument count.
        std::vector<Kind> kinds;
    } cases[] = {
        {R"(<invoke name="vantor.init" returntype="xml"><arguments></arguments></invoke>)", "vantor.init", {}, {}},
        {R"(<invoke name="vantor.init" returntype="xml"/>)", "vantor.init", {}, {}},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<invoke "
         "name=\"a.b\"><arguments><null/></arguments></invoke>",
         "a.b",
         {"null"},
         {Kind::Empty}},
        {R"(<invoke name="f"><arguments><undefined>ignored</undefined><true/><false/></arguments></invoke>)",
         "f",
         {"null", "true", "false"},
         {Kind::Empty, Kind::Bool, Kind::Bool}},
        {R"(<invoke name="f"><arguments><string>a&amp;b&#39;c</string><string/><string></string></arguments></invoke>)",
         "f",
         {"a&b&#39;c", "", ""},
         {Kind::Text, Kind::Text, Kind::Text}},
        {R"(<invoke name="f"><arguments><number>5</number><number/><number> -2.5e1</number><number>0x1F</number></arguments></invoke>)",
         "f",
         {"5", "0", "-25", "31"},
         {Kind::Real, Kind::Real, Kind::Real, Kind::Real}},
        // The name is the raw attribute text: entity references stay as they are.
        {R"(<invoke name="a&amp;b" returntype="xml"><arguments><string>  x  </string></arguments></invoke>)",
         "a&amp;b",
         {"  x  "},
         {Kind::Text}},
        // Every element child of every arguments element, in document order; other nodes skipped.
        {"<invoke name=\"f\"><arguments>\n <true/><!-- c "
         "-->text<false/></arguments><arguments><null/></arguments></invoke>",
         "f",
         {"true", "false", "null"},
         {Kind::Bool, Kind::Bool, Kind::Empty}},
        {R"(<invoke name="f"><arguments><array><property id="5"><string>x</string></property></array><object/></arguments></invoke>)",
         "f",
         {},
         {Kind::List, Kind::Map}},
        {R"(<invoke name="" returntype="xml"><arguments><string><![CDATA[<raw>&amp;]]></string></arguments></invoke>)",
         "",
         {"<raw>&amp;"},
         {Kind::Text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        external::ExternalInterfaceCall call = external::parseCall(c.request);
        EXPECT_EQ(call.getName(), c.name);
        // Must be an ASSERT: the loop below indexes the arguments by the size of kinds, so going
        // on after a shorter result would read past its end.
        ASSERT_EQ(call.getArguments().size(), c.kinds.size());
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(call.getArguments()[i].kind(), c.kinds[i]) << i;
            std::string text = call.argumentToString(call.getArguments()[i]);
            // An empty log text is kept only for a Text argument, where it is a real value. A list
            // or map logs as an empty text and is left out, so the row with an array and an object
            // expects two kinds but no texts.
            if (!text.empty() || c.kinds[i] == Kind::Text) texts.push_back(text);
        }
        EXPECT_EQ(texts, c.arguments);
    }
}

// Array ids do not place the elements: the property with id 5 comes first in the document and
// lands at index 0, and the one with id 0 lands at index 1.
TEST(ExternalInterfaceCodec, DecodesArraysAndObjects) {
    auto call = external::parseCall(
        R"(<invoke name="f"><arguments><array><property id="5"><string>x</string></property>)"
        R"(<property id="0"><array><property id="0"><number>1</number></property></array></property></array>)"
        R"(<object><property id="k&amp;"><string>1</string></property><property id="b"><true/></property>)"
        R"(<property id="k&amp;"><string>2</string></property></object></arguments></invoke>)");
    ASSERT_EQ(call.getArguments().size(), 2u);
    const auto& list = call.getArguments()[0].asList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].asText(), "x");
    ASSERT_EQ(list[1].asList().size(), 1u);
    EXPECT_EQ(list[1].asList()[0].asReal(), 1.0L);
    const auto& map = call.getArguments()[1].asMap();
    // Three properties go in but two entries come out, because "k&amp;" is used twice.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at("k&amp;").asText(), "2");  // raw id; the later duplicate wins
    EXPECT_TRUE(map.at("b").asBool());
}

// Element names are matched with their case, so "Number" is refused although "number" is known,
// and a number may not be followed by a blank. The message is compared only as a prefix, which
// leaves room for details after it.
TEST(ExternalInterfaceCodec, DecodeErrors) {
    struct Case {
        const char* request;
        const char* message;  // expected start of the error text
    } cases[] = {
        {R"(<invoke name="f"><arguments><date/></arguments></invoke>)", "Invalid parameter type!date"},
        {R"(<invoke name="f"><arguments><Number>1</Number></arguments></invoke>)", "Invalid parameter type!Number"},
        {R"(<invoke name="f"><arguments><number>1x</number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments><number>Inf</number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments><number>1 </number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments><number>.</number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments><number>0x</number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments><number>1e</number></arguments></invoke>)", "Float.toFloat :: invalid number"},
        {R"(<invoke name="f"><arguments>)", "Unexpected EOF"},
        {R"(<invoke name="f)", "Unexpected EOF"},
        {"", "Unexpected EOF"},
        {R"(<invoke name="f"></arguments>)", "Mismatched end tag"},
        {R"(<invoke name=f/>)", "Attribute value not quoted"},
        {R"(<!DOCTYPE invoke><invoke name="f"/>)", "Unsupported markup declaration"},
        {R"(<call name="f"/>)", "No invoke element"},
        {R"(<invoke returntype="xml"/>)", "The invoke element has no name"},
        {R"(<invoke name="f"><arguments><array><property id="0"/></array></arguments></invoke>)",
         "Property without a value"},
        {R"(<invoke name="f"><arguments><object><property><null/></property></object></arguments></invoke>)",
         "Property without an id"},
        {"x<invoke name=\"f\"/>", "Text outside the document element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // EXPECT_THROW could not look at the message, so the exception is caught by hand.
        // Returning without a throw reaches ADD_FAILURE; an exception of another type passes this
        // handler and fails the test in gtest itself.
        try {
            external::parseCall(c.request);
            ADD_FAILURE() << "no error";
        } catch (const zu::Exception& e) {
            // Cuts the real message to the length of the expected start. A message shorter than
            // that stays whole and so compares unequal. The full text is streamed so that a
            // failure shows what followed the prefix.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << e.what();
        }
    }
}

// Accepts leading blanks, a sign, a bare point on either side of the digits and the lower-case
// prefixes 0b, 0o and 0x; "-0x10" gives -16. An exponent too large for the type gives infinity,
// not an error.
TEST(ExternalInterfaceCodec, NumberConversion) {
    struct Case {
        const char* text;
        long double value;
    } cases[] = {
        {"0", 0},
        {"5", 5},
        {"\t -3.25", -3.25L},
        {"+1.5E2", 150},
        {"1e-2", 0.01L},
        {"0b101", 5},
        {"0o17", 15},
        {"0xff", 255},
        {"-0x10", -16},
        {".5", 0.5L},
        {"3.", 3},
        {"000123", 123},
        {"1e99999999999", std::numeric_limits<long double>::infinity()},
        {"0.000000000000000000000000000000000000000000000000000000000001", 1e-60L},
        {"123456789012345678901234567890123456789012345678901234567890", 1.2345678901234567890123456789e59L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        long double v = external::toFloat(c.text);
        // The comparison is relative: the result is divided by the expected value and must be
        // within 1e-15 of 1. A plain difference would let nearly anything pass for 1e-60 and be
        // far too strict near 1e59. Zero cannot be a divisor, so that row divides by 1 and expects
        // 0. Infinity is handled apart because infinity divided by infinity is NaN.
        if (std::isinf(c.value))
            EXPECT_TRUE(std::isinf(v));
        else
            EXPECT_NEAR(static_cast<double>(v / (c.value == 0 ? 1 : c.value)), c.value == 0 ? 0.0 : 1.0, 1e-15);
    }
    // NaN is unequal even to itself, so only isnan can confirm it.
    EXPECT_TRUE(std::isnan(external::toFloat("nan")));
    // std::isinf may answer the same for both signs, hence the second check that the value is
    // negative.
    EXPECT_TRUE(std::isinf(external::toFloat("-inf")) && external::toFloat("-inf") < 0);
    // Near misses of the accepted forms: "nan" is valid but "NaN" is not, "0xff" is valid but
    // "0X1" is not, a digit must fit its base, a prefixed number takes no fraction, and an
    // exponent needs digits after its sign.
    for (const char* bad : {"", " ", "NaN", "INF", "infinity", "0X1", "0b2", "1.2.3", "--1", "1e+", "e5", "0x1.8"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(external::toFloat(bad), zu::IllegalArgumentException);
    }
}

// Rounding depends on the size of the number, and the rows hold both sides of it. From 1 up in
// plain form the second decimal is rounded, so 1.999 gives "2.00" and 99.999 gives "100.00". Below
// 1 and in exponent form the rest is cut off, so 0.567 gives "0.56", 0.999 gives "0.99" and
// 1.999e20 gives "1.99e+20". Minus zero loses its sign.
TEST(ExternalInterfaceCodec, TwoDecimalNumberForm) {
    struct Case {
        long double value;
        const char* text;
    } cases[] = {
        {5, "5.00"},
        {3.14159L, "3.14"},
        {1.999L, "2.00"},
        {0.5L, "0.50"},
        {0.567L, "0.56"},
        {0.05L, "0.05"},
        {0.001L, "0.00"},
        {1e10L, "1.00e+10"},
        {1.5e-11L, "1.50e-11"},
        {-12.5L, "-12.50"},
        {0, "0.00"},
        {-0.0L, "0.00"},
        {2, "2.00"},
        {99.999L, "100.00"},
        {0.999L, "0.99"},
        {123456789, "123456789.00"},
        {999999999.999L, "1000000000.00"},
        {1e20L, "1.00e+20"},
        {-2.5e-300L, "-2.50e-300"},
        {2e27L, "2.00e+27"},
        {1.999e20L, "1.99e+20"},
        {1e-100L, "1.00e-100"},
        {0.0999L, "0.09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(external::formatNumber(c.value), c.text) << static_cast<double>(c.value);
    EXPECT_EQ(external::formatNumber(std::numeric_limits<long double>::infinity()), "inf");
    EXPECT_EQ(external::formatNumber(-std::numeric_limits<long double>::infinity()), "-inf");
    EXPECT_EQ(external::formatNumber(std::numeric_limits<long double>::quiet_NaN()), "nan");
    // Unlike minus zero, a NaN keeps its sign in the text.
    EXPECT_EQ(external::formatNumber(-std::numeric_limits<long double>::quiet_NaN()), "-nan");
}

std::shared_ptr<zu::config::Config> configTree(const char* text) { return zu::config::ConfigParser().parse(text); }

// Encoding: one table of values and their reply texts.
TEST(ExternalInterfaceCodec, EncodesValues) {
    using Record = external::ListAppsVariant;
    // The properties are listed here in another order than the reply has them: a record is written
    // sorted by key, so components comes first. The config section below keeps its own order
    // instead, with top before app.
    auto record = std::make_shared<Record>(Record::Properties{
        {"name", "zev"}, {"upgrade", true}, {"version", "1000"}, {"components", Variant::TextList{"a", "b"}}});
    // The double brackets make inner a child of app, which the reply shows as an object nested in
    // an object. A key with no value is an empty text and still yields a string element, while the
    // bool and int scalars added below leave their property element without content.
    auto config = configTree("top = 1\n[app]\nname = Z&Co\nempty =\n[[inner]]\nk = v\n");
    config->assign("flag", true);       // bool scalars add nothing
    config->assign("count", 3);         // nor do int scalars
    config->assign("q\"<&", "x");       // a key that would break the attribute is escaped
    config->assign("say \"hi\"", "y");  // a quote alone too

    // An empty expected text means the value encodes as nothing, without an error. Three rules are
    // easy to break here. An int is written without decimals, other numbers with two. An empty
    // text gives a self-closed element, but one of spaces gives an open and close pair. Text
    // containing CR LF loses its outer blanks, while text with LF alone keeps them.
    struct Case {
        const char* label;
        Variant value;
        const char* text;
    } cases[] = {
        {"empty", Variant(), "<null/>"},
        {"true", true, "<true/>"},
        {"false", false, "<false/>"},
        {"real", 2.0L, "<number>2.00</number>"},
        {"float", 0.5f, "<number>0.50</number>"},
        {"double", -12.5, "<number>-12.50</number>"},
        {"int", -7, "<number>-7</number>"},
        {"int max", 2147483647, "<number>2147483647</number>"},
        {"text", "Installed", "<string>Installed</string>"},
        {"markup text", R"(<a href="x">)", "<string>&lt;a href=&quot;x&quot;&gt;</string>"},
        {"apostrophe and ampersand", "it's & done", "<string>it&apos;s &amp; done</string>"},
        {"empty text", "", "<string/>"},
        {"spaces", "   ", "<string></string>"},
        {"CR LF text", "  a\r\nb \t", "<string>a\r\nb</string>"},
        {"LF only keeps spaces", " a\nb ", "<string> a\nb </string>"},
        {"text list", Variant::TextList{"x", "", "y&"},
         R"(<array><property id="0"><string>x</string></property><property id="1"><string/></property><property id="2"><string>y&amp;</string></property></array>)"},
        {"empty text list", Variant::TextList{}, "<array/>"},
        {"record", record,
         R"(<object><property id="components"><array><property id="0"><string>a</string></property><property id="1"><string>b</string></property></array></property><property id="name"><string>zev</string></property><property id="upgrade"><true/></property><property id="version"><string>1000</string></property></object>)"},
        {"records", Variant::AppRecords{record, std::make_shared<Record>(Record::Properties{{"x", Variant::List{}}})},
         R"(<array><property id="0"><object><property id="components"><array><property id="0"><string>a</string></property><property id="1"><string>b</string></property></array></property><property id="name"><string>zev</string></property><property id="upgrade"><true/></property><property id="version"><string>1000</string></property></object></property><property id="1"><object><property id="x"/></object></property></array>)"},
        {"empty records", Variant::AppRecords{}, "<array/>"},
        {"config section", config,
         R"(<object><property id="top"><string>1</string></property><property id="app"><object><property id="name"><string>Z&amp;Co</string></property><property id="empty"><string/></property><property id="inner"><object><property id="k"><string>v</string></property></object></property></object></property><property id="flag"/><property id="count"/><property id="q&quot;&lt;&amp;"><string>x</string></property><property id="say &quot;hi&quot;"><string>y</string></property></object>)"},
        {"config text", config->lookup("top"), "<string>1</string>"},
        {"config int", std::make_shared<zu::config::ConfigInt>(4), ""},
        {"null config", Variant::ConfigNode(), ""},
        {"decoded list", Variant::List{Variant("a")}, ""},
        {"decoded map", Variant::Map{{"a", 1}}, ""},
        {"unsigned", 7u, ""},
        {"64-bit", int64_t{7}, ""},
        {"char", 'c', ""},
        {"short", int16_t{7}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Made anew for each row and before the value is serialized, so that the count below
        // concerns this one call. A value that encodes as nothing must still log one line.
        test::LogCapture log;
        EXPECT_EQ(external::serializeValue(c.value), c.text);
        // The reply is logged as it is sent (the logger writes "<NULL>" for an empty message).
        ASSERT_EQ(log.lines().size(), 1u);
    }
}

TEST(ExternalInterfaceCodec, BuildsInvokeRequests) {
    EXPECT_EQ(
        external::buildInvoke("OnComplete", {Variant("Installed")}),
        R"(<invoke name="OnComplete" returntype="xml"><arguments><string>Installed</string></arguments></invoke>)");
    // Without arguments the arguments element is left out altogether and the invoke element closes
    // itself.
    EXPECT_EQ(external::buildInvoke("OnComplete", {}), R"(<invoke name="OnComplete" returntype="xml"/>)");
    // Four arguments go in and three elements come out, since the decoded-style list encodes as
    // nothing and leaves no placeholder. The arguments after such a value would therefore move up
    // by one for the receiver.
    EXPECT_EQ(
        external::buildInvoke("OnProgress", {Variant("50%"), Variant(0.5L), Variant(), Variant(Variant::List{})}),
        R"(<invoke name="OnProgress" returntype="xml"><arguments><string>50%</string><number>0.50</number><null/></arguments></invoke>)");
    // An argument that encodes as nothing still makes the arguments element.
    EXPECT_EQ(external::buildInvoke("F", {Variant(Variant::Map{})}),
              R"(<invoke name="F" returntype="xml"><arguments/></invoke>)");
}

// The text "&amp;" must come back as those five characters, so the ampersand is escaped once on
// the way out and undone exactly once on the way in. The CR LF sample has no outer blanks, because
// the encoder would trim them and the text would not return unchanged.
TEST(ExternalInterfaceCodec, DecodedTextsRoundTrip) {
    for (const char* text : {"plain", "a&b", "<tag attr=\"v\">", "it's", "&amp;", "x\r\ny", "ünï©ødé"}) {
        std::string reply = external::buildInvoke("f", {Variant(text)});
        auto call = external::parseCall(reply);
        ASSERT_EQ(call.getArguments().size(), 1u);
        EXPECT_EQ(call.getArguments()[0].asText(), text);
    }
}

// The log form differs from the reply form: a number appears as 3.5, not "3.50", and the object
// and the array get no line.
TEST(ExternalInterfaceCodec, CallLogForm) {
    auto call = external::parseCall(
        R"(<invoke name="vantor.zucore.install.DoInstall" returntype="xml"><arguments><string>zev</string>)"
        R"(<object/><number>3.5</number><null/><true/><array/></arguments></invoke>)");
    EXPECT_EQ(call.toString(),
              "Function name: vantor.zucore.install.DoInstall\nArguments:\n\tzev\n\t3.5\n\tnull\n\ttrue\n");
    // With no arguments the "Arguments:" heading is missing too.
    EXPECT_EQ(external::parseCall(R"(<invoke name="vantor.init"/>)").toString(), "Function name: vantor.init\n");
    // Values built in code rather than parsed: the int, double and float are logged, but the
    // unsigned value adds no line, just as it encodes as nothing in a reply.
    external::ExternalInterfaceCall native("n", {Variant(7), Variant(0.25), Variant(1.5f), Variant(7u)});
    EXPECT_EQ(native.toString(), "Function name: n\nArguments:\n\t7\n\t0.25\n\t1.5\n");
}

TEST(DocEntity, EncodeAndDecode) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"nothing to do", "nothing to do"},
        {"\"><&'", "&quot;&gt;&lt;&amp;&apos;"},
        {"a&b", "a&amp;b"},
    };
    // Each row is run in both directions, so the two functions must be exact inverses for these
    // texts.
    for (const auto& c : cases) {
        EXPECT_EQ(external::encodeEntities(c.plain), c.encoded);
        EXPECT_EQ(external::decodeEntities(c.encoded), c.plain);
    }
    // Every character grows to five, so 112 characters become 560 and shrink back again.
    std::string many(112, '&');
    std::string encoded;
    for (int i = 0; i < 112; ++i)
        encoded += "&amp;";
    EXPECT_EQ(external::encodeEntities(many), encoded);
    EXPECT_EQ(external::decodeEntities(encoded), many);
    // Unknown references, numeric ones and a lone ampersand are copied and scanning goes on after them.
    EXPECT_EQ(external::decodeEntities("&#39;&amp;&nbsp;&lt&gt;&"), "&#39;&&nbsp;&lt>&");
    // Decoding is a single pass: the "&" just produced is not joined with the "amp;" behind it and
    // decoded again.
    EXPECT_EQ(external::decodeEntities("&amp;amp;"), "&amp;");
}

}  // namespace

namespace {

// Returns the parser's message, or "no error" when the request is accepted, so a missing exception
// shows up as a plain text mismatch. Taking a std::string rather than a C string lets a request
// contain a NUL.
std::string errorOf(const std::string& request) {
    try {
        external::parseCall(request);
    } catch (const zu::Exception& e) {
        return e.what();
    }
    return "no error";
}

// Nothing in the deep request is closed, so the depth limit has to stop the parser while elements
// are still being opened; otherwise the end of input would be reported instead.
TEST(ExternalInterfaceCodec, HostileInputGivesClearErrors) {
    std::string deep = "<invoke name=\"f\"><arguments>";
    for (int i = 0; i < 100000; ++i)
        deep += "<array><property id=\"0\">";
    // Calling rfind with position 0 can match only at the very start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(errorOf(deep).rfind("Elements nested too deeply", 0), 0u);

    // Nesting just inside the limit decodes (and frees) without trouble.
    std::string nested = "<invoke name=\"f\"><arguments>";
    // The invoke, arguments and null elements take three levels, and each turn of the loop adds
    // two, an array and a property. Were the limit 103, this would give 50 turns and a depth of
    // exactly 103; an even limit leaves one level unused.
    const int levels = (external::xml::kMaxDepth - 3) / 2;
    for (int i = 0; i < levels; ++i)
        nested += "<array><property id=\"0\">";
    nested += "<null/>";
    for (int i = 0; i < levels; ++i)
        nested += "</property></array>";
    nested += "</arguments></invoke>";
    auto call = external::parseCall(nested);
    ASSERT_EQ(call.getArguments().size(), 1u);
    EXPECT_EQ(external::serializeValue(call.getArguments()[0]), "");

    // 8 MiB of text, used first in a complete request and then again in the unfinished ones below.
    std::string huge(8 << 20, 'x');
    auto big = external::parseCall("<invoke name=\"f\"><arguments><string>" + huge + "</string></arguments></invoke>");
    EXPECT_EQ(big.getArguments()[0].asText().size(), huge.size());

    std::string wide = "<invoke name=\"f\"><arguments>";
    for (int i = 0; i < 200000; ++i)
        wide += "<null/>";
    // The whole message is compared here. The request is also left unclosed, so the node limit
    // must be reported before the end of input is reached.
    EXPECT_EQ(errorOf(wide), "Too many nodes");

    // These three requests end inside element text, an attribute value and a comment, each after 8
    // MiB without a terminator.
    EXPECT_EQ(errorOf("<invoke name=\"f\"><arguments><string>" + huge).rfind("Unexpected EOF", 0), 0u);
    EXPECT_EQ(errorOf("<invoke name=\"" + huge).rfind("Unexpected EOF", 0), 0u);
    EXPECT_EQ(errorOf("<!--" + huge).rfind("Unexpected EOF", 0), 0u);
    // The markup is 18 characters long and the NUL is the nineteenth. The explicit length is
    // needed because a string built from the literal alone would stop at the NUL and the request
    // would be accepted.
    EXPECT_EQ(errorOf(std::string("<invoke name=\"f\"/>\0", 19)).rfind("Text outside", 0), 0u);
    // Over a million nines: as an integer they exceed the range of long double even before the
    // exponent is applied, and as a fraction they come to 1 within the tolerance.
    std::string digits(1 << 20, '9');
    EXPECT_TRUE(std::isinf(external::toFloat(digits + "e99999")));
    EXPECT_NEAR(static_cast<double>(external::toFloat("0." + digits)), 1.0, 1e-15);
}

// 2^64 + 1 lies half-way between two neighbours of the 64-bit significand: digits past the fortieth still
// decide the rounding, and exactly.
TEST(ExternalInterfaceCodec, DigitsPastTheFortiethStillDecideAHalfWayRounding) {
    // Neighbours just above this value are 2 apart with a 64-bit significand, which is why the
    // expected results are either two64 or two64 + 2. With a 53-bit significand the two would be
    // the same number and the rows would prove nothing.
    const long double two64 = 18446744073709551616.0L;
    struct Case {
        const char* text;
        long double expected;
    };
    // The first row is a tie except for a 1 in its last decimal, which must push it up. The third
    // lies just under the tie and goes down. The fourth has its deciding 1 at the end of a long
    // integer that e-26 scales back, so digits must count the same on either side of the point.
    for (const Case& c : {Case{"18446744073709551617.000000000000000000001", two64 + 2},
                          Case{"18446744073709551617", two64},  // a tie: to even
                          Case{"18446744073709551616.999999999999999999999", two64},
                          Case{"1844674407370955161700000000000000000000000001e-26", two64 + 2}}) {
        // Exact equality, not a tolerance: the two candidates differ by about one part in 10^19,
        // which the 1e-15 used elsewhere would hide.
        EXPECT_EQ(external::toFloat(c.text), c.expected) << c.text;
    }
}

// A property holding more than one value element: an array takes its first, an object its last; text,
// comments and other nodes around them are never the value.
TEST(ExternalInterfaceCodec, APropertyWithTwoValuesGivesTheArrayItsFirstAndTheObjectItsLast) {
    struct Case {
        const char* values;  // the property's content
        const char* first;
        const char* last;
    };
    // The row with three values separates "last" from "second", and the row with one value shows
    // first and last meeting in the same element.
    for (const Case& c :
         {Case{"<string>a</string><string>b</string>", "a", "b"},
          Case{"<string>a</string><string>b</string><string>c</string>", "a", "c"},
          Case{" <!--x--><string>a</string> <string>b</string><!--y--> ", "a", "b"},
          Case{"<?p q?>\n<string>a</string>\n<string>b</string>\n", "a", "b"}, Case{"<string>a</string>", "a", "a"}}) {
        SCOPED_TRACE(c.values);
        // The same property text goes into the array and the object, so a difference in the result
        // can come only from the container. Its id is not a number, which the array accepts.
        const std::string property = std::string(R"(<property id="k">)") + c.values + "</property>";
        auto call = external::parseCall(R"(<invoke name="f"><arguments><array>)" + property + "</array><object>" +
                                        property + "</object></arguments></invoke>");
        ASSERT_EQ(call.getArguments().size(), 2u);
        const auto& list = call.getArguments()[0].asList();
        // One property makes one element: the values that are passed over must not turn into
        // further entries.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].asText(), c.first);
        const auto& map = call.getArguments()[1].asMap();
        ASSERT_EQ(map.size(), 1u);
        EXPECT_EQ(map.at("k").asText(), c.last);
    }
}

}  // namespace
