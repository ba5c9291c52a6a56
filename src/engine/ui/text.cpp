/*
 * Turns marked-up text into positioned draw commands in three stages. Parse splits the text into
 * characters, each with an index into a table of distinct styles; LayoutAt breaks them into lines
 * and one-style runs at a given font size; Emit places the runs and draws them. EnsureLayout
 * decides which of the first two stages must run again, and every public query as well as Emit
 * calls it first, so callers may change the public fields freely between calls.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cstdlib>

#include "engine/render/font.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_draw_context.h"

namespace engine {
namespace {

// Strips one pair of matching quotes, single or double; a lone or mismatched quote stays part of
// the value.
std::string Unquoted(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

// Leaves `out` untouched on failure. The digits are checked first because strtol would accept a
// sign or stop early. "#FF8000" gives 1, 128/255 (about 0.502), 0 and alpha 1.
bool ParseHexColor(const std::string& s, glm::vec4& out) {
    if (s.size() != 7 && s.size() != 9) return false;
    if (s[0] != '#') return false;
    for (size_t i = 1; i < s.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    auto byte = [&](size_t i) { return static_cast<float>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16)) / 255.0f; };
    out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
    return true;
}

bool SameStyle(const Text::Style& a, const Text::Style& b) {
    return a.hasColor == b.hasColor && (!a.hasColor || a.color == b.color) && a.underline == b.underline &&
           a.bold == b.bold && a.link == b.link;
}

}  // namespace

// FindLinkAt does not read this flag, so links can still be looked up while it is off.
Text::Text() { raycastTarget = false; }

void Text::Parse() {
    glyphs_.clear();
    glyphStyle_.clear();
    // Slot 0 is the default style even if no character uses it; Emit relies on that to recognise
    // unstyled text.
    styles_.assign(1, Style{});
    links_.clear();
    parsedText_ = text;
    parsedRich_ = richText;
    parsed_ = true;

    std::vector<glm::vec4> colors;
    // Counters let nested tags close one at a time, and a stray closing tag stops at zero. Links
    // do not nest: a new one replaces the current one, and </link> leaves none.
    int underline = 0, bold = 0, link = -1;
    auto current = [&]() {
        Style s;
        if (!colors.empty()) {
            s.hasColor = true;
            s.color = colors.back();
        }
        s.underline = underline > 0;
        s.bold = bold > 0;
        s.link = link;
        for (size_t i = 0; i < styles_.size(); ++i) {
            if (SameStyle(styles_[i], s)) return static_cast<int>(i);
        }
        styles_.push_back(s);
        return static_cast<int>(styles_.size() - 1);
    };
    auto push = [&](std::string g) {
        // Line breaks are left out of the link's words: "a<br>b" inside a link is recorded as
        // "ab".
        if (link >= 0 && g != "\n") links_[static_cast<size_t>(link)].text += g;
        glyphs_.push_back(std::move(g));
        glyphStyle_.push_back(current());
    };
    // Applies a tag; false when it is not one we know (it is then shown as written).
    auto tag = [&](std::string_view t) {
        if (t == "b" || t == "/b") {
            bold = t == "b" ? bold + 1 : std::max(0, bold - 1);
            return true;
        }
        if (t == "u" || t == "/u") {
            underline = t == "u" ? underline + 1 : std::max(0, underline - 1);
            return true;
        }
        if (t == "br") {
            push("\n");
            return true;
        }
        if (t == "/link") {
            link = -1;
            return true;
        }
        if (t == "/color") {
            if (!colors.empty()) colors.pop_back();
            return true;
        }
        if (t.rfind("color=", 0) == 0) {
            glm::vec4 c;
            if (!ParseHexColor(Unquoted(t.substr(6)), c)) return false;
            colors.push_back(c);
            return true;
        }
        if (t.rfind("link=", 0) == 0) {
            links_.push_back({Unquoted(t.substr(5)), ""});
            link = static_cast<int>(links_.size() - 1);
            return true;
        }
        return false;
    };

    const std::string& s = text;
    size_t i = 0;
    while (i < s.size()) {
        if (richText && s[i] == '<') {
            const size_t close = s.find('>', i + 1);
            // When the tag is unknown only the '<' is shown and scanning resumes at the next
            // character, so in "<<b>x" the first '<' is printed and <b> still works.
            if (close != std::string::npos && tag(std::string_view(s).substr(i + 1, close - i - 1))) {
                i = close + 1;
                continue;
            }
        }
        // One character as the font reads it: a broken sequence is one unknown glyph and takes
        // no byte of the character after it.
        const size_t start = i;
        DecodeUtf8(s, i);
        push(s.substr(start, i - start));
    }
}

void Text::LayoutAt(float size) {
    runs_.clear();
    lineWidths_.clear();
    overflowed_ = false;
    const Font* base = Font::Get(font);
    const Font* heavy = Font::Get("black");
    // The base font sets the height of all lines, including those with bold runs.
    lineHeight_ = base->LineHeight(size);
    const float maxWidth = laidWidth_;
    auto fontOf = [&](int style) { return styles_[static_cast<size_t>(style)].bold ? heavy : base; };

    std::vector<float> adv(glyphs_.size(), 0.0f);
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        if (glyphs_[i] != "\n") adv[i] = fontOf(glyphStyle_[i])->MeasureWidth(glyphs_[i], size);
    }

    // Break into lines [begin, end).
    std::vector<std::pair<size_t, size_t>> lines;
    size_t begin = 0, lastSpace = std::string::npos;
    float x = 0.0f;
    for (size_t i = 0; i < glyphs_.size(); ++i) {
        if (glyphs_[i] == "\n") {
            lines.push_back({begin, i});
            begin = i + 1;
            x = 0.0f;
            lastSpace = std::string::npos;
            continue;
        }
        const bool space = glyphs_[i] == " ";
        // A space never starts a new line, and i > begin keeps at least one character on each
        // wrapped line. With width 100 and 20 per character, "aaa bbb" reaches 100 after the first
        // b; the second b would make 120, so the line ends at the space and x restarts at 20 for
        // the b carried over.
        if (wrap && maxWidth > 0.0f && !space && i > begin && x + adv[i] > maxWidth) {
            if (lastSpace != std::string::npos && lastSpace > begin) {
                lines.push_back({begin, lastSpace});
                begin = lastSpace + 1;
            } else {
                lines.push_back({begin, i});  // one word wider than the line: cut it
                begin = i;
                overflowed_ = true;
            }
            x = 0.0f;
            for (size_t k = begin; k < i; ++k) x += adv[k];
            lastSpace = std::string::npos;
        }
        if (space) lastSpace = i;
        x += adv[i];
    }
    // The last line is added even when empty, so empty text has one line of width 0 and no runs,
    // and a final '\n' adds a blank line.
    lines.push_back({begin, glyphs_.size()});

    // Runs of one style per line; trailing spaces do not count for alignment.
    for (size_t li = 0; li < lines.size(); ++li) {
        size_t b = lines[li].first, e = lines[li].second;
        while (e > b && glyphs_[e - 1] == " ") --e;
        float lx = 0.0f;
        size_t k = b;
        while (k < e) {
            const int style = glyphStyle_[k];
            Run r;
            r.line = static_cast<int>(li);
            r.style = style;
            r.x = lx;
            while (k < e && glyphStyle_[k] == style) r.text += glyphs_[k++];
            r.width = fontOf(style)->MeasureWidth(r.text, size);
            lx += r.width;
            runs_.push_back(std::move(r));
        }
        // Blank lines get an entry too, since RunRect looks widths up by line number.
        lineWidths_.push_back(lx);
        // With wrap off, this is the test that notices a line too wide for the rectangle.
        if (maxWidth > 0.0f && lx > maxWidth + 0.5f) overflowed_ = true;
    }
    if (laidHeight_ > 0.0f && lineHeight_ * static_cast<float>(lines.size()) > laidHeight_ + 0.5f) {
        overflowed_ = true;
    }
}

void Text::EnsureLayout() {
    if (!parsed_ || parsedText_ != text || parsedRich_ != richText) {
        Parse();
        laidSize_ = -1.0f;  // force a new layout
    }
    const glm::vec2 rect = Rect()->Size();
    // Alignment and colours are missing here because they are applied when drawing or hit-testing;
    // changing them needs no new layout.
    if (laidSize_ == fontSize && laidWidth_ == rect.x && laidHeight_ == rect.y && laidFont_ == font &&
        laidWrap_ == wrap && laidAuto_ == autoSize && laidMin_ == minFontSize) {
        return;
    }
    // Stored before LayoutAt runs, because it reads laidWidth_ and laidHeight_. laidSize_ keeps
    // the requested size, not the shrunk one, or auto-sized text would be laid out again on every
    // call.
    laidSize_ = fontSize;
    laidWidth_ = rect.x;
    laidHeight_ = rect.y;
    laidFont_ = font;
    laidWrap_ = wrap;
    laidAuto_ = autoSize;
    laidMin_ = minFontSize;
    float size = std::max(fontSize, 1.0f);
    LayoutAt(size);
    // Each pass is 8% smaller: 48, 44.16, 40.63 and so on, ending at minFontSize even if the text
    // still overflows. A word that had to be cut counts as overflow, so shrinking is tried before
    // cutting is accepted.
    while (autoSize && overflowed_ && size > minFontSize) {
        size = std::max(minFontSize, size * 0.92f);
        LayoutAt(size);
    }
    effectiveSize_ = size;
}

const std::vector<TextLink>& Text::Links() {
    EnsureLayout();
    return links_;
}

const std::vector<Text::Run>& Text::Runs() {
    EnsureLayout();
    return runs_;
}

float Text::EffectiveFontSize() {
    EnsureLayout();
    return effectiveSize_;
}

glm::vec2 Text::PreferredSize() {
    EnsureLayout();
    float w = 0.0f;
    for (float lw : lineWidths_) w = std::max(w, lw);
    return {w, lineHeight_ * static_cast<float>(lineWidths_.size())};
}

// Needs a current layout. Local y grows upwards while lines count downwards. In a rectangle 100
// high, two middle-aligned lines of 30 start 20 below the top, so the second spans 50 to 80 below
// it. A block taller than the rectangle gives a negative offset and spills out equally at both
// ends.
UiRect Text::RunRect(const Run& r) const {
    const UiRect rect = RectTransform::Of(Owner())->LocalRect();
    const float block = lineHeight_ * static_cast<float>(lineWidths_.size());
    float top = 0.0f;  // from the rectangle's top edge, downwards
    if (verticalAlignment == TextVAlign::Middle) top = (rect.size.y - block) * 0.5f;
    if (verticalAlignment == TextVAlign::Bottom) top = rect.size.y - block;
    const float lw = lineWidths_[static_cast<size_t>(r.line)];
    float left = 0.0f;
    if (alignment == TextAlign::Center) left = (rect.size.x - lw) * 0.5f;
    if (alignment == TextAlign::Right) left = rect.size.x - lw;
    const float lineTop = rect.max().y - top - lineHeight_ * static_cast<float>(r.line);
    return {{rect.min.x + left + r.x, lineTop - lineHeight_}, {r.width, lineHeight_}};
}

// A link that wraps or changes style has several runs with the same link index, so each run is
// tested on its own.
int Text::FindLinkAt(glm::vec2 worldPoint) {
    EnsureLayout();
    if (links_.empty()) return -1;
    const glm::vec2 local = Rect()->ScreenToLocal(worldPoint);
    for (const Run& r : runs_) {
        const int link = styles_[static_cast<size_t>(r.style)].link;
        if (link >= 0 && RunRect(r).Contains(local)) return link;
    }
    return -1;
}

// The pointer refers into links_, which the next parse clears; do not keep it across a text
// change.
const TextLink* Text::LinkAt(glm::vec2 worldPoint) {
    const int i = FindLinkAt(worldPoint);
    return i < 0 ? nullptr : &links_[static_cast<size_t>(i)];
}

void Text::Emit(UiDrawContext& ctx, const glm::vec4& tint) {
    EnsureLayout();
    if (runs_.empty()) return;
    const glm::vec4 base = color * tint;
    if (base.w <= 0.0f) return;
    const Transform& t = *GetTransform();
    auto decorate = [&](DrawCmd2D& c, const ScreenQuad& q, const std::string& face) {
        c.font = face;
        c.fontSize = effectiveSize_ * q.scale;
        // Outline and shadow take only the alpha of the tint, so they fade with the widget but
        // keep their own colour.
        c.outlineColor = outlineColor * glm::vec4(1.0f, 1.0f, 1.0f, tint.w);
        c.outlineWidth = outlineWidth * q.scale;
        c.shadowColor = shadowColor * glm::vec4(1.0f, 1.0f, 1.0f, tint.w);
        c.shadowOffset = shadowOffset * q.scale;
    };

    // Style 0 has no bold, underline, link or colour, so the whole label can go out as a single
    // command.
    const bool plain = runs_.size() == 1 && lineWidths_.size() == 1 && runs_[0].style == 0;
    if (plain) {
        // One line in one style: the renderer aligns it in the whole rectangle.
        ScreenQuad q;
        if (!ctx.Quad(t, Rect()->LocalRect(), q)) return;
        DrawCmd2D& c = ctx.AddText(q, base);
        c.text = runs_[0].text;
        c.align = alignment;
        c.valign = verticalAlignment;
        decorate(c, q, font);
        return;
    }
    for (const Run& r : runs_) {
        const Style& st = styles_[static_cast<size_t>(r.style)];
        ScreenQuad q;
        const UiRect rr = RunRect(r);
        if (!ctx.Quad(t, rr, q)) continue;
        // A colour tag replaces the label's colour but keeps its alpha: red text in a
        // half-transparent label is drawn half transparent.
        const glm::vec4 col = st.hasColor ? st.color * tint * glm::vec4(1.0f, 1.0f, 1.0f, color.w) : base;
        DrawCmd2D& c = ctx.AddText(q, col);
        c.text = r.text;
        c.align = TextAlign::Left;
        c.valign = TextVAlign::Middle;
        decorate(c, q, st.bold ? "black" : font);
        if (st.underline) {
            // Just under the baseline of a middle-aligned line.
            const float thick = std::max(2.0f, effectiveSize_ * 0.07f);
            // At size 48 the bar is 3.36 thick and centred 20.16 below the middle of the line.
            const float y = rr.center().y - effectiveSize_ * 0.42f;
            ScreenQuad u;
            if (ctx.Quad(t, {{rr.min.x, y - thick * 0.5f}, {rr.size.x, thick}}, u)) ctx.AddRect(u, col);
        }
    }
}

}  // namespace engine
