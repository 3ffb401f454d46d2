/*
 * Checks the scanner that cuts the text of a JSON array into the raw texts of its object elements.
 * A table pairs each input with the exact slices expected, or with no result when the text is
 * refused, and a helper copies the returned views so that both sides compare as lists of byte
 * arrays. A second test guards the running time on a string made of backslashes.
 */
#include "TAV/model/JSONArrayElements.h"

#include <QByteArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <optional>

using namespace tav;

namespace {

// A QByteArrayView owns no bytes, so the slices are copied while the text is still alive. Depth
// counts from the element itself, without the outer array: the row ending at key g nests eight
// objects and passes the limit of 8, the one ending at h nests nine.
std::optional<QList<QByteArray>> elementsOf(const QByteArray& text, int maximumDepth = 8)
{
    const auto views = jsonArrayObjectTexts(text, maximumDepth);
    if (!views)
        return std::nullopt;
    QList<QByteArray> copies;
    for (const QByteArrayView view : *views)
        copies.append(view.toByteArray());
    return copies;
}

} // namespace

TEST(JSONArrayObjectTexts, FindsEachObjectOfAnArrayOrSaysItCannot)
{
    using Texts = QList<QByteArray>;
    const struct {
        const char* label;
        QByteArray text;
        // An empty list means a valid array without elements, nullopt means a refused text, and
        // the comparison keeps the two apart.
        std::optional<Texts> elements;
    } cases[] = {
        {"empty", "[]", Texts{}},
        {"empty, spaced", " \r\n\t[ \n ] \n", Texts{}},
        {"one", R"([{"a":1}])", Texts{R"({"a":1})"}},
        {"pretty", "[\n    {\n        \"a\": 1\n    },\n    {\n    }\n]\n",
            Texts{"{\n        \"a\": 1\n    }", "{\n    }"}},
        {"brackets and commas inside strings", R"([{"a":"}],{"},{"b":"[\"]"}])",
            Texts{R"({"a":"}],{"})", R"({"b":"[\"]"})"}},
        {"escaped backslash before a quote", R"([{"a":"\\"},{"b":"\\\"}"}])",
            Texts{R"({"a":"\\"})", R"({"b":"\\\"}"})"}},
        {"nested", R"([{"a":[{"b":[]}],"c":{}}])", Texts{R"({"a":[{"b":[]}],"c":{}})"}},
        // The elements are left to the parser, which refuses this one.
        {"mismatched brackets inside", R"([{"a":[}]])", Texts{R"({"a":[}])"}},
        {"not an array", R"({"a":1})", std::nullopt},
        {"nothing", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"a number element", R"([{"a":1},5])", std::nullopt},
        {"a nested array element", "[[]]", std::nullopt},
        {"trailing comma", R"([{"a":1},])", std::nullopt},
        {"missing comma", R"([{"a":1}{"b":2}])", std::nullopt},
        {"missing close", R"([{"a":1})", std::nullopt},
        {"unterminated object", R"([{"a":1)", std::nullopt},
        {"unterminated string", R"([{"a":"1}])", std::nullopt},
        {"an escape at the very end", "[{\"a\":\"\\", std::nullopt},
        {"text after the array", R"([{"a":1}] x)", std::nullopt},
        {"a second array", "[][]", std::nullopt},
        {"byte order mark", "\xEF\xBB\xBF[]", std::nullopt},
        {"too deep", R"([{"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{}}}}}}}}}])", std::nullopt},
        {"deep, within the limit", R"([{"a":{"b":{"c":{"d":{"e":{"f":{"g":{}}}}}}}}])",
            Texts{R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{}}}}}}}})"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elementsOf(c.text), c.elements) << c.label;
}

TEST(JSONArrayObjectTexts, AStringOfManyEscapesIsReadInOnePass)
{
    // Each escape is passed once; searching the closing quote again at each one would take
    // quadratic time here.
    QByteArray text = R"([{"a":")" + QByteArray(4 << 20, '\\') + R"("}])";
    // 4 << 20 is 4,194,304 backslashes, an even number, so they pair up and the quote after them
    // closes the string. An odd number would escape that quote.
    const auto elements = jsonArrayObjectTexts(text, 8);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 1);
    // The two missing bytes are the array's own brackets.
    EXPECT_EQ(elements->first().size(), text.size() - 2);
}
