// What the kit reads from outside, given text no one should send: its configuration file, the
// translation tables and the back end's answers. Each is refused or read field by field with a
// message naming the file and field; none aborts, and a bad field keeps its default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/I18nManager.h"
#include "kit/QXConfig.h"
#include "kit/RequestManager.h"

namespace Tavrin::Mosskit {
namespace {

// Gives balanced brackets, so the text is valid JSON and depth is its sole problem: Nested(2) is
// "[[]]". `levels` must not be negative, as the cast would make it huge.
std::string Nested(int levels) {
    return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

TEST(KitParsers, ConfigurationRefusesNumbersThatDoNotFitAndKeepsTheDefaults) {
    // 1e400 overflows a double, so the JSON reader fails and the whole file is refused. 1e39 fits
    // a double but not a float (about 3.4e38 at most), so only that field is. 18446744073709551615
    // and 4294967296 are 2^64-1 and 2^32; a plain cast to a 32-bit int would quietly turn them
    // into -1 and 0.
    struct Case {
        std::string text;
        std::string error;  // "" when it reads without an error
        bool parsed;  // false: the whole file is refused
    } cases[] = {
        {R"({"RequestTimeout": 1e400})",
            "cfg.json: not valid JSON ([json.exception.out_of_range.406] number overflow parsing '1e400')", false},
        {R"({"RequestTimeout": 1e39})", "cfg.json: field \"RequestTimeout\": out of range for a number; the default is kept",
            true},
        {R"({"RequestMaxAnswerBytes": 18446744073709551615})", "field \"RequestMaxAnswerBytes\": expected an integer from", true},
        {R"({"RequestMaxAnswerBytes": 4294967296})", "field \"RequestMaxAnswerBytes\": expected an integer from", true},
        {R"({"NotificationsAuto": [{"key": "k", "delaySeconds": 18446744073709551615}]})",
            "notification 0: \"delaySeconds\" expected a whole number of seconds", true},
        {R"({"RequestTimeout": )" + Nested(100000) + "}", "cfg.json: not valid JSON (nested deeper than 512 levels", false},
        {R"({"RequestTimeout": 2.5, "RequestMaxAnswerBytes": 2048})", "", true},
    };
    for (const Case& c : cases) {
        // A new object per case, so values read by one case cannot hide a missing default in
        // another.
        QXConfig config;
        std::vector<std::string> errors, warnings;
        // The result says whether the file as a whole was read. A bad field still gives true and
        // shows up in `errors` alone.
        EXPECT_EQ(config.Parse(c.text, "cfg.json", errors, warnings), c.parsed) << c.error;
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors[0];
            EXPECT_FLOAT_EQ(config.RequestTimeout, 2.5f);
            EXPECT_EQ(config.RequestMaxAnswerBytes, 2048);
            continue;
        }
        // Stops here on any other count, because the checks below read errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.error;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // The nested case is over 200000 characters long, so a message quoting its input would
        // fail here.
        EXPECT_LT(errors[0].size(), 300u) << "the message must not carry the value";
        // Compared with a fresh QXConfig and not with fixed numbers, so the test still holds when
        // a default changes.
        EXPECT_FLOAT_EQ(config.RequestTimeout, QXConfig().RequestTimeout);
        EXPECT_EQ(config.RequestMaxAnswerBytes, QXConfig().RequestMaxAnswerBytes);
    }
}

TEST(KitParsers, TranslationTablesAndAnswersThatCannotBeReadAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        const char* tableError;  // "" when the table reads
        bool isAnswer;  // the answer parser gives an object
    } cases[] = {
        {"too deep", R"({"languages": ["EN"], "strings": {"a": )" + Nested(100000) + "}}",
            "tr.json: not valid JSON (nested deeper", false},
        {"huge number", R"({"languages": ["EN"], "strings": {"a": {"EN": 1e400}}})", "tr.json: not valid JSON", false},
        {"not a table", R"({"languages": 5})", "tr.json: not a translation table", true},
        {"a table", R"({"languages": ["EN", 4], "strings": {"a": {"EN": "A", "FR": 2}, "b": 3}})", "", true},
    };
    for (const Case& c : cases) {
        I18nManager::Table table;
        std::string error;
        bool read = I18nManager::ParseTable(c.text, "tr.json", table, error);
        if (std::string(c.tableError).empty()) {
            ASSERT_TRUE(read) << c.name << ": " << error;
            EXPECT_EQ(table.languages, std::vector<std::string>{"EN"});
            EXPECT_EQ(table.strings["a"]["EN"], "A");
            // Values of the wrong type are left out and counted while the rest of the table is
            // still read; the 4 among the languages does not fail it either.
            EXPECT_EQ(table.skipped, 2);
        } else {
            EXPECT_FALSE(read) << c.name;
            EXPECT_NE(error.find(c.tableError), std::string::npos) << c.name << ": " << error;
        }
        // The same text goes through the answer parser, which asks just for a JSON object:
        // {"languages": 5} passes here though it is no table, while excessive depth and 1e400 fail
        // both.
        EXPECT_EQ(RequestManager::ParseJsonObject(c.text, "https://backend.invalid/x").has_value(), c.isAnswer) << c.name;
    }
}

}  // namespace
}  // namespace Tavrin::Mosskit
