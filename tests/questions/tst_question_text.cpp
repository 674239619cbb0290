// How each kind of stored string is shown: which parts the view is made of
// and what each of them shows.
#include "questions/question_text.h"
#include "questions/tex_flow.h"
#include "questions/tex_view.h"
#include "questions/text_block.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLayout>
#include <QTextLayout>
#include <QtTest>

using namespace tavimo::questions;

namespace {

// Limit for waits on formulas that become ready after the view is built. The QTRY macros stop as
// soon as their condition holds, so a generous limit lengthens failing runs only.
constexpr int kArrivalTimeoutMs = 30000;

// Puts the spans back together in order, so that text and underlining are compared in one string.
// An underlined span with no text still leaves its two marks, which is how `<u></u>` comes out as
// "__".
QString describeBlock(const TextBlock *block)
{
    QString out;
    for (const UnderlineSpan &span : block->spans())
        out += span.underline ? u'_' + span.text + u'_' : span.text;
    return out;
}

// «text», «rich» (underlined stretches between "_"), «math» and «flow(…)».
QString describe(const QWidget *widget)
{
    // The object name decides, not the class: plain and rich text are both a TextBlock, and only
    // the name tells which route a string took.
    const QString name = widget->objectName();
    if (name == u"plainText")
        return QStringLiteral("text«%1»").arg(describeBlock(qobject_cast<const TextBlock *>(widget)));
    if (name == u"richText")
        return QStringLiteral("rich«%1»").arg(describeBlock(qobject_cast<const TextBlock *>(widget)));
    if (name == u"mathText")
        return QStringLiteral("math«%1»").arg(qobject_cast<const TexView *>(widget)->tex());
    if (name == u"texFlow") {
        // The pieces of a flow are drawn by the flow itself, not by widgets.
        const auto *flow = qobject_cast<const TexFlow *>(widget);
        QStringList parts;
        // pieceText() gives the source of a piece, not its drawing, so a flow can be described
        // right after construction without waiting for its formulas.
        for (int i = 0; i < flow->count(); ++i)
            parts << QStringLiteral(u"%1«%2»").arg(flow->isMath(i) ? u"math"_qs : u"text"_qs, flow->pieceText(i));
        return QStringLiteral("flow(%1)").arg(parts.join(u" | "));
    }
    // No expected string starts with "unknown", so a widget under a new name fails the comparison
    // and the failure message names it.
    return QStringLiteral("unknown ") + name;
}

QString describeView(const QuestionText &view)
{
    const QLayout *layout = view.layout();
    // A view without text has a layout with no item in it. Otherwise only the first item is
    // described, so a second widget in the layout would go unnoticed here.
    if (layout->count() == 0)
        return QStringLiteral("empty");
    return describe(layout->itemAt(0)->widget());
}

} // namespace

class TstQuestionText : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a stored string with the description of the view built from it. The rows are
    // grouped by route: plain text, underlined text, a single formula, and a flow of pieces.
    void showsEachStringThroughItsRoute_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char *name, const QString &text, const QString &shown) {
            QTest::newRow(name) << text << shown;
        };
        // Only a string with no characters gives an empty layout. White space alone, in the next
        // row, still makes a plain block, whose text is trimmed to nothing.
        row("empty", QString(), u"empty"_qs);
        row("white space only", u"   \n "_qs, u"text«»"_qs);
        row("plain keeps nothing of its outer spaces", u"  Lagos  "_qs, u"text«Lagos»"_qs);
        // Decoding goes through two levels: "&amp;lt;" becomes "&lt;" and that becomes "<". The
        // result is shown as text and is not taken for a tag.
        row("entity inside &amp;", u"&amp;lt;b&amp;gt;"_qs, u"text«<b>»"_qs);
        // The route is chosen after these entities are decoded, so an escaped u tag underlines
        // just as a literal one does.
        row("entities become underline markup", u"&lt;u&gt;x&lt;/u&gt;"_qs, u"rich«_x_»"_qs);
        row("long table only", u"&frac13; of 9"_qs, u"text«⅓ of 9»"_qs);
        row("short table only", u"&delta;"_qs, u"text«δ»"_qs);
        row("unknown entities stay", u"&hellip; &#8364;"_qs, u"text«&hellip; &#8364;»"_qs);
        // The underline route decodes less than the plain one: "&delta;" stays as written here but
        // becomes δ in the "short table only" row.
        row("delta stays on the underline route", u"&delta; <u>d</u>"_qs, u"rich«&delta; _d_»"_qs);
        row("underline", u"A <u>key</u> word"_qs, u"rich«A _key_ word»"_qs);
        row("empty underline", u"<u></u>"_qs, u"rich«__»"_qs);
        row("other tags stay on the underline route", u"<b>so</b> <u>it</u>"_qs,
            u"rich«<b>so</b> _it_»"_qs);
        // Plain text loses its outer spaces, underlined text keeps them. Compare the "  Lagos  "
        // row above.
        row("underline keeps outer spaces", u"  <u>a</u>  "_qs, u"rich«  _a_  »"_qs);
        row("upper-case tags are not underline", u"<U>x</U>"_qs, u"text«<U>x</U>»"_qs);
        // TeX takes precedence over underlining: the u tags go, the word between them stays, and
        // the string becomes a flow.
        row("underline meeting TeX drops all tags", u"Find <u>x</u> if $x^2=4$"_qs,
            u"flow(text«Find x if » | math«x^2=4»)"_qs);
        row("text around a formula", u"Solve $x+1=2$ now"_qs,
            u"flow(text«Solve » | math«x+1=2» | text« now»)"_qs);
        // A string that is one formula from end to end gets a formula widget of its own instead of
        // a flow. Spaces around it do not count, as the next row shows.
        row("single display expression", u"$$\\frac{1}{2}$$"_qs, u"math«\\frac{1}{2}»"_qs);
        row("single bracketed expression", u" \\(x_1\\) "_qs, u"math«x_1»"_qs);
        row("several delimiters", u"\\[a\\] or \\(b\\)"_qs, u"flow(math«a» | text« or » | math«b»)"_qs);
        // A TeX command is enough to choose the flow, but without delimiters there is no formula
        // in it, so the whole string is one text piece.
        row("command without delimiters", u"\\frac12"_qs, u"flow(text«\\frac12»)"_qs);
        row("lone dollar", u"Cost: $5"_qs, u"flow(text«Cost: $5»)"_qs);
        // Dollars are paired without regard to meaning: what lies between the first and the
        // second, "5 and ", becomes the formula, and "6" is left as text. A lone dollar, in the
        // row above, stays text.
        row("two dollars", u"$5 and $6"_qs, u"flow(math«5 and » | text«6»)"_qs);
        // Two pairs with nothing between them yield no piece at all, yet the view still holds a
        // flow, unlike the "empty" row.
        row("four dollars", u"$$$$"_qs, u"flow()"_qs);
        row("formula across lines", u"$a\nb$ c"_qs, u"flow(math«a\nb» | text« c»)"_qs);
    }

    void showsEachStringThroughItsRoute()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QuestionText view(text);
        QCOMPARE(describeView(view), shown);
    }

    void emptyTextTakesNoSpace()
    {
        // The braces matter: with QString() in their place this line would declare a function
        // named view instead of an object.
        QuestionText view(QString{});
        QCOMPARE(view.sizeHint(), QSize(0, 0));
    }

    void plainTextCarriesTheStyle()
    {
        QuestionTextStyle style;
        style.fontSize = 21;
        style.color = QColor(0x1E, 0x88, 0xE5);
        style.fontWeight = QFont::Bold;
        QuestionText view(u"Which of these is a noble gas?"_qs, style);
        // Finding the block under this name also proves that the string took the plain route. The
        // checks below read the block itself, so they show that the style got through to it.
        auto *block = view.findChild<TextBlock *>(u"plainText"_qs);
        QVERIFY(block);
        QCOMPARE(block->textFont().pixelSize(), 21);
        QCOMPARE(block->textFont().weight(), QFont::Bold);
        QCOMPARE(block->textColor(), style.color);
    }

    void aLimitedTextEndsInAnEllipsis()
    {
        QuestionTextStyle style;
        style.maxLines = 2;
        style.overflow = TextOverflow::Ellipsis;
        // 400 characters, far more than two lines hold at a width of 200.
        const QString longText = QStringLiteral("word ").repeated(80);
        QuestionText limited(longText, style);
        QuestionText free(longText);
        // Taken from the block's own font, so the limit below follows whatever size the view
        // really uses.
        const int oneLine = QFontMetrics(limited.findChild<TextBlock *>()->textFont()).height();
        limited.resize(200, limited.heightForWidth(200));
        // The two extra pixels leave room for rounding. The unlimited view is the counterpart:
        // more than five lines at the same width shows that the limit made the difference.
        QVERIFY(limited.heightForWidth(200) <= 2 * oneLine + 2);
        QVERIFY(free.heightForWidth(200) > 5 * oneLine);
    }

    void aLimitedFlowKeepsItsLines()
    {
        QuestionTextStyle style;
        style.maxLines = 2;
        style.overflow = TextOverflow::Ellipsis;
        // repeated() applies to the second literal alone, so the text has two formulas at its
        // start and then 480 characters of words.
        const QString text = u"Resistors of $2\\Omega$ and $3\\Omega$ "_qs + u"in a long line of words "_qs.repeated(20);
        QuestionText limited(text, style);
        QuestionText free(text);
        auto *flow = limited.findChild<TexFlow *>();
        // A formula takes its room in the line by its size, so lines are counted only once no
        // formula is still awaited.
        QTRY_COMPARE_WITH_TIMEOUT(flow->waitingCount(), 0, kArrivalTimeoutMs);
        limited.resize(240, limited.heightForWidth(240));
        // The view is never shown, so its layout is run by hand to give the flow the new width
        // before its lines are counted.
        limited.layout()->activate();
        QCOMPARE(flow->textLayout().lineCount(), 2);
        QVERIFY(limited.heightForWidth(240) < free.heightForWidth(240) / 3);
    }

    void aParserMessageInTheFlowCanBeSelectedAndCopied()
    {
        QuestionText view(u"Simplify $\\frac{1}{$ and then $x^2$ for me"_qs);
        auto *flow = view.findChild<TexFlow *>();
        // Piece 0 is "Simplify ", so piece 1 is the formula with the unclosed brace. Its parser
        // message takes its place in the flow's text.
        QTRY_COMPARE_WITH_TIMEOUT(flow->state(1), TexView::State::ParseError, kArrivalTimeoutMs);
        QCOMPARE(flow->message(1), u"Missing close brace"_qs);
        view.resize(600, view.heightForWidth(600));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QTextLayout &layout = flow->textLayout();
        const int start = flow->textPosition(1);
        // The message occupies ordinary positions in the text layout. "Missing close brace" has 19
        // characters, so end is start + 19.
        const int end = start + int(flow->message(1).size());
        const QTextLine line = layout.lineForTextPosition(start);
        const int middle = int(line.y() + line.height() / 2);
        // The press lands behind the first letter, which is why the copied text begins with
        // "issing". The drag ends 40 pixels past the message, over the words that follow it.
        QTest::mousePress(flow, Qt::LeftButton, {}, QPoint(qRound(line.cursorToX(start + 1)), middle));
        QTest::mouseMove(flow, QPoint(qFloor(line.cursorToX(end)) + 40, middle));
        QTest::mouseRelease(flow, Qt::LeftButton, {}, QPoint(qFloor(line.cursorToX(end)) + 40, middle));
        // Emptied first, so that text left over from earlier cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        QTest::keySequence(flow, QKeySequence::Copy);
        // The selection stays within the message, and the text beside it is
        // not taken.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"issing close brace"_qs);
        // A double click a few pixels into the first letter takes the whole message, not just the
        // word under the pointer.
        QTest::mouseDClick(flow, Qt::LeftButton, {}, QPoint(qCeil(line.cursorToX(start)) + 4, middle));
        QTest::keySequence(flow, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Missing close brace"_qs);
    }

    void theFlowWrapsIntoRuns()
    {
        QuestionText view(u"A long sentence before $x$ and a long sentence after it"_qs);
        const int narrow = view.heightForWidth(120);
        const int wide = view.heightForWidth(2000);
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 <= %2").arg(narrow).arg(wide)));
    }

    // Questions of the physics bank and one with taller formulas, at widths
    // from a narrow card to a wide page.
    void wordsFlowAroundFormulas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        // Four questions at seven widths give 28 rows, each named after its question and width,
        // such as "1203 at 230".
        const QList<std::pair<const char *, QString>> questions = {
            {"1201", u"A car of mass $m = 800\\,\\mathrm{kg}$ moves with a speed of $v = 20\\,\\mathrm{m\\,s^{-1}}$. "
                     "Its kinetic energy is"_qs},
            {"1203", u"Resistors of $2\\Omega$, $3\\Omega$ and $6\\Omega$ are connected in parallel across a "
                     "$12\\,\\mathrm{V}$ battery. What is the current drawn from the battery?"_qs},
            {"1205", u"A wave completes one oscillation in $T = 0.02\\,\\mathrm{s}$. Its frequency is"_qs},
            {"fractions", u"If $\\frac{x}{2} + \\sqrt{y} = 3$ and $x_1^2 = 4$, then $y$ is the value of "
                          "$\\left(\\frac{a}{b}\\right)^2$ when $a = 1$"_qs},
        };
        for (const auto &[name, text] : questions) {
            for (int width : {150, 230, 310, 390, 470, 620, 900})
                QTest::addRow("%s at %d", name, width) << text << width;
        }
    }

    void wordsFlowAroundFormulas()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QuestionText view(text);
        auto *flow = view.findChild<TexFlow *>();
        QVERIFY(flow);
        QTRY_COMPARE_WITH_TIMEOUT(flow->waitingCount(), 0, kArrivalTimeoutMs);
        view.resize(width, view.heightForWidth(width));
        view.layout()->activate();
        // The flow fills the view from edge to edge, so its own coordinates can be compared with
        // width below.
        QCOMPARE(flow->width(), width);

        const QTextLayout &layout = flow->textLayout();
        // Past the last piece lies the end of the text.
        const QTextLine lastLine = layout.lineAt(layout.lineCount() - 1);
        const int textEnd = lastLine.textStart() + lastLine.textLength();
        QCOMPARE(flow->textPosition(flow->count()), textEnd);
        // The flow's font is measured at 16 pixels to learn how wide one space is, the yardstick
        // for the gaps below.
        QFont font = flow->font();
        font.setPixelSize(16);
        const qreal space = QFontMetricsF(font).horizontalAdvance(u' ');
        int formulas = 0;
        for (int i = 0; i < flow->count(); ++i) {
            if (!flow->isMath(i))
                continue;
            ++formulas;
            QCOMPARE(flow->state(i), TexView::State::Drawn);
            const int at = flow->textPosition(i);
            const QTextLine line = layout.lineForTextPosition(at);
            const QRectF formula = flow->formulaRect(i);
            const QString where = QStringLiteral("formula «%1» on line %2").arg(flow->pieceText(i)).arg(line.lineNumber());

            // It stands on the text's baseline, inside its line and the width.
            QVERIFY2(qAbs(flow->formulaBaseline(i) - (line.y() + line.ascent())) <= 1.0, qPrintable(where));
            QVERIFY2(formula.top() >= line.y() - 0.5 && formula.bottom() <= line.y() + line.height() + 0.5,
                     qPrintable(where));
            QVERIFY2(formula.right() <= width + 0.5, qPrintable(where));

            // The first word after it, and how wide it is.
            const QString after = i + 1 < flow->count() && !flow->isMath(i + 1) ? flow->pieceText(i + 1) : QString();
            // Splits the text after the formula into leading blanks and first word. " moves with"
            // gives lead 1 and wordEnd 6, while ", " gives 0 and 1, a mark that touches the
            // formula. With no text after it both stay 0.
            int lead = 0;
            while (lead < after.size() && after.at(lead).isSpace())
                ++lead;
            int wordEnd = lead;
            while (wordEnd < after.size() && !after.at(wordEnd).isSpace())
                ++wordEnd;
            // A formula that ends the text has nothing after it.
            const int next = i + 1 < flow->count() ? flow->textPosition(i + 1) : textEnd;
            const int wordStart = next + lead;
            const int wordEndAt = next + wordEnd;
            const QTextLine wordLine = layout.lineForTextPosition(wordStart);
            qreal word = 0;
            // The width stays 0 when there is no word or when the word itself is broken over two
            // lines, since two x positions can only be subtracted within one line.
            if (wordEnd > lead && layout.lineForTextPosition(wordEndAt - 1).lineNumber() == wordLine.lineNumber())
                word = wordLine.cursorToX(wordEndAt) - wordLine.cursorToX(wordStart);

            // No gap wider than a space between it and the words before it.
            if (i > 0 && !flow->isMath(i - 1)) {
                const QString before = flow->pieceText(i - 1);
                const int start = flow->textPosition(i - 1);
                int end = start + int(before.size());
                // Steps back over trailing blanks, so the gap is measured from the last visible
                // character. If the piece is all blanks, end comes down to start, and qMax() below
                // keeps the lookup inside the piece.
                while (end > start && before.at(end - 1 - start).isSpace())
                    --end;
                const QTextLine previous = layout.lineForTextPosition(qMax(start, end - 1));
                if (previous.lineNumber() == line.lineNumber()) {
                    const qreal gap = formula.left() - line.cursorToX(end);
                    QVERIFY2(gap <= space + 0.5 && gap >= -0.5, qPrintable(where + QStringLiteral(": %1 before").arg(gap)));
                } else {
                    // It left the words before it only because it did not
                    // fit beside them (with a mark touching it).
                    QVERIFY2(previous.lineNumber() == line.lineNumber() - 1, qPrintable(where));
                    QVERIFY2(qAbs(formula.left()) <= 0.5, qPrintable(where));
                    // A touching mark must move along with the formula, so its width counts. At
                    // width 150, words of 100 and a formula of 45 would have fitted and fail here;
                    // a comma of 8 makes 153, which justifies the break.
                    QVERIFY2(previous.naturalTextWidth() + formula.width() + (lead == 0 ? word : 0) > width - 0.5,
                             qPrintable(where + u": it would have fit"_qs));
                }
            }
            if (wordEnd == lead)
                continue;
            // The first word after it stays on its line while it fits, and
            // otherwise starts the next line at the margin.
            const QString shownWord = after.mid(lead, wordEnd - lead);
            if (wordLine.lineNumber() == line.lineNumber()) {
                const qreal gap = wordLine.cursorToX(wordStart) - formula.right();
                // The gap allowed is as many spaces as the text really has there: a word after one
                // blank may stand one space away, a comma directly after the formula none, give or
                // take half a pixel.
                QVERIFY2(gap <= lead * space + 0.5 && gap >= -0.5,
                         qPrintable(where + QStringLiteral(": %1 before «%2»").arg(gap).arg(shownWord)));
                continue;
            }
            QVERIFY2(wordLine.lineNumber() == line.lineNumber() + 1, qPrintable(where));
            QVERIFY2(qAbs(wordLine.cursorToX(wordStart)) <= 0.5,
                     qPrintable(where + QStringLiteral(": «%1» starts its line after a blank").arg(shownWord)));
            // Formula, blanks and word together must overrun the width, otherwise the line was
            // broken too early.
            QVERIFY2(formula.right() + lead * space + word > width - 0.5,
                     qPrintable(where + QStringLiteral(": «%1» would have fit").arg(shownWord)));
        }
        // Without this a text split into no formulas at all would pass, as the loop would have
        // checked nothing.
        QVERIFY(formulas > 0);
    }
};

QTEST_MAIN(TstQuestionText)
#include "tst_question_text.moc"
