// The host library's movie script parser: every step, the texts of malformed lines, and numbers read
// exactly as std::from_chars reads them.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>

#include "moviescript.h"

using flashhost::List;
using flashhost::Step;
using flashhost::StepKind;
using flashhost::Text;

namespace {

// Copies by pointer and length, so a null byte inside the text survives, and a failed comparison
// prints readable characters.
std::string str(const Text& t) { return std::string(t.data(), t.size()); }

// One parser run in a form the tests can inspect: the verdict, the steps read, and the message as
// a standard string. The message is copied whether or not the parse succeeded.
struct Parsed {
    bool ok = false;
    List<Step> steps;
    std::string error;
};

Parsed parse(const std::string& script) {
    Parsed p;
    Text error;
    // The parser gets the bytes with their exact length and fills the steps and the error through
    // the two reference arguments. Only the return value tells whether they describe a valid
    // movie.
    p.ok = flashhost::parseMovieScript(Text(script.data(), script.size()), p.steps, error);
    p.error = str(error);
    return p;
}

// One script holds every step kind together with the tolerated layout: a byte order mark, CRLF and
// LF line ends, a comment, a blank line, leading blanks, and a tab as separator. None of these may
// add a step or leak into a value.
TEST(MovieScript, ReadsEveryStep) {
    Parsed p = parse(
        "\xEF\xBB\xBF# a movie\r\n"
        "transcript %VELVIN_TRANSCRIPT%\r\n"
        "\n"
        "   call <invoke name=\"f\">  two  spaces</invoke>\n"
        "fscommand quit\n"
        "fscommand\tshow  the window\n"
        "answer OnProgress <true/>\n"
        "wait OnProgress 5000\n"
        "calls OnProgress 3 -1\n"
        "pause 250\n"
        "cursor 300 -200\n"
        "press\nrelease\nlbuttonup\nclose\naltf4\nwindow\ncloseitem\n"
        "mouse 10 20\n"
        "note  hello there \n"
        "note\n");
    // The steps are indexed below, so a failed parse has to end the test here; the parser's
    // message is printed as the reason.
    ASSERT_TRUE(p.ok) << p.error;
    const StepKind kinds[] = {StepKind::Transcript, StepKind::Call,  StepKind::FSCommand, StepKind::FSCommand,
                              StepKind::Answer,     StepKind::Wait,  StepKind::Calls,     StepKind::Pause,
                              StepKind::Cursor,     StepKind::Press, StepKind::Release,   StepKind::LButtonUp,
                              StepKind::Close,      StepKind::AltF4, StepKind::Window,    StepKind::CloseItem,
                              StepKind::Mouse,      StepKind::Note,  StepKind::Note};
    // A wrong count stops the test before the loop and the fixed indexes below could read past
    // either list.
    ASSERT_EQ(p.steps.size(), std::size(kinds));
    for (size_t i = 0; i < p.steps.size(); ++i)
        EXPECT_EQ(p.steps[i].kind, kinds[i]) << i;
    EXPECT_EQ(str(p.steps[0].text), "%VELVIN_TRANSCRIPT%");
    EXPECT_EQ(p.steps[0].line, 2);
    // Blanks before the keyword are dropped, but the request is kept byte for byte, including the
    // doubled spaces inside it.
    EXPECT_EQ(str(p.steps[1].text), "<invoke name=\"f\">  two  spaces</invoke>");
    EXPECT_EQ(p.steps[1].line, 4);
    EXPECT_EQ(str(p.steps[2].name), "quit");
    EXPECT_EQ(str(p.steps[2].text), "");
    // The command ends at the first blank and the run of blanks after it is skipped: "show  the
    // window" gives the name "show" and the text "the window". With nothing after the command, as
    // for "quit", the text is empty.
    EXPECT_EQ(str(p.steps[3].name), "show");
    EXPECT_EQ(str(p.steps[3].text), "the window");
    EXPECT_EQ(str(p.steps[4].name), "OnProgress");
    EXPECT_EQ(str(p.steps[4].text), "<true/>");
    EXPECT_EQ(p.steps[5].number, 5000);
    // This step carries two numbers, kept in different fields: in "calls OnProgress 3 -1" the 3
    // goes to count and the -1, the time limit, to number. A negative limit is accepted by the
    // parser.
    EXPECT_EQ(p.steps[6].count, 3);
    EXPECT_EQ(p.steps[6].number, -1);
    EXPECT_EQ(p.steps[7].number, 250);
    EXPECT_EQ(p.steps[8].x, 300);
    EXPECT_EQ(p.steps[8].y, -200);
    EXPECT_EQ(p.steps[16].x, 10);
    EXPECT_EQ(p.steps[16].y, 20);
    // A step that takes coordinates leaves the unrelated number field at zero.
    EXPECT_EQ(p.steps[16].number, 0);
    // Blanks on both sides of a note are trimmed, and a note without text is still a valid step
    // with an empty text.
    EXPECT_EQ(str(p.steps[17].text), "hello there");
    EXPECT_EQ(str(p.steps[18].text), "");
}

TEST(MovieScript, NamesTheLineOfAMalformedStep) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"pause 10\njump 3\n", "movie line 2: unknown step: jump"},
        {"transcript\n", "movie line 1: transcript needs a path"},
        {"call   \n", "movie line 1: call needs a request"},
        {"fscommand\n", "movie line 1: fscommand needs a command"},
        {"# c\nwait OnProgress\n", "movie line 2: wait needs a function name and a time limit in ms"},
        {"calls f 3\n", "movie line 1: calls needs a function name, a number of calls and a time limit in ms"},
        {"calls f x 10\n", "movie line 1: not a number: x"},
        {"answer\n", "movie line 1: answer needs a function name"},
        {"pause\n", "movie line 1: not a number: "},
        {"pause 1.5\n", "movie line 1: not a number: 1.5"},
        {"pause 99999999999999999999\n", "movie line 1: not a number: 99999999999999999999"},
        {"cursor 1\n", "movie line 1: cursor needs x and y"},
        {"mouse a 2\n", "movie line 1: not a number: a"},
        {"press now\n", "movie line 1: press takes no argument"},
        {"\n\n  closeitem x\n", "movie line 3: closeitem takes no argument"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.script);
        EXPECT_FALSE(p.ok) << c.script;
        EXPECT_EQ(p.error, c.error) << c.script;
    }
}

// The standard function serves as the reference, so the table needs no expected values. It accepts
// a minus but no plus, takes leading zeros as decimal, and reports a value outside the 64-bit
// range: 9223372036854775807 passes and the next number up fails.
TEST(MovieScript, ReadsNumbersAsFromChars) {
    const char* texts[] = {"0",
                           "-0",
                           "42",
                           "-42",
                           "+1",
                           "-",
                           "0x10",
                           "007",
                           "1e3",
                           "12a",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "18446744073709551616"};
    for (const char* text : texts) {
        std::string s(text);
        int64_t expected = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), expected);
        // Both conditions are needed, because from_chars succeeds on a leading number and merely
        // stops at the rest: "12a" yields 12 without an error, but end points at the "a", so the
        // whole text is no number.
        bool valid = ec == std::errc() && end == s.data() + s.size();
        Parsed p = parse("pause " + s + "\n");
        EXPECT_EQ(p.ok, valid) << s;
        // The extra check of p.ok keeps the index off an empty list when the parser wrongly
        // refuses a number; the expectation above has then already recorded the failure.
        if (valid && p.ok) {
            EXPECT_EQ(p.steps[0].number, expected) << s;
        }
        if (!valid) {
            EXPECT_EQ(p.error, "movie line 1: not a number: " + s) << s;
        }
    }
}

// The name is taken from the opening invoke tag itself, wherever the attribute stands in it. A
// name on a nested element, a different root element, or a value whose closing quote is missing
// all give an empty text.
TEST(MovieScript, FindsTheInvokedName) {
    EXPECT_EQ(str(flashhost::invokeName("<invoke name=\"OnProgress\" returntype=\"xml\"><arguments/></invoke>")),
              "OnProgress");
    EXPECT_EQ(str(flashhost::invokeName("<invoke returntype=\"xml\" name=\"late\">")), "late");
    EXPECT_EQ(str(flashhost::invokeName("<invoke returntype=\"xml\"><x name=\"inner\"/></invoke>")), "");
    EXPECT_EQ(str(flashhost::invokeName("<call name=\"f\"/>")), "");
    EXPECT_EQ(str(flashhost::invokeName("<invoke name=\"open")), "");
}

}  // namespace
