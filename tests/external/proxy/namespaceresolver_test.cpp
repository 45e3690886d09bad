#include "external/proxy/namespaceresolver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "support/logcapture.h"
#include "zu/config/configcaches.h"
#include "zu/threadgroup.h"

namespace {

using external::NamespaceResolver;
using external::Variant;

// The tests compare whole captured lines with this text, so its wording and the closing newline
// both count. A missing member and a throwing function are expected to log the same line.
constexpr const char* kCaught = "ERROR: Caught an Exception resolving a vantor call and now returning null\n";

// A named application for the tree; the resolver only hands it on.
class TestApplication : public zu::application::IZUApplication {
public:
    std::string getName() const override { return "TestApp"; }
    std::shared_ptr<zu::application::IPlugin> getPlugin(const std::string&) const override { return nullptr; }
    void registerPlugin(const std::string&, std::shared_ptr<zu::application::IPlugin>) override {}
    zu::ThreadGroup& threads() override { return threads_; }
    zu::config::ConfigCaches& configCaches() override { return caches_; }

private:
    zu::config::ConfigCaches caches_;
    zu::ThreadGroup threads_;
};

// A small tree shaped like the real one: vantor { zucore { install { DoInstall, Fail } }, init }.
class Install : public NamespaceResolver {
public:
    explicit Install(zu::application::IZUApplication& app) : NamespaceResolver(app, "install") {
        addFunction("DoInstall", [](const std::vector<Variant>& args, zu::application::IZUApplication& a) -> Variant {
            // The reply proves two things at once: the application arrived, and so did the
            // argument list. With the two arguments of the table test it reads "TestApp:2".
            return a.getName() + ":" + std::to_string(args.size());
        });
        addFunction("Fail", [](const std::vector<Variant>&, zu::application::IZUApplication&) -> Variant {
            throw zu::Exception("broken");
        });
        // A script function reading a movie number as int fails with a type mismatch.
        addFunction("TakesInt", [](const std::vector<Variant>& args, zu::application::IZUApplication&) -> Variant {
            // The table test passes the text "a" first, so this conversion raises inside the
            // function and the row expects an empty reply with one log line.
            return args.at(0).asInt();
        });
    }
};

class ZUCore : public NamespaceResolver {
public:
    explicit ZUCore(zu::application::IZUApplication& app) : NamespaceResolver(app, "zucore") {
        // The key repeats the name the child gives itself. Both must agree, because the parent
        // finds the child by the key and the child then checks the path against its own name.
        addNamespace("install", std::make_shared<Install>(app));
    }
};

class Root : public NamespaceResolver {
public:
    explicit Root(zu::application::IZUApplication& app) : NamespaceResolver(app, "vantor") {
        addNamespace("zucore", std::make_shared<ZUCore>(app));
        addFunction("init", [](const std::vector<Variant>&, zu::application::IZUApplication&) -> Variant { return 0; });
    }
};

TEST(NamespaceResolver, ResolvesDottedNames) {
    struct Case {
        const char* name;
        const char* reply;  // text reply, or nullptr for the empty value
        bool logged;        // the one log line of a caught error
    } cases[] = {
        {"vantor.zucore.install.DoInstall", "TestApp:2", false},
        {"vantor.zucore.install.DoInstall.extra", "TestApp:2", false},  // parts after a function are ignored
        {"zucore.install.DoInstall", nullptr, false},                   // no root part: silently empty
        {"", nullptr, false},
        {".vantor.init", nullptr, false},
        {"Vantor.init", nullptr, false},
        {"vantor.Init", nullptr, true},  // wrong case of a member
        {"vantor..init", nullptr, true},
        {"vantor", nullptr, true},         // ends at the root
        {"vantor.zucore", nullptr, true},  // ends at a namespace
        {"vantor.zucore.install", nullptr, true},
        {"vantor.zucore.install.", nullptr, true},
        {"vantor.missing.x", nullptr, true},
        {"vantor.zucore.install.Fail", nullptr, true},      // a raising script function
        {"vantor.zucore.install.TakesInt", nullptr, true},  // a type mismatch inside a function
        {"vantor.zucore.Install.DoInstall", nullptr, true},
    };
    // Declared before the resolvers so that it outlives them: resolve takes no application and
    // relies on the one given at construction.
    TestApplication app;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each row, made before resolve runs, keeps the lines of earlier rows
        // out of the count.
        test::LogCapture log;
        Root root(app);
        // The empty name splits into one empty part, which differs from "vantor" and stays silent.
        // "vantor..init" passes the root and then fails on the empty member name, which is logged.
        Variant reply = root.resolve(NamespaceResolver::splitName(c.name), {Variant("a"), Variant(1.0L)});
        if (c.reply)
            EXPECT_EQ(reply.asText(), c.reply);
        else
            EXPECT_TRUE(reply.isEmpty());
        EXPECT_EQ(log.lines(), c.logged ? std::vector<std::string>{kCaught} : std::vector<std::string>{});
    }
}

TEST(NamespaceResolver, InitAnswersANumber) {
    TestApplication app;
    Root root(app);
    EXPECT_EQ(root.resolve(NamespaceResolver::splitName("vantor.init"), {Variant("x"), Variant()}).asInt(), 0);
}

TEST(NamespaceResolver, ReRegistrationKeepsTheLaterMember) {
    TestApplication app;
    NamespaceResolver ns(app, "ns");
    ns.addFunction("f", [](const std::vector<Variant>&, zu::application::IZUApplication&) -> Variant { return 1; });
    ns.addFunction("g", [](const std::vector<Variant>&, zu::application::IZUApplication&) -> Variant { return 2; });
    // The three registrations take the ids 1, 2 and 3, so the next is 4. The table by name
    // replaces its "f" and holds two entries, while the table by id still lists the replaced id 1.
    ns.addFunction("f", [](const std::vector<Variant>&, zu::application::IZUApplication&) -> Variant { return 3; });
    EXPECT_EQ(ns.resolve(std::vector<std::string>{"ns", "f"}, {}).asInt(), 3);
    EXPECT_EQ(ns.nextDispid(), 4);
    EXPECT_EQ(ns.dispatchers().size(), 2u);
    EXPECT_EQ(ns.dispatchers().at("f")->dispid(), 3);
    EXPECT_EQ(ns.memberNames(), (std::map<int32_t, std::string>{{1, "f"}, {2, "g"}, {3, "f"}}));
}

TEST(NamespaceResolver, ChildIsReachedByItsOwnName) {
    TestApplication app;
    NamespaceResolver root(app, "root");
    root.addNamespace("alias", std::make_shared<Install>(app));
    test::LogCapture log;
    // The member is found under "alias", but the child checks the path against its own name "install".
    EXPECT_TRUE(root.resolve(std::vector<std::string>{"root", "alias", "DoInstall"}, {}).isEmpty());
    // Checked before the second resolve because the capture accumulates. The first path fails
    // silently in the child; the second fails at the lookup in the root, which adds the one line.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(root.resolve(std::vector<std::string>{"root", "install", "DoInstall"}, {}).isEmpty());
    EXPECT_EQ(log.lines(), std::vector<std::string>{kCaught});
}

TEST(NamespaceResolver, ArgumentsReachTheFunctionUnchanged) {
    TestApplication app;
    NamespaceResolver ns(app, "ns");
    // Filled through the lambda's reference capture with a copy of the arguments, since the list
    // passed to resolve is a temporary.
    std::vector<Variant> seen;
    ns.addFunction("f", [&seen](const std::vector<Variant>& args, zu::application::IZUApplication&) -> Variant {
        seen = args;
        return {};
    });
    ns.resolve(std::vector<std::string>{"ns", "f"}, {Variant("x"), Variant(2.0L), Variant()});
    // Stops the test on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].asText(), "x");
    EXPECT_EQ(seen[1].asReal(), 2.0L);
    EXPECT_TRUE(seen[2].isEmpty());
}

TEST(NamespaceResolver, SplitName) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a.", {"a", ""}},
        {".a", {"", "a"}},
        {"a..b", {"a", "", "b"}},
        {"vantor.zucore.install.DoInstall", {"vantor", "zucore", "install", "DoInstall"}},
    };
    // Splitting gives one part more than there are dots and keeps empty parts, so "a..b" has three
    // and an empty name has one, not none.
    for (const auto& c : cases)
        EXPECT_EQ(NamespaceResolver::splitName(c.name), c.parts) << c.name;
}

}  // namespace
