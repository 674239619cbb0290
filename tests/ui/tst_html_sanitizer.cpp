/*
 * Checks what sanitizeHtml makes of broken, oversized and ordinary bodies. hostileBodies is one
 * table that feeds two tests: the first compares the clean markup, the text QTextDocument shows of
 * it and the cut with each row's values; the second takes the table's shorter bodies and random
 * ones from malformedBodies, and compares the shown text with what an outside html5lib script
 * reads. That comparison loosens by steps, from equal text to text equal without blanks to known
 * older readings of html5lib. The last tests cover a stopped reading and long words that must come
 * out unchanged.
 */
#include "ui/html_sanitizer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using namespace tavimo::ui;

namespace {

// What a reader sees of clean markup.
QString shownText(const QString &html)
{
    // The raw text has U+2029 between blocks where toPlainText has a newline, and the rows'
    // expected texts are written with it.
    QTextDocument document;
    document.setHtml(html);
    // Raw: no-break spaces stay what they are.
    return document.toRawText();
}

// Four tables one inside another, the innermost holding `words` words.
QString wordsInNestedTables(int words)
{
    // A row holds 20 words and the division drops a remainder: 48,000 words make 2,400 rows, 200
    // make 10, and fewer than 20 make none.
    const QString row = "<tr><td>" + QStringLiteral("revise ").repeated(20) + "</td></tr>";
    return QStringLiteral("<table><tr><td>").repeated(3) + "<table>" + row.repeated(words / 20) + "</table>" +
           QStringLiteral("</td></tr></table>").repeated(3);
}

// Numbers start at 0, so article(4000) ends with paragraph 3999, the one callers look for to see
// that nothing was cut.
QString article(int paragraphs)
{
    QString body;
    for (int i = 0; i < paragraphs; ++i)
        body += QStringLiteral("<p>Paragraph %1 of a long article about revision.</p>").arg(i);
    return body;
}

// One row of the sanitizer's table.
struct Body {
    QByteArray name;
    QString html;
    QStringList kept; // in the clean markup
    QStringList gone; // nowhere in the clean markup
    QString text;     // in what a reader sees
    // Whether the sanitizer is to stop early and end the body with its note.
    bool cut = false;
};

// Takes each row's values in the table's order: the body, what is kept,
// what is gone, the text and the cut.
struct Rows {
    QList<Body> rows;
    // How many strings and lists the current row has taken so far; they decide which field the
    // next one goes to.
    int strings = 0;
    int lists = 0;

    // Starts a row and sets both counts back; without that, a second row's body would land in its
    // `text`.
    Rows &newRow(const char *name)
    {
        rows.append({name, {}, {}, {}, {}, false});
        strings = lists = 0;
        return *this;
    }
    // The first string of a row is its html and a later one its text, so the two must come in that
    // order.
    Rows &operator<<(const QString &value)
    {
        (strings++ == 0 ? rows.last().html : rows.last().text) = value;
        return *this;
    }
    // Needed for plain literals: without this overload a const char * would convert to bool sooner
    // than to QString and set `cut`.
    Rows &operator<<(const char *value) { return *this << QString::fromUtf8(value); }
    // Lists go the same way: first `kept`, then `gone`. A row with nothing to keep still has to
    // give an empty list first, or its `gone` would be taken as `kept`.
    Rows &operator<<(const QStringList &value)
    {
        (lists++ == 0 ? rows.last().kept : rows.last().gone) = value;
        return *this;
    }
    Rows &operator<<(bool value)
    {
        rows.last().cut = value;
        return *this;
    }
};

// The sanitizer's one table: bodies of every kind, with what the clean
// markup keeps and loses, what a reader sees and whether the body is cut.
QList<Body> hostileBodies()
{
    Rows rows;
    const QString woman = QStringLiteral("\U0001F469");
    const QString joiner = QStringLiteral("\u200D");
    rows.newRow("huge margins")
        << QStringLiteral("<p style=\"margin-top:10000000px\">Spaced</p>").repeated(20) << QStringList{"<p>Spaced</p>"}
        << QStringList{"style", "margin"} << "Spaced" << false;
    rows.newRow("huge line heights")
        << QStringLiteral("<div style=\"line-height:100000000%\">Tall</div>").repeated(20) << QStringList{"<div>Tall</div>"}
        << QStringList{"style", "line-height"} << "Tall" << false;
    QString rules;
    for (int i = 0; i < 4000; ++i)
        rules += QStringLiteral(".c%1 span { margin: %1px; padding: 9999px }\n").arg(i);
    // With the style and the spans gone the 800 pieces run together, so "styled styled" can be in
    // the markup only if no tag is left between two of them.
    rows.newRow("a style sheet of 4,000 rules over spans")
        << "<style>" + rules + "</style>" + QStringLiteral("<span class=\"c1\">styled </span>").repeated(800)
        << QStringList{"styled styled"} << QStringList{"<style", "class", "margin", "<span"} << "styled" << false;
    // Each row has three cells, and a colspan of 100000 comes down to 3. The rowspan comes down to
    // 16 although the table has 100 rows, so 16 is a fixed bound and not the table's height.
    rows.newRow("columns spanned past the table")
        << "<table border=\"1\">" +
               QStringLiteral("<tr><td colspan=\"100000\" rowspan=\"100000\">wide</td><td>b</td><td>c</td></tr>").repeated(100) +
               "</table>"
        << QStringList{"<table border=\"1\">", "<td colspan=\"3\" rowspan=\"16\">wide</td>"}
        << QStringList{"100000"} << "wide" << false;
    // An end tag p with no paragraph open is read as an empty paragraph, hence the "<p></p>" after
    // the x. Past the depth that is read no paragraph is written, so the last x and "after" stand
    // side by side in the text with no block separator between them.
    rows.newRow("an end tag p past the deepest element")
        << QStringLiteral("<b>x</p>").repeated(400) + "<p>after</p>" << QStringList{"<b>x<p></p>"}
        << QStringList{} << "xafter" << false;
    rows.newRow("a single column spanned")
        << "<table><tr><td colspan=\"100000\">alone</td></tr></table>" << QStringList{"<td>alone</td>"}
        << QStringList{"colspan"} << "alone" << false;
    // The list is lettered, but -5 has no letter, so the item's number is written in digits.
    // type="none" keeps the layout from drawing a marker of its own beside the number in the text.
    // The unknown type of the second list goes and leaves a plain list.
    rows.newRow("presentational attributes")
        << "<table width=\"100000\" bgcolor=\"red\" dir=\"rtl\"><tr><td width=\"99999\" bgcolor=\"red\" nowrap>cell</td>"
           "</tr></table><ol start=\"1000000000\" type=\"A\" dir=\"rtl\"><li value=\"-5\">one</li></ol>"
           "<ul type=\"x-huge\"><li>two</li></ul><p dir=\"rtl\" align=\"middle\">para</p>"
        << QStringList{"<table><tr><td>cell</td></tr></table>", "<ol type=\"none\"><li>-5. one</li></ol>",
                       "<ul><li>two</li></ul>", "<p>para</p>"}
        << QStringList{"width", "bgcolor", "dir=", "start", "value", "nowrap", "x-huge", "middle"} << "cell" << false;
    // Numbers the layout cannot count itself are written in the items' text.
    rows.newRow("list numbering of the body")
        << "<ol start=\"5\"><li>five</li><li>six</li></ol><ol reversed><li>c</li><li>b</li><li>a</li></ol>"
           "<ol type=\"i\" start=\"4\"><li>four</li></ol><ol type=\"A\" start=\"28\"><li>ab</li></ol>"
           "<ol><li value=\"10\">ten</li><li><p>eleven</p></li></ol><ol><li>plain</li></ol>"
        << QStringList{"<ol type=\"none\"><li>5. five</li><li>6. six</li></ol>",
                       "<li>3. c</li><li>2. b</li><li>1. a</li>", "<li>iv. four</li>", "<li>AB. ab</li>",
                       "<li>10. ten</li><li><p>11. eleven</p></li>", "<ol><li>plain</li></ol>"}
        << QStringList{"start", "reversed", "value"} << "5. five" << false;
    // Each drawn from a colour font, whose every glyph the layout decodes.
    rows.newRow("240,000 circled ideographs")
        << "<p>" + QString(240000, QChar(0x3297)) + "</p>" << QStringList{"<p>" + QString(100, QChar(0x3297))}
        << QStringList{} << QString(100, QChar(0x3297)) << true;
    // One keycap is three UTF-16 units, so 80,000 of them are as long as the 240,000 ideographs
    // above.
    const QString keycap = QStringLiteral("#\uFE0F\u20E3");
    rows.newRow("80,000 keycaps") << "<p>" + keycap.repeated(80000) + "</p>"
                                    << QStringList{"<p>" + keycap.repeated(100)} << QStringList{}
                                    << keycap.repeated(100) << true;
    // Costly glyphs are bounded by their sum and not refused: a handful comes through unchanged,
    // skin tone, flag and variation selectors included.
    rows.newRow("a few emoji and flags")
        << QStringLiteral("<p>Well done \U0001F44F\U0001F3FD \U0001F1F3\U0001F1EC \u2764\uFE0F 1\uFE0F\u20E3</p>")
        << QStringList{QStringLiteral("Well done \U0001F44F\U0001F3FD \U0001F1F3\U0001F1EC \u2764\uFE0F 1\uFE0F\u20E3")}
        << QStringList{} << "Well done" << false;
    // Every pass of a table over its cells lays out all a nested one holds.
    rows.newRow("48,000 words in 4 nested tables")
        << wordsInNestedTables(48000) << QStringList{"<table><tr><td><table><tr><td><table><tr><td><table><tr><td>revise"}
        << QStringList{} << "revise revise" << true;
    // The same nesting as above with 10 rows in place of 2,400: the depth alone does not cut a
    // body.
    rows.newRow("a few words in 4 nested tables")
        << wordsInNestedTables(200) << QStringList{"<td>revise revise"} << QStringList{} << "revise" << false;
    // Tables opened and closed give back exactly what they took: the long
    // list after ten of them is charged as it would be alone, and cut.
    const QString twoDeep = QStringLiteral("<table><tr><td><table><tr><td>t</td></tr></table></td></tr></table>");
    // The items have no end tags; each new li ends the one before, which is why "<li>item</li>" is
    // expected.
    rows.newRow("ten two-deep tables, then a numbered list of 30,000 items")
        << twoDeep.repeated(10) + "<ol>" + QStringLiteral("<li>item").repeated(30000) + "</ol>"
        << QStringList{twoDeep.repeated(10) + "<ol><li>item</li>"} << QStringList{} << "item" << true;
    // The same ten tables in front of 300 items: the whole list must come through up to its end
    // tag, so the closed tables do not use up what the list may cost.
    rows.newRow("ten two-deep tables, then a short list")
        << twoDeep.repeated(10) + "<ol>" + QStringLiteral("<li>item").repeated(300) + "</ol>"
        << QStringList{"<li>item</li></ol>"} << QStringList{} << "item" << false;
    // A cell is laid out for every row and column it covers.
    const QString spanned = QStringLiteral("<td colspan=\"16\" rowspan=\"16\">a</td>");
    // 3,200 cells that each cover 16 x 16 places come to 819,200; the plain table of 200 rows of
    // 16 cells further down has 3,200 and is not cut.
    rows.newRow("200 rows of 16 cells spanning 16 rows and 16 columns")
        << "<table>" + ("<tr>" + spanned.repeated(16) + "</tr>").repeated(200) + "</table>"
        << QStringList{"<table><tr>" + spanned.repeated(16) + "</tr>"} << QStringList{} << "a" << true;
    // Every row is laid out over the columns of the widest, cells or not.
    const QString wide = "<tr>" + QStringLiteral("<td colspan=\"16\">a</td>").repeated(16) + "</tr>";
    // The first row makes 16 x 16 = 256 columns. 2,000 rows of that width come to 512,000 places
    // though each has one cell; the 20 rows of the next body come to 5,120 and pass.
    rows.newRow("a row of 16 cells spanning 16 columns, then 2,000 rows of one cell")
        << "<table>" + wide + QStringLiteral("<tr><td>b</td></tr>").repeated(2000) + "</table>"
        << QStringList{"<table>" + wide + "<tr><td>b</td></tr>"} << QStringList{} << "a" << true;
    rows.newRow("a row of 16 cells spanning 16 columns, then 20 rows of one cell")
        << "<table>" + wide + QStringLiteral("<tr><td>b</td></tr>").repeated(20) + "</table>"
        << QStringList{QStringLiteral("<tr><td>b</td></tr>").repeated(20) + "</table>"} << QStringList{} << "b" << false;
    rows.newRow("200 rows of 16 cells")
        << "<table>" + ("<tr>" + QStringLiteral("<td>a</td>").repeated(16) + "</tr>").repeated(200) + "</table>"
        << QStringList{"<td>a</td>"} << QStringList{} << "a" << false;
    // Shown as text by default, yet drawn by the colour font, which alone
    // has them: each costs a colour glyph.
    for (const char32_t pictograph : {U'\u3030', U'\u3299', U'\U0001F170'}) {
        const QString one = QString::fromUcs4(&pictograph, 1);
        rows.newRow(qPrintable(QStringLiteral("2,000 x U+%1").arg(QString::number(quint32(pictograph), 16).toUpper())))
            << "<p>" + one.repeated(2000) + "</p>" << QStringList{"<p>" + one.repeated(100)} << QStringList{}
            << one.repeated(100) << true;
    }
    rows.newRow("2,000 keycaps without U+FE0F")
        << "<p>" + QStringLiteral("#\u20E3").repeated(2000) + "</p>" << QStringList{QStringLiteral("<p>#\u20E3#\u20E3")}
        << QStringList{} << QStringLiteral("#\u20E3") << true;
    // What the document keeps for its own structure is no text of the body.
    rows.newRow("noncharacters and the document's own marks")
        << QStringLiteral("<p>a\uFDD0b\uFDD1c\uFDEF\uFFFE\uFFFF\U0001FFFE\U0010FFFF\uFFFCd\u2029e\u2028f</p>")
        << QStringList{QStringLiteral("a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDd e f")}
        << QStringList{QStringLiteral("\uFDD0"), QStringLiteral("\uFDD1"), QStringLiteral("\uFFFC"),
                       QStringLiteral("\U0001FFFE")}
        << QStringLiteral("a\uFFFDb") << false;
    rows.newRow("240,000 x U+FDD0")
        << "<p>x" + QString(240000, QChar(0xFDD0)) + "</p>" << QStringList{"<p>x" + QString(100, QChar(0xFFFD))}
        << QStringList{QStringLiteral("\uFDD0")} << "x" + QString(100, QChar(0xFFFD)) << true;
    // A browser puts them in front of the table.
    rows.newRow("rules between a table's rows and cells")
        << "<table><tr><td>a</td><hr><td>b</td></tr><hr><tr><td>c</td></tr></table>"
        << QStringList{"<hr><hr><table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"}
        << QStringList{"<td>a</td><hr", "</tr><hr"} << "a" << false;
    rows.newRow("text between a table's rows")
        << "<table><tr><td>cell</td></tr>stray<br><tr><td>next</td></tr></table><p>after</p>"
        << QStringList{"<td>cell</td>", "<td>next</td>"} << QStringList{} << "stray" << false;
    // The cut falls inside the preformatted block, which has to be closed before the note's
    // paragraph opens; otherwise the note would be part of the code.
    rows.newRow("preformatted text of 50,000 lines")
        << "<pre>" + QStringLiteral("line\n").repeated(50000) + "</pre><p>After the code</p>"
        << QStringList{"line\nline</pre><p><i>"} << QStringList{"After the code"} << "line" << true;
    // Every mark is kept up to Unicode's bound on marks in a row; past it
    // the body is cut there, never thinned.
    const QString acute(QChar(0x0301));
    // The bound is exact: the marks up to kMaxNonStarters are kept, one more is not, and the b
    // after the run is gone with the rest of the body.
    rows.newRow("200,000 combining marks")
        << "<p>a" + acute.repeated(200000) + "b</p>"
        << QStringList{"<p>a" + acute.repeated(html_bounds::kMaxNonStarters) + "</p>"}
        << QStringList{acute.repeated(html_bounds::kMaxNonStarters + 1), "b</p>"}
        << "a" + acute.repeated(html_bounds::kMaxNonStarters) << true;
    // A full run passes uncut, and the count starts anew after the next letter: the five marks
    // after the blank are kept although they come on top of a full run.
    rows.newRow("30 marks on a letter")
        << "<p>a" + acute.repeated(html_bounds::kMaxNonStarters) + "b " + acute.repeated(5) + "c</p>"
        << QStringList{"<p>a" + acute.repeated(html_bounds::kMaxNonStarters) + "b " + acute.repeated(5) + "c</p>"}
        << QStringList{} << "b" << false;
    // Spacing marks and skin tones stack nothing: none is dropped.
    const QString burmese = QStringLiteral("မျှော်");
    const QString hebrew = QStringLiteral("שָּֽׁ֣ה וַֽיְהִי");
    const QString tones = QStringLiteral("🏻🏼🏽🏾🏿");
    rows.newRow("a Burmese word keeps every sign")
        << "<p>" + burmese + " (hope)</p>" << QStringList{"<p>" + burmese + " (hope)</p>"} << QStringList{}
        << burmese << false;
    rows.newRow("Hebrew with points and cantillation keeps its meteg")
        << "<p>" + hebrew + "</p>" << QStringList{"<p>" + hebrew + "</p>"} << QStringList{} << hebrew << false;
    rows.newRow("the five skin-tone swatches")
        << "<p>Tones: " + tones + "</p>" << QStringList{"<p>Tones: " + tones + "</p>"} << QStringList{} << tones
        << false;
    // Pictographs that are drawn as text cost what text costs.
    rows.newRow("150 lines of star ratings")
        << "<p>" + QStringLiteral("★★★★☆ Review<br>").repeated(150) + "</p>"
        << QStringList{QStringLiteral("★★★★☆ Review<br>").repeated(150)} << QStringList{}
        << QStringLiteral("★★★★☆ Review") << false;
    // These signs have an emoji form as well, but are text by default; 700 of them must not be
    // charged as colour glyphs, for 2,000 such glyphs are cut above.
    rows.newRow("trade-mark symbols")
        << "<p>" + QStringLiteral("Tavimo© ").repeated(700) + QStringLiteral("Quillora™ and Tavimo®</p>")
        << QStringList{QStringLiteral("Tavimo© ").repeated(700) + QStringLiteral("Quillora™ and Tavimo®</p>")}
        << QStringList{} << QStringLiteral("Tavimo©") << false;
    // The e and its two marks must come out as three characters; composed into U+1EC7, the letter
    // in the word before, they would no longer match.
    rows.newRow("letters with marks of their own")
        << QStringLiteral("<p>Vi\u1EC7t Nam, e\u0323\u0302</p>") << QStringList{"e\u0323\u0302"} << QStringList{}
        << QStringLiteral("Vi\u1EC7t Nam") << false;
    // The text is 10,000 x 15 = 150,000 characters on what nobr would keep as one line. The tag
    // goes, the words stay and nothing is cut.
    rows.newRow("nobr over a long text")
        << "<nobr>" + QStringLiteral("unbroken words ").repeated(10000) + "</nobr>"
        << QStringList{"unbroken words"} << QStringList{"nobr"} << "words unbroken" << false;
    // Each emoji costs the layout several paragraphs' time: the run is cut too.
    rows.newRow("a long run of joined emoji")
        << (woman + joiner).repeated(50000) << QStringList{(woman + joiner).repeated(4) + woman}
        << QStringList{(woman + joiner).repeated(5)} << woman << true;
    // Four people and three joiners: within the five joined emoji that the row above still lets
    // through.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    rows.newRow("a family emoji") << "<p>" + family + "</p>" << QStringList{family} << QStringList{} << family
                                    << false;
    rows.newRow("text after a style sheet link")
        << "<p>before</p><link rel=\"stylesheet\" href=\"https://evil.example/x.css\"><p>after link</p>"
        << QStringList{"<p>after link</p>"} << QStringList{"<link", "evil"} << "after link" << false;
    // 7865 is U+1EB9. The text has to show it between 150 letters on each side, so nothing may be
    // put into the long word to let it break.
    rows.newRow("a reference inside a long word")
        << QString(150, u'a') + "&#7865;" + QString(150, u'b') << QStringList{}
        << QStringList{"&#", "7865"} << QString(150, u'a') + QChar(0x1EB9) + QString(150, u'b') << false;
    // The references come out as the characters themselves. The expected text holds 300 of U+00A0,
    // which the raw text keeps.
    rows.newRow("a long run of no-break spaces")
        << "x" + QStringLiteral("&nbsp;").repeated(300) + "y" << QStringList{} << QStringList{"&nbs", "nbsp"}
        << "x" + QString(300, QChar(0xA0)) + "y" << false;
    // A script goes with its words, but what was typed in a text box is text of the body and comes
    // back as preformatted text.
    rows.newRow("scripts, pictures and forms")
        << "<p>Shown</p><script>document.write('owned')</script><img src=\"file:///etc/passwd\">"
           "<iframe src=\"https://evil.example\"></iframe><textarea>typed</textarea>"
        << QStringList{"<p>Shown</p>", "<pre>typed</pre>"} << QStringList{"owned", "passwd", "<img", "evil", "<textarea"}
        << "Shown" << false;
    // The tag is dropped and what it holds joins the paragraph in place, so the three pieces
    // become one unbroken run.
    rows.newRow("elements the list does not know keep their text")
        << "<p><blink>Blinking</blink> <font color=\"red\" size=\"7\">red</font> <marquee>moving</marquee></p>"
        << QStringList{"<p>Blinking red moving</p>"} << QStringList{"<blink", "<font", "color", "<marquee"}
        << "Blinking red moving" << false;
    // Longer than what is read: its end tags are cut, and the note ends it.
    rows.newRow("bold and italic nested 20,000 deep")
        << QStringLiteral("<b><i>").repeated(20000) + "Deepest words" + QStringLiteral("</i></b>").repeated(20000)
        << QStringList{"<b><i>Deepest words", "<i>Deepest words</i></b>"}
        << QStringList{QStringLiteral("<b><i>").repeated(13)} << "Deepest words" << true;
    // 4,000 paragraphs of 45 to 48 characters come to 190,890 characters, which is under the
    // bound, so the last one and the heading are still there.
    rows.newRow("the ordinary long article")
        << article(4000) + "<h2>The end</h2>"
        << QStringList{"<p>Paragraph 0 of", "<p>Paragraph 3999 of a long article about revision.</p><h2>The end</h2>"}
        << QStringList{"too long"} << "The end" << false;
    // Only 30,000 letters, yet cut: a paragraph costs more than the characters in it.
    rows.newRow("30,000 short paragraphs")
        << QStringLiteral("<p>a</p>").repeated(30000) << QStringList{"<p>a</p><p>a</p><p><i>"}
        << QStringList{} << "a" << true;
    rows.newRow("2,000,000 characters")
        << "<p>First words</p>" + QStringLiteral("<p>Revise daily and time every paper.</p>").repeated(50000)
        << QStringList{"<p>First words</p>"} << QStringList{} << "First words" << true;
    // With the three characters of the opening tag the bound falls two characters into "&amp;".
    // The half reference is dropped whole, so that no stray "&" is left in the markup.
    rows.newRow("cut inside a reference")
        << "<p>" + QString(html_bounds::kMaxShownLength - 5, u'w') + "&amp;more</p>" << QStringList{} << QStringList{"&"}
        << "www" << true;
    // The filler is sized so that the cut falls right after "guide". The link's tag has 39
    // characters; for an even bound B the division rounds down, and 3 for the paragraph's tag, B -
    // 48 for the pairs, 1 for the last w, 39 and 5 make B. A longer address or an odd bound moves
    // the cut.
    const QString link = QStringLiteral("<a href=\"https://example.org/?a=1&b=2\">");
    rows.newRow("cut just after a link's address")
        << "<p>" + QStringLiteral("w ").repeated((html_bounds::kMaxShownLength - 3 - link.size() - 5) / 2) + "w" +
               link + "guide words</a></p>"
        << QStringList{"b=2\">guide"} << QStringList{"words"} << "wguide" << true;
    // The link keeps its href and loses onclick, and the anchor loses its name and is left as a
    // bare a; the cell's align passes.
    rows.newRow("an ordinary article's markup")
        << "<h2>Before the exam</h2><p>Sleep early and pack your <b>admission slip</b>, <i>two</i> "
           "<em>pencils</em> and <u>a</u> <s>pen</s> H<sub>2</sub>O x<sup>2</sup> <code>calc</code>.</p>"
           "<blockquote>Read twice</blockquote><ul><li>Arrive early</li></ul><ol><li>One</li></ol>"
           "<table border=\"1\"><tr><th>Day</th><td align=\"center\">Paper</td></tr></table><hr>"
           "<pre>a  b</pre><p>Read the <a href=\"https://example.org/guide\" onclick=\"x()\">official guide</a>."
           "<br>Done <a name=\"end\">here</a></p>"
        << QStringList{"<h2>Before the exam</h2>", "<b>admission slip</b>", "<i>two</i>", "<em>pencils</em>",
                       "<u>a</u>", "<s>pen</s>", "<sub>2</sub>", "<sup>2</sup>", "<code>calc</code>",
                       "<blockquote>Read twice</blockquote>", "<ul><li>Arrive early</li></ul>",
                       "<ol><li>One</li></ol>", "<th>Day</th><td align=\"center\">Paper</td>", "<hr>",
                       "<pre>a  b</pre>", "<a href=\"https://example.org/guide\">official guide</a>", "<br>Done <a>here</a>"}
        << QStringList{"onclick"} << "Sleep early" << false;

    // Read as a browser reads broken markup: the text it shows stays.
    rows.newRow("cells standing without a row")
        << "<table><td>Alpha</td><td>Beta</td></table><table><tbody><th>Gamma</th></tbody></table>"
        << QStringList{"<table><tr><td>Alpha</td><td>Beta</td></tr></table>", "<tr><th>Gamma</th></tr>"}
        << QStringList{} << "Alpha" << false;
    // Text that stands between a table's parts is put in front of the table in the order it was
    // read, with no blank added between the pieces; hence "Moved outin a row".
    rows.newRow("text standing in a table goes before it")
        << "<p>Intro</p><table>Moved out<tr>in a row<td>Cell</td></tr><b>bold</b></table>"
        << QStringList{"Moved outin a row<b>bold</b><table><tr><td>Cell</td></tr></table>"} << QStringList{}
        << "Moved out" << false;
    rows.newRow("a caption above its table")
        << "<table><caption>Timetable</caption><tr><td>Monday</td></tr></table>"
        << QStringList{"<div>Timetable</div><table><tr><td>Monday</td></tr></table>"} << QStringList{"caption"}
        << "Timetable" << false;
    // A table tag read where a row is expected closes the table that is open, so the two stand one
    // after the other. By "third" no table is open: its row tags are passed over and its words
    // stay.
    rows.newRow("a table opened among rows ends the one around it")
        << "<table><tr><td>first</td></tr><table><tr><td>second</td></tr></table><tr><td>third</td></tr></table>"
        << QStringList{"<table><tr><td>first</td></tr></table><table><tr><td>second</td></tr></table>"}
        << QStringList{} << "third" << false;
    // Row and cell tags mean nothing outside a table and are passed over. "After" follows a block
    // and is expected in a div of its own.
    rows.newRow("table parts outside a table")
        << "<div><td>Loose cell</div>After<tr><th>Loose row" << QStringList{"<div>Loose cell</div><div>After"}
        << QStringList{"<td", "<tr", "<th"} << "Loose row" << false;
    // 6,000 paragraphs are 286,890 characters, so the body is cut, but far behind paragraph 4000.
    // An open button must not hold back the article that follows it.
    rows.newRow("an unclosed button before a long article")
        << "<p>Press <button>Start the test" + article(6000)
        << QStringList{"Press Start the test", "<p>Paragraph 4000 of a long article about revision.</p>"}
        << QStringList{"<button"} << "Paragraph 4000 of a long" << true;
    rows.newRow("a map, an object's fallback, a canvas and noscript")
        << "<map name=\"m\"><area href=\"https://evil.example/area\"><a href=\"https://example.org/map\">Map link</a>"
           " text</map><object data=\"movie.swf\"><param name=\"q\" value=\"1\">Fallback <b>words</b></object>"
           "<noscript><p>Shown without scripts</p></noscript><canvas>Canvas words</canvas><applet>Applet words</applet>"
        << QStringList{"<a href=\"https://example.org/map\">Map link</a> text", "Fallback <b>words</b>",
                       "<p>Shown without scripts</p>", "Canvas words", "Applet words"}
        << QStringList{"<area", "evil", "<param", "movie", "<object", "<map", "<noscript", "<canvas"}
        << "Map link text" << false;
    // A select closed by another no longer takes the article with it.
    rows.newRow("a select closed by another select")
        << "<p>Pick one:</p><select><select><option>Lagos</select><p>Step 2: revise chapter 4.</p>"
           "<p>Step 3: time yourself.</p>"
        << QStringList{"<p>Step 2: revise chapter 4.</p><p>Step 3: time yourself.</p>"}
        << QStringList{"<select", "<option"} << "Step 3: time yourself." << false;
    // Text in a column group stands in front of its table.
    rows.newRow("text inside a column group")
        << "<table><colgroup><col>Prices in naira<tr><td>Rice</td></tr></table>"
        << QStringList{"Prices in naira<table><tr><td>Rice</td></tr></table>"} << QStringList{"<col"}
        << "Prices in naira" << false;
    // In a formula these are its own elements, whose words show.
    rows.newRow("a formula's elements named as HTML's raw text")
        << "<p><math><mi>x</mi><textarea>Area &amp; words</textarea><xmp>Xmp words</xmp><style>Style words</style>"
           "<title>Title words</title><template>Template words</template></math></p>"
        << QStringList{"<p>xArea &amp; wordsXmp wordsStyle wordsTitle wordsTemplate words</p>"}
        << QStringList{"<pre", "<textarea", "<math", "<template"} << "Template words" << false;
    // A p tag ends a picture that is still open, so the paragraph stands outside it and is not
    // read as the picture's own element.
    rows.newRow("an unclosed svg picture")
        << "<p>Before</p><svg><g><text>Picture words</text><p>After the picture</p>"
        << QStringList{"<p>Before</p> Picture words <p>After the picture</p>"} << QStringList{"<svg", "<text"}
        << "After the picture" << false;
    // U+2029, which the raw text has wherever one block ends and the next begins.
    const QChar line(QChar::ParagraphSeparator);
    // The newline right after the opening tag is not part of the text; the one between the lines
    // is. Tags typed in the box are text and come out escaped. In the document each line of the
    // preformatted text is a block, so the expected text has `line` for the newline.
    rows.newRow("a text box shows its text")
        << "<p>Note: <textarea name=\"t\" rows=\"3\">\nType here &amp; <b>there</b>\n  second line</textarea>"
           " after</p>"
        << QStringList{"<pre>Type here &amp; &lt;b&gt;there&lt;/b&gt;\n  second line</pre>"}
        << QStringList{"<textarea", "name=", "<b>"} << "Type here & <b>there</b>" + QString(line) + "  second line"
        << false;
    // Three choices: the first option when none is marked, the one marked selected, and an
    // option's label in place of its words.
    rows.newRow("a dropdown shows its chosen option")
        << "<p>Pick <select><option>One<option>Two</select> now</p>"
           "<p><select name=\"c\"><option value=\"r\">Red</option><option selected>Green</option>"
           "<option>Blue</option></select> <select><option label=\"Short\">Long words</option></select></p>"
        << QStringList{"Green", "Short"} << QStringList{"Two", "Red", "Blue", "Long words", "<select", "<option"}
        << "Pick One now" << false;
    rows.newRow("an unclosed dropdown")
        << "<p>Pick <select><option>First<option>Second<p>After</p>"
        << QStringList{} << QStringList{"Second", "<select", "<option"} << "Pick First" << false;
    // Titles, descriptions and styles of a picture are not shown. The two text elements touch in
    // the markup, yet a blank is expected between them, so the words of separate labels do not run
    // together.
    rows.newRow("the words of an svg picture")
        << "<p>Chart: <svg viewBox=\"0 0 9 9\"><title>Hidden title</title><desc>Hidden desc</desc>"
           "<rect width=\"9\"/><text x=\"1\">Svg words</text><text><tspan>More</tspan> &amp; words</text>"
           "<style>hidden{}</style></svg> after</p>"
        << QStringList{} << QStringList{"Hidden", "hidden", "<svg", "<text", "<tspan", "<rect", "viewBox"}
        << "Chart: Svg words More & words after" << false;
    rows.newRow("a fieldset and its legend")
        << "<fieldset><legend>Legend words</legend>Field words</fieldset>After"
        << QStringList{"<div><div>Legend words</div><div>Field words</div></div>"} << QStringList{"<fieldset", "<legend"}
        << "Legend words" + QString(line) + "Field words" + QString(line) + "After" << false;
    // Words after a nested block start a block of their own, and an inline run stays in one:
    // "Bold" and " tail" are not parted.
    rows.newRow("text after a nested block in a list item")
        << "<ul><li><p>Item para</p>Item tail<ul><li>Inner</li></ul><b>Bold</b> tail</li></ul>"
        << QStringList{} << QStringList{}
        << "Item para" + QString(line) + "Item tail" + QString(line) + "Inner" + QString(line) + "Bold tail"
        << false;
    rows.newRow("text after a nested block in a cell")
        << "<table><tr><td><div>Cell block</div>Cell tail</td></tr></table>" << QStringList{} << QStringList{}
        << "Cell block" + QString(line) + "Cell tail" << false;
    // The first details element has no open attribute, yet its words are expected in the text just
    // like those of the open one.
    rows.newRow("details and their summary")
        << "<details><summary>Summary words</summary>Detail words</details><details open><summary>Open</summary>"
           "<p>Shown words</p></details>After"
        << QStringList{} << QStringList{"<details", "<summary"}
        << "Summary words" + QString(line) + "Detail words" + QString(line) + "Open" + QString(line) +
               "Shown words" + QString(line) + "After"
        << false;
    // These elements have no end tag, so the text after them is not their content and must stay.
    // wbr leaves nothing in the word, and an end tag br is read as a line break.
    rows.newRow("elements that are only a tag")
        << "<p>Hyphen<wbr>ated</p><embed src=\"https://evil.example/x\">After embed<source src=\"a\">"
           "After source a</br>b"
        << QStringList{"<p>Hyphenated</p>After embedAfter source a<br>b"} << QStringList{"evil", "<embed"}
        << "After embed" << false;
    // The slash does not close an HTML element: b and div stay open to the end of the body and
    // hold what follows.
    rows.newRow("tags closed the old way inside a body")
        << "<b/>Still bold<div/>In the block" << QStringList{"<b>Still bold<div>In the block</div></b>"}
        << QStringList{} << "Still bold" << false;
    // 0, a surrogate and a number above U+10FFFF give U+FFFD. 128 and 150 are read by the
    // windows-1252 table as the euro sign and the en dash, while 9D has no entry there and stays
    // U+009D. Without a semicolon the longest known name counts, so "&notit;" is the not sign and
    // "it;". In an attribute "&copy=" stays as written, because an "=" follows.
    rows.newRow("character references as a browser reads them")
        << "<p>a&#0;b&#x110000;c&#xD800;d&#128;e&#150;f&#x9D;g&#65h</p><p>&amp x &notit; y &copy z &lt</p>"
           "<p><a href=\"https://example.org/?a=1&copy=2&not;\">link</a></p>"
        << QStringList{QStringLiteral("a\uFFFDb\uFFFDc\uFFFDd\u20ACe\u2013f\u009DgAh"),
                       QStringLiteral("&amp; x \u00ACit; y \u00A9 z &lt;"),
                       QStringLiteral("href=\"https://example.org/?a=1&amp;copy=2\u00AC\"")}
        << QStringList{"&#", "&amp;amp"} << QStringLiteral("& x \u00ACit; y \u00A9 z <") << false;
    // A run that goes on where one of the same ended is one run; each run
    // costs what the document's piece of its own costs.
    rows.newRow("30,000 inline runs")
        << QStringLiteral("<b>x</b>").repeated(30000) << QStringList{"<b>" + QString(30000, u'x') + "</b>"}
        << QStringList{"</b><b>"} << QString(30000, u'x') << false;
    // The blank after each run keeps neighbours from merging, unlike the row above, so these count
    // as separate runs and the cut falls somewhere between 1,000 and 15,000 of them.
    rows.newRow("20,000 inline runs between words")
        << QStringLiteral("<b>x</b> ").repeated(20000) << QStringList{QStringLiteral("<b>x</b> ").repeated(1000)}
        << QStringList{QStringLiteral("<b>x</b> ").repeated(15000)} << "x x" << true;
    // A name may give two characters (&NotEqualTilde;, &fjlig;). "&notin" without its semicolon is
    // read as "&not" and "in", while "&Star" needs one and so stays text, as does the unknown
    // "&checkx;". In the address "&star=" stays and "&half;" is read.
    rows.newRow("named references of the standard")
        << "<p>&check; &star; &half; &lbrack;x&rbrack; a&NewLine;b &NotEqualTilde; &fjlig;ord "
           "&CounterClockwiseContourIntegral; &notin &notin; &checkx; &Star</p>"
           "<p><a href=\"https://example.org/?x=1&star=2&half;\">link</a></p>"
        << QStringList{QStringLiteral("\u2713 \u2606 \u00BD [x] a\nb \u2242\u0338 fjord \u2233 \u00ACin \u2209 "
                                      "&amp;checkx; &amp;Star"),
                       QStringLiteral("href=\"https://example.org/?x=1&amp;star=2\u00BD\"")}
        << QStringList{"&check", "&half", "&NewLine"} << QStringLiteral("\u2713 \u2606 \u00BD [x] a") << false;
    // After "<!--" and a second script tag the next end tag closes only that inner one; the script
    // goes on to the end tag after it. Ending it early would show alert('x') as text.
    rows.newRow("a script escaped inside a comment")
        << "<p>Before</p><script><!--<script>var a;</script>alert('x')--></script><p>After</p>"
           "<script><!--<script>if (a) { }</script>--></script><p>Last</p>"
        << QStringList{"<p>Before</p><p>After</p><p>Last</p>"} << QStringList{"alert", "var a", "--&gt;"}
        << "After" << false;
    // Numbered words tell how far the reading went. After 50,000 characters of "word ", w28000
    // ends near character 234,900 and w33000 near 269,900, and the cut has to fall between them.
    QString numbered;
    for (int i = 1; i <= 50000; ++i)
        numbered += QStringLiteral("w%1 ").arg(i);
    // The cut falls where the reading stops, whatever "<" stands before it.
    rows.newRow("a literal < in a long body")
        << "<p>" + QStringLiteral("word ").repeated(10000) + "</p><p>if x < y then " + numbered + "END</p>"
        << QStringList{"<p>if x &lt; y then w1 w2", "w28000 "} << QStringList{"w33000 ", "END"}
        << "if x < y then w1" << true;
    rows.newRow("CDATA outside a formula is a comment")
        << "<p>Before<![CDATA[ hidden ]]>after</p><math><mi>x</mi><![CDATA[<y>]]></math>"
        << QStringList{"<p>Beforeafter</p>", "x&lt;y&gt;"} << QStringList{"CDATA", "hidden"} << "Beforeafter"
        << false;
    // "<!-->" is a whole, empty comment, so "three" after it is shown. A comment that is never
    // ended takes the rest of the body.
    rows.newRow("comments and declarations")
        << "<!DOCTYPE html><?xml version=\"1.0\"?><p>one<!-- hidden <b>words</b> --> two</p><!--><p>three</p>"
           "<!bogus>four<!-- not ended"
        << QStringList{"<p>one two</p><p>three</p>four"} << QStringList{"hidden", "DOCTYPE", "xml", "bogus", "ended"}
        << "three" << false;
    // Nothing inside xmp is read as markup, so "&amp;" there is five literal characters and its
    // ampersand is escaped again.
    rows.newRow("raw text shown as written")
        << "<xmp><b>not bold</b> &amp;</xmp><title>Title words</title><p>after</p>"
        << QStringList{"&lt;b&gt;not bold&lt;/b&gt; &amp;amp;"} << QStringList{"Title words", "<b>"}
        << "<b>not bold</b> &amp;" << false;
    QString attributes;
    // Base 36 keeps the names short and all different: 45,000 is under 36 x 36 x 36 = 46,656, so a
    // name has at most three digits after its a and none can be "align".
    for (int i = 0; i < 45000; ++i)
        attributes += QStringLiteral(" a%1").arg(i, 0, 36);
    rows.newRow("one tag of 45,000 attributes")
        << "<p align=\"center\"" + attributes + ">Centred words</p><p>Next</p>"
        << QStringList{"<p align=\"center\">Centred words</p><p>Next</p>"} << QStringList{"a0", "a1"}
        << "Centred words" << false;
    // An end tag with no such element open is passed over. The paragraph comes deeper than what is
    // written, so its words join the bold run.
    rows.newRow("41,000 bold tags and 31,000 stray end tags")
        << QStringLiteral("<b>").repeated(41000) + "Bold words" + QStringLiteral("</q>").repeated(31000) +
               "<p>After the tags</p>"
        << QStringList{"<b>Bold wordsAfter the tags</b>"} << QStringList{"<q", "</q"} << "Bold words" << false;
    // The tags past the depth are not written, but their end tags still count, so the last one
    // closes the outermost block and the paragraph stands outside.
    rows.newRow("blocks nested past the depth read")
        << QStringLiteral("<div>").repeated(300) + "Deep words" + QStringLiteral("</div>").repeated(300) +
               "<p>After the blocks</p>"
        << QStringList{"Deep words", "</div><p>After the blocks</p>"} << QStringList{}
        << "After the blocks" << false;
    return rows.rows;
}

// Bodies broken in the ways bodies from outside are, made from a fixed
// seed: tags left open or closed twice, tables with text among their rows,
// references of every form, comments, raw text and stray "<".
QStringList malformedBodies(int count)
{
    static const QStringList pieces = {
        "<p>", "</p>", "<b>", "</b>", "<i>", "</i>", "<a href=\"x?a=1&b=2&copy=3\">", "</a>", "<table>", "</table>",
        "<tr>", "</tr>", "<td>", "</td>", "<th>", "<caption>", "<tbody>", "<ul>", "<li>", "</li>", "</ul>",
        "<ol start=\"3\">", "</ol>", "<div>", "</div>", "<br>", "</br>", "<hr>", "<pre>", "</pre>", "<span>",
        "</span>", "<em>", "<strong>", "</strong>", "<u>", "<code>", "<blockquote>", "<h2>", "</h2>", "<nobr>",
        "<font color=red>", "</font>", "<center>", "<dl><dt>term<dd>meaning</dl>", "<p class=\"a\" id='b' data-x=c>",
        "<b/>", "<div/>", "<td>loose cell", "<table><td>a<td>b</table>", "<table>fostered<tr><td>cell</table>",
        "word ", "words and more ", "text", " ", "\n", "x < y", "a<b", "<3", "< p>", "1 <= 2", "5 >= 4", "a > b",
        "&amp;", "&amp", "&AMP;", "&lt", "&notin;", "&notit;", "&check;", "&star;", "&half;", "&lbrack;",
        "&NewLine;", "&#x26;", "&#128;", "&#150;", "&#0;", "&#xD800;", "&#x110000;", "&#65", "&bogus;", "&", "&#",
        "&#x;", "&copy", "&copyx", "&NotEqualTilde;", "&CounterClockwiseContourIntegral;", "&fjlig;", "&nbsp;",
        "<!-- comment -->", "<!-->", "<!--->", "<!-- -- -->", "<!-- a --!>", "<!bogus>", "<?pi?>", "</ x>", "</>",
        "<![CDATA[data]]>", "<script>a<b</script>", "<script><!--<script>var a;</script>alert('x')--></script>",
        "<script><!-- x --></script>", "<script><!--<script></script>x--><p>after</p></script>",
        "<SCRIPT>x</SCRIPT >", "<style>p{}</style>", "<title>Title</title>", "<textarea>typed &amp; <b></textarea>",
        "<xmp><b>raw</b></xmp>", "<select><option>One<option selected>Two</select>", "<svg><text>picture</text></svg>",
        "<math><mi>x</mi></math>", "é", "中文", "नमस्ते", "😀", "©", "★☆", "မျှော်",
        // Dropdowns closed by another, by a text box or by a table's end.
        "<select>", "</select>", "<select><select>", "<select><input>", "<select><option>Lagos</select>", "<option>",
        "<optgroup label=\"g\">", "<datalist><option>listed</datalist>",
        // Column groups, captions and what stands among them.
        "<colgroup>", "<col>", "<table><colgroup><col>Prices<tr><td>Rice</table>", "<caption>Caption words",
        "</caption>", "</colgroup>",
        // Formulas and pictures, with the HTML that ends them.
        "<math>", "</math>", "<mtext>", "<math><textarea>area</textarea><xmp>xmp</xmp></math>",
        "<math><style>style</style><title>title</title></math>", "<math><template>tpl</template></math>",
        "<math><annotation-xml encoding=\"text/html\"><b>html</b></annotation-xml></math>", "<mi>", "<svg>",
        "</svg>", "<svg><title>Svg title</title><text>drawn</text><foreignObject><p>inside</p></foreignObject></svg>",
        "<svg><desc>about</desc><g><text>chart</text></g>", "<font color=red>", "<![CDATA[x<y]]>",
        // Templates and framesets.
        "<template>", "</template>", "<template><tr><td>row</template>", "<frameset>", "</frameset>", "<frame>",
        "<noframes>no frames</noframes>", "<ruby>base<rp>(</rp><rt>note</rt><rp>)</rp></ruby>",
    };
    // A fixed seed makes the same bodies each run, so the index in a report names the same body
    // again. A change to `pieces`, its order included, changes the bodies.
    QRandomGenerator random(20261218);
    QStringList bodies;
    for (int i = 0; i < count; ++i) {
        QString body;
        // bounded(25) gives 0 to 24, so a body has 3 to 27 pieces.
        const int length = 3 + int(random.bounded(25));
        for (int j = 0; j < length; ++j)
            body += pieces.at(int(random.bounded(pieces.size())));
        bodies << body;
    }
    return bodies;
}

// Where html5lib, Debian's, keeps to an older reading of the standard than
// the standard's corpus: a select (which now may hold more than options),
// a template (whose contents it places in the page), and an end tag br or
// p inside a formula or picture (which now ends it). Answers which, if any.
QString olderReading(const QString &body)
{
    // Asked only after the texts have been found to differ. The first match answers, so a body
    // with a select and a template is reported under the select.
    if (body.contains(QStringLiteral("<select"), Qt::CaseInsensitive))
        return QStringLiteral("a select");
    if (body.contains(QStringLiteral("<template"), Qt::CaseInsensitive))
        return QStringLiteral("a template");
    if ((body.contains(QStringLiteral("<svg"), Qt::CaseInsensitive) ||
         body.contains(QStringLiteral("<math"), Qt::CaseInsensitive)) &&
        (body.contains(QStringLiteral("</br"), Qt::CaseInsensitive) ||
         body.contains(QStringLiteral("</p"), Qt::CaseInsensitive)))
        return QStringLiteral("an end tag br or p in a formula or picture");
    return {};
}

QString withoutBlanks(QString text)
{
    // In the shown text collapsed has already made other white space into plain blanks, so only
    // those and no-break spaces are left to take out.
    static const QRegularExpression blanks(QStringLiteral("[ \\x{A0}]"));
    return text.remove(blanks);
}

// What a reader sees, every run of white space made one blank: the
// document's own marks of its blocks and frames (a table's) among them.
QString collapsed(QString text)
{
    // U+FDD0 and U+FDD1 are the marks QTextDocument puts where a frame begins and ends. U+00A0 is
    // not in the set, so no-break spaces keep their number.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\n\\f\\r\\x{2028}\\x{2029}\\x{FDD0}\\x{FDD1}]+"));
    text.replace(blanks, QStringLiteral(" "));
    if (text.startsWith(u' '))
        text.remove(0, 1);
    if (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

class TestHtmlSanitizer : public QObject {
    Q_OBJECT

private slots:
    void hostileBodiesKeepTheirTextAndLoseTheRest_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        for (const Body &body : hostileBodies())
            QTest::newRow(body.name.constData()) << body.html << body.kept << body.gone << body.text << body.cut;
    }
    void hostileBodiesKeepTheirTextAndLoseTheRest()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        QFETCH(QString, text);
        QFETCH(bool, cut);
        const SanitizedHtml clean = sanitizeHtml(html);
        for (const QString &part : kept)
            QVERIFY2(clean.html.contains(part), qPrintable(part.left(80) + " in " + clean.html.left(300)));
        // Five strings are forbidden in each row's markup, in capitals or small letters, on top of
        // the row's own.
        for (const QString &part : gone + QStringList{"style=", "class=", "<link", "<img", "<script"})
            QVERIFY2(!clean.html.contains(part, Qt::CaseInsensitive), qPrintable(part.left(80)));
        const QString shown = shownText(clean.html);
        QVERIFY2(shown.contains(text), qPrintable(shown.left(300)));
        QCOMPARE(clean.cut, cut);
        // The note ends a body shown in part, after everything kept.
        QCOMPARE(shown.endsWith(kCutNote), cut);
        QCOMPARE(shown.count(kCutNote), cut ? 1 : 0);
    }

    // The text a reader sees is the text a browser shows of the same body,
    // character for character, as html5lib (which follows the standard's
    // parsing algorithm) reads it; but for a few differences named in the
    // script, and for the cut, where what is shown is the start of it. The
    // table's bodies past a few thousand characters are left to the rows
    // above: the reference is slow on them.
    void readsTextAsABrowserShows()
    {
        QStringList bodies;
        for (const Body &body : hostileBodies())
            if (body.html.size() <= 20000)
                bodies << body.html;
        // The position in `bodies` is the number used in the reports: the table's short rows come
        // first, then the random ones.
        bodies << malformedBodies(400);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile in(dir.filePath(QStringLiteral("bodies.json")));
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(QJsonDocument(QJsonArray::fromStringList(bodies)).toJson(QJsonDocument::Compact));
        // Closed before the script starts, so that the whole file is there for it to read.
        in.close();
        QProcess reference;
        reference.start(QStringLiteral(HTML5LIB_PYTHON),
                        {QStringLiteral(TEXT_AS_A_BROWSER_SHOWS), in.fileName(), dir.filePath(QStringLiteral("texts.json"))});
        // False as well when the program could not be started or runs past two minutes.
        QVERIFY(reference.waitForFinished(120000));
        QVERIFY2(reference.exitCode() == 0, reference.readAllStandardError().constData());
        QFile out(dir.filePath(QStringLiteral("texts.json")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QJsonArray texts = QJsonDocument::fromJson(out.readAll()).array();
        // Texts and bodies are paired by index, so one missing text would shift the pairs after
        // it.
        QCOMPARE(texts.size(), bodies.size());

        QStringList differences;
        QMap<QString, QStringList> olderReadings;
        int blanksOnly = 0;
        for (qsizetype i = 0; i < bodies.size(); ++i) {
            const SanitizedHtml clean = sanitizeHtml(bodies.at(i));
            QString shown = shownText(clean.html);
            // The note is no text of the body. It goes before collapsed runs, while its characters
            // can still be counted off the end.
            if (clean.cut)
                shown.chop(kCutNote.size());
            shown = collapsed(shown);
            const QString browser = texts.at(i).toString();
            // A body that was cut needs to match only the start of the browser's text; one that
            // was not has to match the whole.
            if (clean.cut ? browser.startsWith(shown) : browser == shown)
                continue;
            // Where blanks fall between blocks: every other character must
            // still be the browser's, in the browser's order.
            if (clean.cut ? withoutBlanks(browser).startsWith(withoutBlanks(shown))
                          : withoutBlanks(browser) == withoutBlanks(shown)) {
                ++blanksOnly;
                continue;
            }
            // Where html5lib keeps to an older reading than the standard's
            // (named in the script), the standard's own corpus decides.
            if (const QString older = olderReading(bodies.at(i)); !older.isEmpty()) {
                olderReadings[older] << QString::number(i);
                continue;
            }
            // Finds the first character that differs, to print 80 around it: for 100, those from
            // 70 to 149.
            qsizetype at = 0;
            while (at < shown.size() && at < browser.size() && shown.at(at) == browser.at(at))
                ++at;
            differences << QStringLiteral("body %1 %2\n  shown:   %3\n  browser: %4")
                               .arg(i)
                               .arg(bodies.at(i).left(200), shown.mid(std::max<qsizetype>(0, at - 30), 80),
                                    browser.mid(std::max<qsizetype>(0, at - 30), 80));
        }
        qInfo("%d of %lld bodies differ from the browser's text only in where blanks fall", blanksOnly,
              static_cast<long long>(bodies.size()));
        for (auto older = olderReadings.cbegin(); older != olderReadings.cend(); ++older)
            qInfo("bodies that differ where html5lib reads %s: %s", qPrintable(older.key()),
                  qPrintable(older.value().join(u' ')));
        for (const QString &difference : differences.mid(0, 20))
            qWarning().noquote() << difference;
        QVERIFY2(differences.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 bodies differ").arg(differences.size()).arg(bodies.size())));
    }

    void aBodyNoLongerWantedIsLeftUnread()
    {
        // Stop is asked for before the reading begins, and the result has to be empty, not a part
        // of the article.
        std::stop_source stop;
        stop.request_stop();
        QVERIFY(sanitizeHtml(article(4000), stop.get_token()).html.isEmpty());
        // The same body, still wanted, is read whole.
        QVERIFY(sanitizeHtml(article(4000), std::stop_source().get_token()).html.contains("Paragraph 3999"));
    }

    // Long words break where the layout must, with nothing put into them:
    // what a reader copies is what the body holds.
    void longWordsAndFlagsKeepEveryCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("element");
        QTest::newRow("a key of 160 letters") << QString(160, u'k') << "p";
        QTest::newRow("a hex string in pre") << QStringLiteral("0123456789abcdef").repeated(40) << "pre";
        QTest::newRow("a run of flags") << QStringLiteral("\U0001F1F3\U0001F1EC\U0001F1EC\U0001F1E7").repeated(60)
                                        << "p";
        QTest::newRow("an address") << "https://example.org/" + QString(300, u'x') << "p";
    }
    void longWordsAndFlagsKeepEveryCharacter()
    {
        QFETCH(QString, text);
        QFETCH(QString, element);
        const SanitizedHtml clean = sanitizeHtml(QStringLiteral("<%1>%2</%1>").arg(element, text));
        // Compared for equality, so one zero-width space or soft hyphen put in as a place to break
        // would fail the test.
        QCOMPARE(clean.html, QStringLiteral("<%1>%2</%1>").arg(element, text));
        QCOMPARE(shownText(clean.html), text);
    }
};

QTEST_MAIN(TestHtmlSanitizer)
#include "tst_html_sanitizer.moc"
