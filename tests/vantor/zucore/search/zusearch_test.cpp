/*
 * Calls the functions that fetch an application's search text and brand over COM directly, without
 * the namespace and its resolver, so exceptions reach the test. One suite runs against a
 * registered server and checks answers and logging; the other expects creation to fail and needs
 * no registration to be alive. Both initialise COM on the test thread first.
 */
#include "vantor/zucore/search/zusearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/exception.h"
#include "searchserverregistration.h"
#include "support/logcapture.h"

namespace {

using vantor::zucore::search::getSearchBrandForApp;
using vantor::zucore::search::getSearchTextForApp;

class ZUSearchThroughCom : public testing::Test {
protected:
    static void SetUpTestSuite() { registration_ = std::make_unique<test::SearchServerRegistration>(); }
    static void TearDownTestSuite() { registration_.reset(); }
    test::ComApartment com_;
    static std::unique_ptr<test::SearchServerRegistration> registration_;
};
std::unique_ptr<test::SearchServerRegistration> ZUSearchThroughCom::registration_;

// The HRESULT line belongs to the text call; the brand call is expected to log nothing.
struct AnswerCase {
    std::string app;
    std::string text;
    std::string brand;
    std::string hresultLine;
};

// The accented letter and the euro sign take two and three bytes in UTF-8, so that case checks the
// conversion to and from COM's wide strings.
TEST_F(ZUSearchThroughCom, AnswersTextAndBrandAndLogsTheTextCallsHresult) {
    const AnswerCase cases[] = {
        {"viewer", "Search the web with viewer", "viewer Search", "INFO: HRESULT for GetSearchTextForApp: 0\n"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "Search the web with caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC Search",
         "INFO: HRESULT for GetSearchTextForApp: 0\n"},
        // The empty name travels as a null BSTR; the object leaves its answer null.
        {"", "", "", "INFO: HRESULT for GetSearchTextForApp: 0\n"},
        // A failure code is logged as a negative number and is not an error by itself.
        {"broken", "", "", "INFO: HRESULT for GetSearchTextForApp: -2147467259\n"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(getSearchTextForApp(c.app), c.text) << c.app;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.hresultLine}) << c.app;
        // Opened after the text call, so that call's HRESULT line is not counted against the brand
        // call.
        test::LogCapture brandLog;
        EXPECT_EQ(getSearchBrandForApp(c.app), c.brand) << c.app;
        EXPECT_TRUE(brandLog.lines().empty()) << c.app;
    }
}

TEST(ZUSearchWithoutServer, CreationFailsAndNoMethodIsCalled) {
    // With COM initialised, the failure comes from the absent server and not from a missing
    // apartment.
    test::ComApartment com;
    test::LogCapture log;
    EXPECT_THROW(getSearchTextForApp("viewer"), zu::COMException);
    EXPECT_THROW(getSearchBrandForApp("viewer"), zu::COMException);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
