// Rich text: markup, line breaking and which link lies under a point.
#include "engine/render/font.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Builds one text element on a fresh canvas, lets frames run, then checks the runs, links and draw
// commands the engine derives from it. MakeText supplies the element, and MiddleOf turns a run
// index into a world point by redoing the alignment arithmetic from the run positions, with
// LineCount and LineWidth giving it the block height and line width. Link tests feed those points
// to FindLinkAt; markup tests join the run texts and compare them with what should be shown. Run
// positions are in local canvas units while hit points are in world units, so offsets between the
// two need the canvas scale.
class TextTest : public UiTest {
protected:
    engine::Text* MakeText(const std::string& s, glm::vec2 size, engine::TextAlign align = engine::TextAlign::Left) {
        auto* canvas = MakeCanvas()->Owner();
        auto* o = MakeElement("Consent", canvas, {0, 0}, size);
        auto* t = o->AddComponent<engine::Text>();
        t->text = s;
        t->fontSize = 40;
        t->alignment = align;
        Frames();
        return t;
    }
    // The world point at the middle of run `i`.
    glm::vec2 MiddleOf(engine::Text* t, size_t i) {
        const auto& r = t->Runs().at(i);
        // Runs are laid out in local units from the rectangle's left and top: find the rectangle.
        const engine::UiRect rect = t->Rect()->LocalRect();
        const float lines = static_cast<float>(LineCount(t));
        const float lh = engine::Font::Get(t->font)->LineHeight(t->EffectiveFontSize());
        const float top = (rect.size.y - lh * lines) * 0.5f;  // middle alignment
        const float lw = LineWidth(t, r.line);
        float left = 0.0f;
        // Any alignment other than Center is measured from the left edge.
        if (t->alignment == engine::TextAlign::Center) left = (rect.size.x - lw) * 0.5f;
        const glm::vec2 local{rect.min.x + left + r.x + r.width * 0.5f,
                              rect.min.y + rect.size.y - top - lh * (static_cast<float>(r.line) + 0.5f)};
        return glm::vec2(t->GetTransform()->TransformPoint({local, 0.0f}));
    }
    // Counts up to the highest line that holds a run, so a text without runs gives 0.
    static int LineCount(engine::Text* t) {
        int n = 0;
        for (const auto& r : t->Runs()) n = std::max(n, r.line + 1);
        return n;
    }
    // Run x is an offset within the line, so the furthest right edge is the line's width; a line
    // without runs gives 0.
    static float LineWidth(engine::Text* t, int line) {
        float w = 0.0f;
        for (const auto& r : t->Runs()) {
            if (r.line == line) w = std::max(w, r.x + r.width);
        }
        return w;
    }
};

TEST_F(TextTest, LinksAreFoundUnderThePointAndPlainWordsAreNot) {
    auto* t = MakeText(R"(Read our <link="https://example.org/index.php/privacy.html">privacy policy</link> and )"
                       R"(<link='https://example.org/index.php/tos.html'><u>terms</u></link>.)",
                       {2000, 100}, engine::TextAlign::Center);
    ASSERT_EQ(t->Links().size(), 2u);
    EXPECT_EQ(t->Links()[0].id, "https://example.org/index.php/privacy.html");
    EXPECT_EQ(t->Links()[0].text, "privacy policy");
    EXPECT_EQ(t->Links()[1].text, "terms");

    const auto& runs = t->Runs();
    // Run and link indices differ: runs 1 and 3 carry links 0 and 1, and FindLinkAt answers with
    // the link index, or -1 for none.
    ASSERT_EQ(runs.size(), 5u);  // "Read our ", link, " and ", link, "."
    EXPECT_EQ(runs[0].text, "Read our ");
    EXPECT_EQ(runs[2].text, " and ");
    EXPECT_EQ(t->FindLinkAt(MiddleOf(t, 1)), 0);
    EXPECT_EQ(t->FindLinkAt(MiddleOf(t, 3)), 1);
    ASSERT_NE(t->LinkAt(MiddleOf(t, 3)), nullptr);
    EXPECT_EQ(t->LinkAt(MiddleOf(t, 3))->id, "https://example.org/index.php/tos.html");
    EXPECT_EQ(t->FindLinkAt(MiddleOf(t, 0)), -1);
    EXPECT_EQ(t->FindLinkAt(MiddleOf(t, 2)), -1);
    // Above the line, still inside the rectangle: no link.
    EXPECT_EQ(t->FindLinkAt(MiddleOf(t, 1) + glm::vec2(0, 24)), -1);
    // Both edges of a link are inside it.
    const glm::vec2 mid = MiddleOf(t, 1);
    // One 0.5 halves the width, the other converts to world units: a run 300 wide gives 75, so
    // 74.5 from the middle must hit and 76 must miss.
    const float half = runs[1].width * 0.5f * 0.5f;  // canvas scale 0.5
    EXPECT_EQ(t->FindLinkAt(mid + glm::vec2(half - 0.5f, 0)), 0);
    EXPECT_EQ(t->FindLinkAt(mid - glm::vec2(half - 0.5f, 0)), 0);
    EXPECT_EQ(t->FindLinkAt(mid + glm::vec2(half + 1.0f, 0)), -1);
}

TEST_F(TextTest, LinkWrappedOverTwoLinesIsFoundOnBoth) {
    // Narrow enough that the link's words go on separate lines.
    auto* t = MakeText(R"(See <link="a">our very long legal words</link> now)", {330, 400});
    ASSERT_GE(LineCount(t), 2);
    std::vector<int> linesOfLink;
    for (size_t i = 0; i < t->Runs().size(); ++i) {
        if (t->FindLinkAt(MiddleOf(t, i)) == 0) linesOfLink.push_back(t->Runs()[i].line);
    }
    // Must stop the test here if it fails, since front() and back() need a non-empty vector.
    ASSERT_GE(linesOfLink.size(), 2u);
    EXPECT_NE(linesOfLink.front(), linesOfLink.back());
    for (const auto& r : t->Runs()) EXPECT_LE(r.x + r.width, 330.5f) << r.text;
}

TEST_F(TextTest, MarkupThatIsNotOursIsShownAsWritten) {
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"a <i>b</i>", "a <i>b</i>"},
        {"<color=#FF0000>red</color> x", "red x"},
        {"<color=nope>x", "<color=nope>x"},
        {"3 < 4 > 2", "3 < 4 > 2"},
        {"one<br>two", "onetwo"},
        {"<b>bold</b>", "bold"},
        {"unclosed <link=\"x\">tail", "unclosed tail"},
    };
    for (const auto& c : cases) {
        // The 4000 width keeps wrapping out of the comparison, and joining the runs loses line
        // breaks, which is why the br case expects "onetwo".
        auto* t = MakeText(c.text, {4000, 300});
        std::string shown;
        for (const auto& r : t->Runs()) shown += r.text;
        EXPECT_EQ(shown, c.shown) << c.text;
    }
    auto* plain = MakeText("a <b>b</b>", {4000, 100});
    plain->richText = false;
    std::string shown;
    // No frame runs after richText changes, so this also requires Runs() to reflect the new
    // setting when read.
    for (const auto& r : plain->Runs()) shown += r.text;
    EXPECT_EQ(shown, "a <b>b</b>");
}

TEST_F(TextTest, ABrokenCharacterLeavesTheTagOrLineBreakAfterItWhole) {
    // The lead byte announces three bytes. A decoder that trusted it would swallow the "<" or the
    // newline that follows, leaving the tag unrecognised or both parts on one line.
    const std::string broken = "\xE2\x82";  // a three-byte sequence cut short
    auto* tagged = MakeText(broken + "<b>x</b>", {4000, 100});
    std::string shown;
    for (const auto& r : tagged->Runs()) shown += r.text;
    EXPECT_EQ(shown, broken + "x");
    EXPECT_EQ(LineCount(MakeText(broken + "\nx", {4000, 300})), 2);
}

TEST_F(TextTest, DrawsOneCommandForPlainTextAndStyledRunsOtherwise) {
    auto* t = MakeText("Level 1", {400, 100}, engine::TextAlign::Center);
    t->outlineColor = {0, 0, 0, 1};
    t->outlineWidth = 4;
    Frames();
    // The reference is kept across the later Frames() call, so the checks after it rely on the
    // same list being refilled.
    const auto& list = engine::OverlayDrawList();
    // The outline travels inside the text's own command and adds none.
    ASSERT_EQ(list.used, 1u);
    const auto& c = list.cmds[0];
    EXPECT_EQ(c.kind, engine::DrawCmd2D::Kind::Text);
    EXPECT_EQ(c.text, "Level 1");
    EXPECT_EQ(c.align, engine::TextAlign::Center);
    EXPECT_FLOAT_EQ(c.fontSize, 20.0f);     // 40 canvas units at scale 0.5
    EXPECT_FLOAT_EQ(c.outlineWidth, 2.0f);
    // The centre of the 1080x1920 canvas is (270, 480) on screen and the 400x100 rectangle becomes
    // 200x50, so its corner is (270 - 100, 480 - 25).
    EXPECT_EQ(c.rect, glm::vec4(170, 455, 200, 50));

    t->text = "<color=#00FF00>Gold</color> 120";
    Frames();
    ASSERT_EQ(list.used, 2u);
    EXPECT_EQ(list.cmds[0].text, "Gold");
    EXPECT_EQ(list.cmds[0].color, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(list.cmds[1].text, " 120");
    EXPECT_GT(list.cmds[1].rect.x, list.cmds[0].rect.x);
}

TEST_F(TextTest, AutoSizeShrinksUntilTheTextFits) {
    auto* t = MakeText("A rather long line that cannot fit", {300, 60});
    t->autoSize = true;
    // Without wrapping the text stays on one line, so shrinking is the only way to fit the width.
    t->wrap = false;
    const float size = t->EffectiveFontSize();
    EXPECT_LT(size, 40.0f);
    // Measuring with "bold" matches the element only while that is its default font; the extra 0.5
    // absorbs rounding.
    EXPECT_LE(engine::Font::Get("bold")->MeasureWidth(t->text, size), 300.5f);
    EXPECT_GE(size, t->minFontSize);
}

}  // namespace
}  // namespace uitest
