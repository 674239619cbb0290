/*
 * Drives the two article pages, the blog's and the dashboard's, in a real window and checks what a
 * reader sees: header, like button, body text, links, scrolling and margins. The body is sanitized
 * and laid out away from the window's thread, so tests wait for isShown or isSettled before they
 * read it. Several tests replace a body or resize and leave pages while a layout is under way, to
 * check that late results are dropped and that few layouts run at once. Others check that a body
 * causes no fetch and opens no link, by the records of a fake backend and a fake launcher.
 */
#include "community/blog_format.h"
#include "community/blog_post_screen.h"
#include "blog_screen_fixture.h"
#include "community_test_case.h"
#include "support/fake_url_launcher.h"
#include "support/thread_count.h"
#include "ui/html_sanitizer.h"
#include "ui/safe_html_view.h"

#include <QLabel>
#include <QLayout>
#include <QMutex>
#include <QThread>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <QtTest>

using namespace tavimo;
using namespace tavimo::community;
using namespace tavimo::test;
using namespace std::chrono_literals;

namespace {

// The usual post of these tests, with single fields replaced through extra.
BlogPost article(const QJsonObject &extra = {})
{
    QJsonObject json = blogPostJson(5, "Exam day checklist", "exam update");
    json.insert("likes", 12);
    // Zero is not the default, so the pages must show it as 0 min read.
    json.insert("reading_time", 0);
    json.insert("author_name", "Ada Obi");
    json.insert("content", "<h2>Before you go</h2><p>Sleep early.</p>");
    // Runs last so that a caller's value, including an explicit null, replaces the one set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return blogPost(json);
}

// The texts come in the order the labels were added to the page, which the tests compare as well.
QStringList metaTexts(const QWidget *page)
{
    QStringList out;
    for (QLabel *label : page->findChildren<QLabel *>("metaText"))
        out << label->text();
    return out;
}

// Clicks the first place in `view` that shows `text`.
void clickText(ui::SafeHtmlView *view, const QString &text)
{
    const QTextCursor found = view->document()->find(text);
    // On failure this leaves the helper alone; the calling test runs on, already marked as failed.
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(view->document());
    // A cursor stands between characters. One step past the start puts the click inside the found
    // text and not on its border with the text before it.
    inside.setPosition(found.selectionStart() + 1);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->cursorRect(inside).center());
}

// Every warning printed meanwhile away from the window's thread (where the
// layouts run), and every one of a font unable to shape a script.
class WarningsSeen {
public:
    // The lock is held until both statics are set. A thread that prints in between waits in handle
    // and then finds a complete state. There is one slot, so two of these objects must not live at
    // the same time.
    WarningsSeen()
    {
        QMutexLocker lock(&s_mutex);
        s_seen = this;
        s_previous = qInstallMessageHandler(&WarningsSeen::handle);
    }
    // Taking the lock waits for a handler that is just adding a line. Once s_seen is null, a late
    // message is passed on but no longer touches this object.
    ~WarningsSeen()
    {
        QMutexLocker lock(&s_mutex);
        qInstallMessageHandler(s_previous);
        s_seen = nullptr;
    }
    // Returns a copy made under the lock, as layout threads may still be adding lines.
    QStringList lines() const
    {
        QMutexLocker lock(&s_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The handler to call is copied under the lock and called after it is released, so the
        // mutex is not held while outside code runs.
        QtMessageHandler previous = nullptr;
        {
            QMutexLocker lock(&s_mutex);
            if (s_seen && type == QtWarningMsg &&
                (QThread::currentThread() != qApp->thread() || message.contains(QLatin1String("OpenType"))))
                s_seen->m_lines << message;
            previous = s_previous;
        }
        if (previous)
            previous(type, context, message);
    }

    // Qt takes a plain function as its message handler, with no room for an object, so the current
    // one is reached through statics.
    static inline QMutex s_mutex;
    static inline WarningsSeen *s_seen = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

} // namespace

class TestBlogPostScreen : public CommunityTestCase {
    Q_OBJECT

private slots:
    void theLikeTogglesAndIsForgottenOnLeaving()
    {
        // The navigator keeps a page beneath the one given here: the depth is 2 while the article
        // is open and 1 after going back.
        NavigatorWindow frame(new BlogPostDetailScreen(article()));
        auto *page = qobject_cast<BlogPostDetailScreen *>(frame.nav->top());
        auto *like = page->findChild<QPushButton *>("likeButton");
        QCOMPARE(like->text(), QStringLiteral("12"));
        QTest::mouseClick(like, Qt::LeftButton);
        QCOMPARE(like->text(), QStringLiteral("13"));
        QVERIFY(page->isLiked());
        // The style sheet holds its colours in lower case and contains compares case, so the
        // expected text is in lower case too.
        QVERIFY(like->styleSheet().contains("#f44336"));
        QTest::mouseClick(like, Qt::LeftButton);
        QCOMPARE(like->text(), QStringLiteral("12"));
        QVERIFY(!page->isLiked());
        QVERIFY(!like->styleSheet().contains("#f44336"));
        // Liked a third time so that the page is left with the like on. The page pushed next must
        // start from 12 again.
        QTest::mouseClick(like, Qt::LeftButton);

        QTest::mouseClick(page->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        QCOMPARE(frame.nav->depth(), 1);
        frame.nav->push(new BlogPostDetailScreen(article()));
        QCOMPARE(frame.nav->top()->findChild<QPushButton *>("likeButton")->text(), QStringLiteral("12"));
        // The like lives in the page alone: toggling it sends nothing to the backend.
        QVERIFY(w->backend.requests().isEmpty());
    }

    void theArticlePageShowsChipMetaBannerAndBody()
    {
        NavigatorWindow frame(new BlogPostDetailScreen(article()));
        QWidget *page = frame.nav->top();
        QLabel *chip = page->findChild<QLabel *>("categoryChip");
        QCOMPARE(chip->text(), QStringLiteral("EXAM UPDATE"));
        // This is the blog list's colour for exam update; the dashboard's palette has #f44336 for
        // it.
        QVERIFY(chip->styleSheet().contains("#d32f2f"));
        QCOMPARE(page->findChild<QLabel *>("postTitle")->text(), QStringLiteral("Exam day checklist"));
        QCOMPARE(metaTexts(page), (QStringList{"Ada Obi", "Jun 15, 2026", "0 min read"}));
        // The banner knows the four examinations only; the list's card knows "exam update".
        QCOMPARE(page->findChild<QLabel *>("postBanner")->property("iconName").toString(), QStringLiteral("outlined/article"));
        QCOMPARE(blogCategoryIcon("exam update"), QStringLiteral("outlined/update"));
        auto *body = page->findChild<ui::SafeHtmlView *>("postBody");
        // The body arrives from another thread, so the test has to let events run until it is
        // there.
        QTRY_VERIFY(body->isShown());
        QVERIFY(body->toPlainText().contains("Sleep early."));
        QCOMPARE(body->document()->firstBlock().blockFormat().lineHeight(), 170.0);
        // The view grows with its text, as the page around it does the scrolling.
        QVERIFY(body->height() > 40);
    }

    void authorAndContentFallBacks_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("content"); // null: "No content available." shows
        QTest::newRow("no author, no content") << QJsonObject{{"author_name", QJsonValue::Null}, {"content", QJsonValue::Null}}
                                              << "Quillora" << QString();
        // An empty author is shown as it is; the default name stands in for null alone. The empty
        // content still gets a body view, with no text in it.
        QTest::newRow("empty author, empty content") << QJsonObject{{"author_name", ""}, {"content", ""}} << ""
                                                     << "";
    }
    void authorAndContentFallBacks()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, author);
        QFETCH(QString, content);
        NavigatorWindow frame(new BlogPostDetailScreen(article(extra)));
        QWidget *page = frame.nav->top();
        QCOMPARE(metaTexts(page).first(), author);
        auto *none = page->findChild<QLabel *>("postNoContent");
        auto *body = page->findChild<ui::SafeHtmlView *>("postBody");
        // A null QString marks the row without content. The other row's text is empty but not
        // null, so isNull tells them apart where isEmpty would not.
        if (content.isNull()) {
            QCOMPARE(none->text(), QStringLiteral("No content available."));
            QVERIFY(!body);
        } else {
            QVERIFY(!none);
            QTRY_VERIFY(body->isShown());
            QCOMPARE(body->toPlainText(), content);
        }
    }

    void hostileBodiesShowTheirTextAndLoadNothing_data()
    {
        // BACKEND becomes the fake backend's address, which records any fetch;
        // PICTURE the absolute path of a real picture on this computer, which
        // is also the working folder's "picture.png". None of them is even
        // asked for: pictures and style sheets never reach the document.
        const QString evil = QStringLiteral("BACKEND/v1/images/evil.png");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::newRow("script") << "<p>Before</p><script>document.write('owned')</script><p>After</p>"
                                << "After";
        QTest::newRow("local file image") << "<p>Picture</p><img src=\"file:///etc/passwd\">" << "Picture";
        QTest::newRow("relative image") << "<p>Relative</p><img src=\"../../etc/hostname\">" << "Relative";
        QTest::newRow("local picture by absolute path") << "<img src=\"PICTURE\"><p>Absolute</p>" << "Absolute";
        QTest::newRow("local picture by relative path") << "<img src=\"picture.png\"><p>Working folder</p>"
                                                        << "Working folder";
        QTest::newRow("local picture as a file address") << "<img src=\"file://PICTURE\"><p>File address</p>"
                                                         << "File address";
        QTest::newRow("a device") << "<p>Device</p><img src=\"/dev/stdin\">" << "Device";
        QTest::newRow("web image") << "<p>Remote</p><img src=\"" + evil + "\">" << "Remote";
        QTest::newRow("imported style sheet") << "<style>@import url(\"" + evil + "\");</style><p>Styled</p>" << "Styled";
        QTest::newRow("background image") << "<p style=\"background-image: url('" + evil + "')\">Painted</p>"
                                          << "Painted";
        QTest::newRow("data image") << "<p>Inline</p><img src=\"data:image/png;base64,iVBORw0KGgo=\">" << "Inline";
        QTest::newRow("script link") << "<p><a href=\"javascript:alert(1)\">Click me</a></p>" << "Click me";
        QString huge;
        // A long article within the limits must be shown to its end, so the row looks for the
        // closing paragraph.
        for (int i = 0; i < 4000; ++i)
            huge += QStringLiteral("<p>Paragraph %1 of a very long article about revision.</p>").arg(i);
        QTest::newRow("huge body") << huge + "<p>The end</p>" << "The end";
        // Within the answer's size limit, far beyond what anyone reads.
        const QString words = QStringLiteral("<p>Revise the past questions daily and time every paper.</p>");
        // The paragraph has 60 characters with its tags, so the division gives 33,333 copies, or
        // 1,999,980 characters between the two end paragraphs.
        QTest::newRow("2,000,000 characters")
            << "<p>First words</p>" + words.repeated(2'000'000 / words.size()) + "<p>Last words</p>"
            << "too long to show";
        // Repeats the opening and closing tags 200 times each, which puts the text into the
        // innermost of 200 cells.
        const auto nested = [](const QString &open, const QString &inside) {
            return open.repeated(200) + inside + QStringLiteral("</td></tr></table>").repeated(200);
        };
        QTest::newRow("tables nested 200 deep")
            << nested("<table><tr><td>", "Deepest cell") << "Deepest cell";
        // A quote in the middle of a value does not open a quoted value.
        QTest::newRow("tables nested 200 deep behind a stray quote")
            << nested("<table title=a'b><tr><td>", "Hidden cell") << "Hidden cell";
        // Within the length laid out, but of more blocks, cells or lines
        // than a page lays out in time.
        const QString tooMany = QStringLiteral("too long to show");
        QTest::newRow("one table row of 25,000 cells")
            << "<table><tr>" + QStringLiteral("<td>a</td>").repeated(25000) + "</tr></table>" << tooMany;
        // Three tables wrap a fourth with 8,000 rows of two cells, 16,000 in all. None of the
        // tables is closed.
        QTest::newRow("tables 4 deep full of cells")
            << QStringLiteral("<table><tr><td>").repeated(3) + "<table>" +
                   QStringLiteral("<tr><td>a</td><td>b</td></tr>").repeated(8000)
            << tooMany;
        QTest::newRow("a table of 12,000 rows")
            << "<table>" + QStringLiteral("<tr><td>1</td></tr>").repeated(12000) + "</table>" << tooMany;
        QTest::newRow("30,000 short paragraphs") << QStringLiteral("<p>a</p>").repeated(30000) << tooMany;
        QTest::newRow("a list of 40,000 items") << "<ul>" + QStringLiteral("<li>a").repeated(40000) << tooMany;
        // A br starts a new line within the same block, so a limit on blocks alone would let this
        // row through.
        QTest::newRow("60,000 line breaks") << QStringLiteral("a<br>").repeated(60000) << tooMany;
        // Depth alone is no reason to refuse a body: the innermost item must still be found.
        QTest::newRow("lists nested 20,000 deep") << QStringLiteral("<ul><li>a").repeated(20000) + "Deepest item"
                                                  << "Deepest item";
        QTest::newRow("bold and italic nested 20,000 deep")
            << QStringLiteral("<b><i>").repeated(20000) + "Deepest words" + QStringLiteral("</i></b>").repeated(20000)
            << "Deepest words";
        // Two of these margins already exceed the greatest height Qt gives a widget, 16,777,215
        // pixels. Taken as written, they would push the later paragraphs out of reach.
        QTest::newRow("huge margins") << QStringLiteral("<p style=\"margin-top:10000000px\">Spaced</p>").repeated(20)
                                      << "Spaced";
        // 4,000 rules over 800 spans would mean 3,200,000 matches if the style sheet were applied.
        QTest::newRow("a style sheet over spans")
            << "<style>" + QStringLiteral(".c span { margin: 9999px }").repeated(4000) + "</style>" +
                   QStringLiteral("<span class=\"c\">styled</span> ").repeated(800)
            << "styled styled";
        // Taken as written, 100 rows of 100,000 columns would make a grid of ten million cells.
        QTest::newRow("columns spanned past the table")
            << "<table>" + QStringLiteral("<tr><td colspan=100000>wide</td></tr>").repeated(100) + "</table>" << "wide";
        // A link element has no closing tag, so dropping it must not swallow the paragraph behind
        // it.
        QTest::newRow("text after a style sheet link")
            << "<p>before</p><link rel=\"stylesheet\" href=\"BACKEND/v1/images/evil.css\"><p>after link</p>"
            << "after link";
        // 7865 is 0x1EB9 in decimal. The reference sits in the middle of a word of 301 characters
        // and must come out as one character directly followed by the letters after it.
        QTest::newRow("a reference inside a long word") << QString(150, u'a') + "&#7865;" + QString(150, u'b')
                                                        << QString(QChar(0x1EB9)) + QString(50, u'b');
    }
    void hostileBodiesShowTheirTextAndLoadNothing()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        // A picture of one colour that nothing else on the page has.
        const QColor marker(0x12, 0xEF, 0x34);
        QTemporaryDir folder;
        const QString picture = folder.filePath("picture.png");
        QImage filled(60, 60, QImage::Format_RGB32);
        filled.fill(marker);
        QVERIFY(filled.save(picture));
        const QString workingFolder = QDir::currentPath();
        QDir::setCurrent(folder.path());
        // Runs on an early return from a failed check too. Being declared after the folder, it
        // leaves the folder before the folder is deleted.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(workingFolder); });
        // Both replacements change html in place, and a row without the placeholder stays as it
        // is.
        html.replace("BACKEND", w->backend.baseUrl()).replace("PICTURE", picture);
        auto launcher = std::make_shared<FakeUrlLauncher>();
        setUrlLauncher(launcher);
        // Both article pages show a body, so each row is run through the two of them.
        for (bool fromList : {true, false}) {
            const BlogPost post = article({{"content", html}});
            QElapsedTimer clock;
            // Started before the page is built, so the bound below covers construction, layout and
            // painting.
            clock.start();
            NavigatorWindow frame(fromList ? static_cast<QWidget *>(new BlogPostDetailScreen(post))
                                           : new LatestPostDetailScreen(post));
            auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
            QTRY_VERIFY_WITH_TIMEOUT(body->isShown(), 15000);
            QTest::qWait(20);
            // The page shows its start, where a picture would stand.
            const QImage page = frame.window.grab().toImage();
            // repaint draws at once instead of waiting for the event loop, which brings the
            // drawing into the measured time.
            body->viewport()->repaint();
            // A sanity bound only; the time to show is measured by the benchmark.
            QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
            int markerPixels = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    markerPixels += page.pixelColor(x, y) == marker;
            // The marker colour is compared exactly, so a single matching pixel counts as the
            // picture having been drawn.
            QCOMPARE(markerPixels, 0);
            const QString text = body->toPlainText();
            QVERIFY2(text.contains(shown), qPrintable(text.left(200)));
            // These would be the script's own text, the content of a password file, and a
            // character reference left undecoded.
            QVERIFY(!text.contains("owned") && !text.contains("root:") && !text.contains("&#"));
            // An empty list means more than a refusal: the document did not even ask for a picture
            // or style sheet.
            QCOMPARE(body->refusedResources(), QList<QUrl>());
            // Should anything still ask, it is refused, and kept once.
            for (int asking = 0; asking < 2; ++asking)
                QVERIFY(body->document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(picture)).isNull());
            // Asked for twice and listed once, so a repeated request does not lengthen the list.
            QCOMPARE(body->refusedResources(), QList<QUrl>{QUrl::fromLocalFile(picture)});
            // Applies to the row with the script link. The launcher's empty record below shows
            // that the click went nowhere.
            if (text.contains("Click me"))
                clickText(body, "Click me");
        }
        // Leaves time for a late request to reach the backend before its record is read.
        QTest::qWait(100);
        QCOMPARE(w->backend.requests().size(), 0);
        QCOMPARE(launcher->checked.size(), 0);
        setUrlLauncher(nullptr);
    }

    // Text of the scripts a body may be written in is shaped by a font that
    // knows the script: the layout prints no warning of a font without it.
    void everyScriptIsShapedWithoutAWarning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Devanagari") << u"परीक्षा की तैयारी हर दिन करें"_qs;
        QTest::newRow("Bengali") << u"পরীক্ষার প্রস্তুতি"_qs;
        QTest::newRow("Gurmukhi") << u"ਪ੍ਰੀਖਿਆ ਦੀ ਤਿਆਰੀ"_qs;
        QTest::newRow("Gujarati") << u"પરીક્ષાની તૈયારી"_qs;
        QTest::newRow("Oriya") << u"ପରୀକ୍ଷା ପ୍ରସ୍ତୁତି"_qs;
        QTest::newRow("Tamil") << u"தேர்வுக்குத் தயாராகுங்கள்"_qs;
        QTest::newRow("Telugu") << u"పరీక్షకు సిద్ధం"_qs;
        QTest::newRow("Kannada") << u"ಪರೀಕ್ಷೆಗೆ ತಯಾರಿ"_qs;
        QTest::newRow("Malayalam") << u"പരീക്ഷയ്ക്ക് തയ്യാറെടുപ്പ്"_qs;
        QTest::newRow("Sinhala") << u"විභාගයට සූදානම් වන්න"_qs;
        QTest::newRow("Khmer") << u"ការប្រឡងថ្នាក់ជាតិ"_qs;
        QTest::newRow("Burmese") << u"မျှော်လင့်ချက် စာမေးပွဲ"_qs;
        QTest::newRow("Tibetan") << u"བོད་ཡིག་གི་སློབ་ཚན"_qs;
        QTest::newRow("Hebrew with its marks") << u"בְּרֵאשִׁ֖ית בָּרָ֣א אֱלֹהִ֑ים"_qs;
        QTest::newRow("Arabic") << u"الاستعداد للامتحان كل يوم"_qs;
    }
    void everyScriptIsShapedWithoutAWarning()
    {
        QFETCH(QString, text);
        // Declared before the window, so it sees the first layout's messages and outlives the
        // page.
        const WarningsSeen warnings;
        // Heading, plain and bold text use different fonts, and each of them has to know the
        // script.
        const QString html = "<h2>" + text + "</h2>" + ("<p>" + text + " <b>" + text + "</b></p>").repeated(20);
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"content", html}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isSettled());
        // Painting may shape text as well, on the window's own thread, so it is made to happen
        // before the warnings are read.
        frame.window.grab();
        // What the body keeps of each script is the sanitizer's to say.
        QVERIFY(body->toPlainText().startsWith(text.left(2)));
        // Comparing whole lists prints the warnings themselves when the test fails.
        QCOMPARE(warnings.lines(), QStringList());
    }

    // What a reader selects and copies is what the body holds: nothing is
    // put into long words or between flags, whatever the width.
    void longWordsAndFlagsShowEveryCharacterAtEveryWidth_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        const QString key = QStringLiteral("A1b2C3d4").repeated(20);
        QTest::newRow("a key of 160 letters") << "<p>" + key + "</p>" << key;
        // A pre element normally keeps its lines unbroken; these 640 characters must still be
        // wrapped to the view.
        const QString hex = QStringLiteral("0123456789abcdef").repeated(40);
        QTest::newRow("a hex string in pre") << "<pre>" + hex + "</pre>" << hex;
        // A flag is a pair of regional indicator characters and each of those takes two UTF-16
        // units, so this is a run of 120 flags without a blank.
        const QString flags = QStringLiteral("\U0001F1F3\U0001F1EC\U0001F1EC\U0001F1E7").repeated(60);
        QTest::newRow("a run of flags") << "<p>" + flags + "</p>" << flags;
    }
    void longWordsAndFlagsShowEveryCharacterAtEveryWidth()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        NavigatorWindow frame(new BlogPostDetailScreen(article({{"content", html}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isSettled());
        // The text is checked anew after each resize, since a new width brings a new layout.
        for (const QSize &size : {QSize(800, 480), QSize(1920, 1080)}) {
            frame.window.resize(size);
            QTRY_VERIFY(body->isSettled());
            QCOMPARE(body->toPlainText(), text);
            QTextCursor all(body->document());
            all.select(QTextCursor::Document);
            // Goes through a selection, the way copying does, so a character added for line
            // breaking would show up here.
            QCOMPARE(all.selection().toPlainText(), text);
            // Broken over lines inside the view, never cut at its edge.
            QVERIFY(body->document()->firstBlock().layout()->lineCount() > 1);
            // One pixel is allowed for rounding, as the layout measures in fractions.
            QVERIFY(body->document()->documentLayout()->documentSize().width() <= body->viewport()->width() + 1);
        }
    }

    // The window's thread only paints: the body is laid out away from it at
    // open and at every new width, and the old layout stays shown meanwhile.
    void theBodyIsLaidOutAwayFromTheWindow()
    {
        const QString html = QStringLiteral("<h2>Plan</h2><p>Revise every day, and time yourself on each past paper "
                                            "of every subject you will sit, then mark it.</p>")
                                 .repeated(50);
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"content", html}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isSettled());
        // Kept to recognise the document later. Once a new layout has taken its place this pointer
        // is just compared, not followed, as nothing here keeps the old document alive.
        QTextDocument *first = body->document();
        // The document is laid out for exactly the width of the viewport, with no scaling or
        // sideways scrolling in between.
        QCOMPARE(first->textWidth(), qreal(body->viewport()->width()));
        const int tall = body->height();
        // Connected before the resize, so that no signal is missed.
        QSignalSpy relaid(body, &ui::SafeHtmlView::relaidOut);
        frame.window.resize(800, 480);
        // The old layout still stands until the new one is ready.
        QCOMPARE(body->document(), first);
        QTRY_VERIFY(body->isSettled());
        // At least one, not exactly one: a single resize may reach the view as more than one
        // change of width.
        QVERIFY(relaid.size() >= 1);
        QVERIFY(body->document() != first);
        QCOMPARE(body->document()->textWidth(), qreal(body->viewport()->width()));
        // At this width the paragraphs break into more lines, and the view must take on the new
        // height.
        QVERIFY(body->height() > tall);
        QVERIFY(body->toPlainText().startsWith("Plan\nRevise every day, and"));
    }

    // A body asked for over one still being read, or a view closed while
    // it reads, leaves nothing of the earlier body behind.
    void aBodyNoLongerWantedGivesWayToTheNext()
    {
        // 3,000 paragraphs keep the reading busy while the calls below follow at once.
        const QString longBody =
            QStringLiteral("<p>First body, long enough to be still in reading when the next comes.</p>").repeated(3000);
        QFont font;
        {
            // The scope ends right after showHtml, so the view is destroyed with its body still on
            // the way. The work left behind must not touch it.
            ui::SafeHtmlView closed;
            closed.resize(600, 100);
            closed.show();
            closed.showHtml(longBody, font, Qt::black, 1.2);
        }
        ui::SafeHtmlView view;
        view.resize(600, 100);
        view.show();
        QSignalSpy shown(&view, &ui::SafeHtmlView::shown);
        view.showHtml(longBody, font, Qt::black, 1.2);
        // The event loop does not run between the two calls, so the second body is asked for
        // before the view could have shown the first.
        view.showHtml(QStringLiteral("<p>Second body</p>"), font, Qt::black, 1.2);
        QTRY_VERIFY(view.isSettled());
        // Whatever became of the first body's thread, it showed nothing.
        QTest::qWait(200);
        // Exactly one signal: the first body was dropped without being shown even for a moment.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(view.toPlainText(), QStringLiteral("Second body"));
    }

    // The view's pipeline asks between steps whether the body is still
    // wanted, and stops at the next step once it is not; a body over its
    // time is cut after the last step finished, with the note of a body
    // cut by its forecast, whatever stands where the cut falls.
    void theLayoutStopsOrIsCutBetweenSteps_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("first"); // the text the body begins with
        QTest::newRow("paragraphs") << QStringLiteral("<p>Paragraph of revision notes.</p>").repeated(4000)
                                    << QStringLiteral("Paragraph of revision notes.");
        QTest::newRow("lists") << QStringLiteral("<ol><li>Item of a list</li><li>Another</li></ol>").repeated(1500)
                               << QStringLiteral("Item of a list");
        QTest::newRow("tables") << QStringLiteral("<table border=1><tr><td>Cell one</td><td>two</td></tr></table>").repeated(1500)
                                << QStringLiteral("Cell one");
        QTest::newRow("nested tables")
            << QStringLiteral("<table><tr><td><table><tr><td>Inner cell</td></tr></table></td></tr></table>").repeated(800)
            << QStringLiteral("Inner cell");
        QTest::newRow("a list, then a table, then a paragraph")
            << QStringLiteral("<ul><li>Point</li></ul><table><tr><td>Cell</td></tr></table><p>Words</p>").repeated(1000)
            << QStringLiteral("Point");
    }
    void theLayoutStopsOrIsCutBetweenSteps()
    {
        QFETCH(QString, html);
        QFETCH(QString, first);
        // The layout is called directly, without a view, on text the sanitizer has already been
        // through.
        const QString clean = ui::sanitizeHtml(html).html;
        const ui::ArticleStyle style{QFont(), 1.2, 600};
        int asked = 0;
        // The callback says no three times and yes the fourth time. A count of exactly 4 shows
        // that the layout stopped there and did not ask again.
        const ui::ArticleDocument stopped = ui::layOutArticle(clean, style, [&asked] { return ++asked > 3; });
        // A stopped layout hands back no document, so there is nothing to delete in this case.
        QVERIFY(!stopped.document);
        QCOMPARE(asked, 4);

        const ui::ArticleDocument whole = ui::layOutArticle(clean, style, [] { return false; });
        // The caller owns the document in the result. The smart pointer frees it when a check
        // below returns early as well.
        const std::unique_ptr<QTextDocument> wholeDocument(whole.document);
        QVERIFY(wholeDocument && !whole.cut);
        QVERIFY(wholeDocument->lastBlock().text() != ui::kCutNote);

        // The last argument is the time allowed. With 1 the layout runs out almost at once, yet
        // the start of the article must still be there.
        const ui::ArticleDocument cut = ui::layOutArticle(clean, style, [] { return false; }, 1);
        const std::unique_ptr<QTextDocument> cutDocument(cut.document);
        QVERIFY(cutDocument && cut.cut);
        // Trimmed because Qt puts an empty block before a table that begins a document.
        QVERIFY(cutDocument->toPlainText().trimmed().startsWith(first));
        QVERIFY(cutDocument->characterCount() < wholeDocument->characterCount());
        const QTextBlock note = cutDocument->lastBlock();
        QCOMPARE(note.text(), ui::kCutNote);
        // The note has its own italic format and belongs to no list, even where the cut falls
        // between the items of one.
        QVERIFY(note.begin().fragment().charFormat().fontItalic());
        QVERIFY(!note.textList());
        // A block without lines would be one that was never laid out and would show as a gap.
        for (QTextBlock block = cutDocument->begin(); block.isValid(); block = block.next())
            QVERIFY(block.layout()->lineCount() > 0);
        QVERIFY(cutDocument->documentLayout()->documentSize().height() > 0);
    }

    // A reader who leaves a long article while it is laid out and opens a
    // short one sees the short one, and nothing of the long one.
    void aBodyLeftInMidLayoutGivesWayToTheNext()
    {
        QString heavy = QStringLiteral("<p>Revise the <b>past questions</b> of every subject, one a day.</p>");
        // The paragraph has 68 characters with its tags, so it is repeated 29,411 times, which
        // stays just under two million characters.
        heavy = heavy.repeated(2'000'000 / heavy.size());
        NavigatorWindow frame(new LatestPostDetailScreen(article()));
        frame.nav->push(new LatestPostDetailScreen(article({{"content", heavy}})));
        auto *left = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        // Waits until a layout has really begun; leaving earlier would not test the case.
        QTRY_VERIFY(left->layoutsOnTheirWay() > 0);
        QTest::qWait(100);
        // The page is left here and its body may be deleted with it, so left is not used again.
        QVERIFY(frame.nav->pop());
        frame.nav->push(new LatestPostDetailScreen(article({{"content", "<p>A short note.</p>"}})));
        auto *next = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(next->isSettled());
        QCOMPARE(next->toPlainText(), QStringLiteral("A short note."));
        // A settled view has nothing more on its way, so no late result can replace the short
        // note.
        QCOMPARE(next->layoutsOnTheirWay(), 0);
    }

    // A reader who resizes the window while a long body is still being
    // read, then goes back and opens articles again and again while still
    // resizing: never more than one layout running and one waiting for a
    // view, no thread made for them, and the article last opened shows.
    void resizingWhileOpeningAndLeavingArticlesKeepsToOneLayout()
    {
        QString longBody = QStringLiteral("<p>Revise the <b>past questions</b> of every subject, one a day.</p>");
        longBody = longBody.repeated(2'000'000 / longBody.size());
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"content", longBody}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->layoutsOnTheirWay() > 0);
        // Counted while a layout is already on its way, so a thread that it needs is part of the
        // number compared against below.
        const int before = threadsBesideThePool();
        int most = 0;
        for (int step = 0; step < 40; ++step) {
            // The multiplication and remainder come before the sum: step 10 gives 800 + 970 =
            // 1770, step 11 gives 800 + 67 = 867. The widths jump about between 800 and 1799, and
            // the height alternates between 600 and 650.
            frame.window.resize(800 + step * 97 % 1000, 600 + step % 2 * 50);
            // Lets the resize reach the view and finished layouts come back before the next
            // change.
            QTest::qWait(15);
            most = std::max(most, body->layoutsOnTheirWay());
        }
        QTRY_VERIFY_WITH_TIMEOUT(body->isSettled(), 20000);
        QVERIFY(body->toPlainText().startsWith("Revise the past questions"));
        for (int opened = 0; opened < 30; ++opened) {
            frame.nav->push(new LatestPostDetailScreen(article({{"content", test::formattedArticle()}})));
            body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
            frame.window.resize(800 + opened * 131 % 1000, 700);
            // Waits 0, 40 or 80 ms in turn, so that articles are left at different stages of their
            // layout.
            QTest::qWait(opened % 3 * 40);
            most = std::max(most, body->layoutsOnTheirWay());
            QVERIFY(threadsBesideThePool() <= before);
            // The thirtieth article stays open, because the checks after the loop read its body.
            if (opened < 29)
                QVERIFY(frame.nav->pop());
        }
        QVERIFY2(most <= 2, qPrintable(QString::number(most)));
        // The samples above can miss a short peak between two waits; this mark is kept by the
        // view's class and covers such a peak.
        QVERIFY(ui::SafeHtmlView::mostLayoutsOnTheirWay() <= 2);
        QTRY_VERIFY_WITH_TIMEOUT(body->isSettled(), 20000);
        QVERIFY(body->toPlainText().startsWith("revise revise"));
        // After everything has settled the count is back where it was, so no thread was left
        // behind or lost.
        QCOMPARE(threadsBesideThePool(), before);
    }

    // From the body, the page or the scroll area, the keys that move through a
    // document move through the article.
    void keysScrollTheArticle()
    {
        const QString html = QStringLiteral("<p>Revise every day and time every paper.</p>").repeated(200);
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"content", html}})));
        QWidget *page = frame.nav->top();
        auto *body = page->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isSettled());
        auto *scroll = page->findChild<QScrollArea *>("postScroll");
        QScrollBar *bar = scroll->verticalScrollBar();
        // More than two page steps of travel are needed, or the second PageDown would stop at the
        // end and miss 2 * pageStep.
        QTRY_VERIFY(bar->maximum() > 2 * bar->pageStep());
        // The casts give both entries one type, which the braced list needs.
        for (QWidget *focus : {static_cast<QWidget *>(body), static_cast<QWidget *>(scroll)}) {
            focus->setFocus();
            QTRY_VERIFY(focus->hasFocus());
            // Each round starts from the top, since the round before ends one page down.
            bar->setValue(0);
            QTest::keyClick(focus, Qt::Key_End);
            // The key goes to the focused widget but the page's scroll bar must move, and it must
            // have moved by the time the key event returns.
            QCOMPARE(bar->value(), bar->maximum());
            QTest::keyClick(focus, Qt::Key_Home);
            QCOMPARE(bar->value(), 0);
            QTest::keyClick(focus, Qt::Key_End, Qt::ControlModifier);
            QCOMPARE(bar->value(), bar->maximum());
            QTest::keyClick(focus, Qt::Key_Home, Qt::ControlModifier);
            QCOMPARE(bar->value(), 0);
            QTest::keyClick(focus, Qt::Key_PageDown);
            QCOMPARE(bar->value(), bar->pageStep());
            QTest::keyClick(focus, Qt::Key_PageDown);
            // Two presses add up to exactly two page steps, so a key handled by both the body and
            // the scroll area would show as a double move.
            QCOMPARE(bar->value(), 2 * bar->pageStep());
            QTest::keyClick(focus, Qt::Key_PageUp);
            QCOMPARE(bar->value(), bar->pageStep());
        }
    }

    void linksShowAsLinksAndOpenNothing()
    {
        auto launcher = std::make_shared<FakeUrlLauncher>();
        setUrlLauncher(launcher);
        const QString html = "<p><a href=\"https://example.org/guide\">web guide</a> and "
                             "<a href=\"file:///etc/passwd\">local file</a> and <a href=\"/relative\">relative link</a> "
                             "and <a href=\"mailto:a@b.c\">mail link</a></p>";
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"content", html}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isShown());
        QTest::qWait(20);
        // The web address is among them: even an ordinary link is drawn as a link and opens
        // nothing.
        for (const char *text : {"local file", "relative link", "mail link", "web guide"}) {
            QTextCursor link = body->document()->find(text);
            // The link keeps its anchor format, so it still looks like one; a click on it just has
            // no effect.
            QVERIFY(link.charFormat().isAnchor());
            clickText(body, text);
        }
        QTest::qWait(100);
        // The launcher was not even asked whether it could open an address.
        QVERIFY(launcher->checked.isEmpty());
        QVERIFY(launcher->opened.isEmpty());
        QCOMPARE(body->toPlainText(), QStringLiteral("web guide and local file and relative link and mail link"));
        // Still the page over its root: no click opened another page or closed this one.
        QCOMPARE(frame.nav->depth(), 2);
        QCOMPARE(body->refusedResources().size(), 0);
        setUrlLauncher(nullptr);
    }

    void sideMarginFollowsTheWindowWidth()
    {
        NavigatorWindow frame(new BlogPostDetailScreen(article()));
        QWidget *column = frame.nav->top()->findChild<QWidget *>("postBodyColumn");
        // 900 is the last width with the narrow margin and 901 the first with the wide one, so the
        // pair pins the limit from both sides.
        for (const auto &[width, margin] : {std::pair{900, 16}, std::pair{901, 32}}) {
            frame.window.resize(width, 700);
            QTest::qWait(20);
            QCOMPARE(column->layout()->contentsMargins().left(), margin);
        }
        QWidget *card = column->findChild<QWidget *>("postCard");
        frame.window.resize(1366, 768);
        // The window leaves room for 1366 - 2 * 32 = 1302 pixels at most, but the card stops at
        // 780.
        QTRY_COMPARE(card->width(), 780);
    }

    void theDashboardsArticlePageIsPlainer()
    {
        NavigatorWindow frame(new LatestPostDetailScreen(article({{"category", "waec"}, {"content", QJsonValue::Null}})));
        QWidget *page = frame.nav->top();
        QLabel *chip = page->findChild<QLabel *>("categoryChip");
        QCOMPARE(chip->text(), QStringLiteral("WAEC"));
        // The dashboard's own orange for waec; the blog list has #f57c00.
        QVERIFY(chip->styleSheet().contains("#ff9800"));
        // The post has an author, but this page shows the date and the reading time alone.
        QCOMPARE(metaTexts(page), (QStringList{"Jun 15, 2026", "0 min read"}));
        QVERIFY(!page->findChild<QWidget *>("likeButton"));
        QVERIFY(!page->findChild<QWidget *>("postBanner"));
        QCOMPARE(page->findChild<QLabel *>("postNoContent")->text(), QStringLiteral("No content available."));
        QVERIFY(page->findChild<QWidget *>("appBar")->styleSheet().contains("#673ab7"));
        QTest::mouseClick(page->findChild<QToolButton *>("backButton"), Qt::LeftButton);
        QCOMPARE(frame.nav->depth(), 1);
    }

    // Writes pictures for a person to look at into the temporary folder. The test fails if a body
    // does not show or a file cannot be saved, and it does not judge the look.
    void screenshot()
    {
        const QString html = "<h2>Before the exam</h2><p>Sleep early and pack your <b>admission slip</b>, two pencils "
                             "and a calculator the night before. Read the <a href=\"https://example.org\">official "
                             "guide</a> once more.</p><ul><li>Arrive an hour early</li><li>Bring your photo ID</li></ul>"
                             "<p>On the day, read every question twice before you answer it.</p>";
        NavigatorWindow frame(new BlogPostDetailScreen(article({{"content", html}, {"category", "jamb"}})));
        QTRY_VERIFY(frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody")->isShown());
        QTest::qWait(50);
        QVERIFY(frame.window.grab().save(QDir::temp().filePath("blog_post.png")));
        auto *scroll = frame.nav->top()->findChild<QScrollArea *>("postScroll");
        // Clicked after the first picture, so that one shows the heart unset. The second is taken
        // with the like on and the page scrolled to its end.
        QTest::mouseClick(frame.nav->top()->findChild<QPushButton *>("likeButton"), Qt::LeftButton);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QVERIFY(frame.window.grab().save(QDir::temp().filePath("blog_post_end.png")));
        // The same text on the dashboard's page, to be compared side by side.
        NavigatorWindow latest(new LatestPostDetailScreen(article({{"content", html}})));
        QTRY_VERIFY(latest.nav->top()->findChild<ui::SafeHtmlView *>("postBody")->isShown());
        QTest::qWait(50);
        QVERIFY(latest.window.grab().save(QDir::temp().filePath("latest_post.png")));
    }

    void screenshotOfARichArticle()
    {
        QString wide = "<table border=\"1\"><tr>";
        // Thirty headings whose blanks do not break make a table much wider than the card, for the
        // layout to cope with.
        for (int i = 1; i <= 30; ++i)
            wide += QStringLiteral("<th>Paper&nbsp;%1</th>").arg(i);
        wide += "</tr></table>";
        const QString html =
            "<h2>Before the exam</h2><p>Sleep early and pack your <b>admission slip</b>, two pencils and a "
            "calculator.</p><blockquote>Read every question twice.</blockquote>"
            "<ol start=\"3\"><li>Arrive an hour early</li><li>Bring your photo ID</li></ol>"
            "<ul><li>Water</li><li>A watch</li></ul>"
            "<table border=\"1\" cellpadding=\"4\"><tr><th>Day</th><th>Paper</th></tr><tr><td>Monday</td><td>"
            "Mathematics, with a long note on what to revise first and what to leave for the last week</td></tr></table>"
            "<pre>key = " + QStringLiteral("0123456789abcdef").repeated(8) + "\nwhile (x &lt; 10) x++;</pre>" +
            "<p>Flags: \U0001F1F3\U0001F1EC\U0001F1EC\U0001F1E7 and a keycap 1\uFE0F\u20E3</p>" + wide +
            "<p>The end.</p>";
        NavigatorWindow frame(new BlogPostDetailScreen(article({{"content", html}, {"category", "jamb"}})));
        auto *body = frame.nav->top()->findChild<ui::SafeHtmlView *>("postBody");
        QTRY_VERIFY(body->isShown());
        auto *scroll = frame.nav->top()->findChild<QScrollArea *>("postScroll");
        // One large and one small window, as each width gives the tables and the long key a new
        // layout.
        for (const QSize &size : {QSize(1366, 768), QSize(800, 480)}) {
            frame.window.resize(size);
            // Time for the new layout to arrive, since the scroll position set next depends on
            // where the body stands.
            QTest::qWait(300);
            scroll->verticalScrollBar()->setValue(body->y() - 20);
            QTest::qWait(50);
            // The width is part of the file name, so the second picture does not overwrite the
            // first.
            QVERIFY(frame.window.grab().save(
                QDir::temp().filePath(QStringLiteral("blog_post_rich_%1.png").arg(size.width()))));
        }
    }
};

// Real widgets are shown here, which takes a full application object and not just the core one.
QTEST_MAIN(TestBlogPostScreen)
#include "tst_blog_post_screen.moc"
