// The stored text of the item store.
#include "data/transform_dictionary.h"

#include <gtest/gtest.h>

using game::ItemMap;
using game::TransformDictionary;

// Checks how an item map becomes JSON text with parallel "keys" and "values" arrays, and how that
// text is read back. There are two stages of refusal: FromText returns nothing, with a reason, for
// text of the wrong shape or number type, while a well-formed record whose arrays disagree is
// still returned and describes the problem through Fault().
TEST(TransformDictionaryTest, TextIsCompactAndInInsertionOrder) {
    ItemMap items;
    items.Set("Money", 1250);
    items.Set("Gem", 3);
    items.Set("Money", 1300);  // an update keeps the item's place
    EXPECT_EQ(TransformDictionary(items).ToText(), R"({"keys":["Money","Gem"],"values":[1300,3]})");
    EXPECT_EQ(TransformDictionary(ItemMap{}).ToText(), R"({"keys":[],"values":[]})");
}

TEST(TransformDictionaryTest, TextRoundTrips) {
    ItemMap items;
    items.Set("Zeta", -4);
    // The largest signed 32-bit amount, so the round trip covers the upper limit as well as a
    // negative value.
    items.Set("Money", 2147483647);
    std::string error;
    auto back = TransformDictionary::FromText(TransformDictionary(items).ToText(), &error);
    ASSERT_TRUE(back) << error;
    EXPECT_TRUE(back->IsSound());
    EXPECT_EQ(back->ToDictionary(), items);
}

TEST(TransformDictionaryTest, UnreadableTextsAreRefusedWithAReason) {
    struct Case {
        const char* text;
        // A fragment to look for inside the error, so the wording around it may vary.
        const char* reason;
    };
    // The last two rows share a reason: 12.5 has a fraction, and 3000000000 is above 2147483647.
    const Case cases[] = {
        {"", "not valid JSON"},
        {R"({"keys":["Money"],"values":[12)", "not valid JSON"},
        {"[1]", "expected an object"},
        {"{}", "\"keys\" is missing"},
        {R"({"keys":["Money"]})", "\"values\" is missing"},
        {R"({"keys":"Money","values":[1]})", "\"keys\" is missing or not an array"},
        {R"({"keys":[7],"values":[1]})", "type must be string"},
        {R"({"keys":["Money"],"values":["12"]})", "type must be number"},
        {R"({"keys":["Money"],"values":[12.5]})", "not whole 32-bit amounts"},
        {R"({"keys":["Money"],"values":[3000000000]})", "not whole 32-bit amounts"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TransformDictionary::FromText(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(TransformDictionaryTest, InconsistentRecordsNameTheirFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {R"({"keys":["Money","Gem"],"values":[5]})", "2 keys but only 1 values"},
        {R"({"keys":["Money","Money"],"values":[5,6]})", "the key \"Money\" appears twice"},
        {R"({"keys":["Money"],"values":[5,6]})", ""},  // extra values are ignored
    };
    for (const Case& c : cases) {
        // These texts are well formed, so no error text is asked for and null is passed.
        auto record = TransformDictionary::FromText(c.text, nullptr);
        ASSERT_TRUE(record) << c.text;
        // Compared whole, unlike the reasons above; an empty fault means the record is usable.
        EXPECT_EQ(record->Fault(), c.fault) << c.text;
    }
}
