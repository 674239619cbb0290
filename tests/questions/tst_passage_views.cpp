// Reading passages in every view that shows one, as paragraphs: however many
// paragraphs and characters a stored passage holds, the views build a bounded
// number of text views holding a bounded number of characters.
#include "practice/question_card.h"
#include "questions/question_bank_detail.h"
#include "questions/question_bank_state.h"
#include "questions/question_text.h"
#include "results/answer_card.h"

#include <QtTest>

#include <memory>

using namespace tavimo;
using namespace tavimo::questions;

namespace {

// The data table runs the same four instructions through each value, so a new view needs a value
// here, a branch in passageTexts and a row in the view list.
enum class PassageView { QuestionScreen, BankFullView, AnswerReview };

db::Row rowWith(const QString &instruction)
{
    // Columns and values pair up by position, nine of each, so a column added here needs its value
    // at the same place in the list below.
    const QStringList columns = {u"id"_qs,       u"instruction"_qs, u"question_text"_qs, u"option_a"_qs,
                                 u"option_b"_qs, u"option_c"_qs,    u"option_d"_qs,      u"correct_option"_qs,
                                 u"is_correct"_qs};
    return db::Row(std::make_shared<QStringList>(columns),
                   {7, instruction, u"Which word fits?"_qs, u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"A"_qs, 1});
}

// The text views of the passage, once the view has been built in `window`.
QList<QuestionText *> passageTexts(PassageView view, const QString &instruction, QWidget &window)
{
    // Each branch gives its widgets to the window, which deletes them when the test function ends.
    // Nothing is shown, so the count covers what the view builds on construction.
    switch (view) {
    case PassageView::QuestionScreen: {
        practice::QuestionViewInput input;
        input.question = rowWith(instruction);
        input.subjectCount = 1;
        auto *shown = new practice::QuestionView(input, {}, &window);
        return shown->findChild<QWidget *>(u"passageBlock"_qs)->findChildren<QuestionText *>();
    }
    case PassageView::BankFullView: {
        QuestionBankRow row;
        row.id = 7;
        row.instruction = instruction;
        row.question_text = u"Which word fits?"_qs;
        auto *state = new QuestionBankScreenState(&window);
        auto *dialog = new QuestionBankDetailDialog(*state, row, true, &window);
        return dialog->findChild<QWidget *>(u"passageBox"_qs)->findChildren<QuestionText *>();
    }
    case PassageView::AnswerReview: {
        // The card is built without a parent, so it is handed to the window afterwards and is
        // deleted with it.
        QWidget *card = results::buildAnswerCard(rowWith(instruction), 1, {});
        card->setParent(&window);
        return card->findChildren<QuestionText *>(u"passagePart"_qs);
    }
    }
    return {};
}

} // namespace

class TstPassageViews : public QObject {
    Q_OBJECT
private slots:
    void passagesBuildABoundedNumberOfTexts_data()
    {
        QTest::addColumn<PassageView>("view");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<bool>("cut");

        const QString ordinary = u"<p>Read the passage carefully.</p>\n\n<p>The rains came early.</p>\n\n<p>Then the river rose.</p>"_qs;
        // These paragraphs are short enough that the limit on paragraphs is reached before the
        // limit on characters.
        const QString manyParagraphs = u"Read the passage.\n\n"_qs + u"Short line.\n\n"_qs.repeated(100'000);
        // Here the characters run out first: 8 for "Passage:" and 20 × 999 = 19,980 make 19,988.
        // The expected 22 texts rest on that sum and must be worked out again if kMaxShownLength
        // changes.
        const QString longParagraphs = u"Passage:\n\n"_qs + (QString(999, u'w') + u"\n\n"_qs).repeated(200);
        // With a single paragraph there is nothing to drop, so the limit has to cut inside the
        // text.
        const QString oneHugeParagraph = u"Passage "_qs + QString(1'000'000, u'w');
        const QList<std::pair<const char *, PassageView>> views = {
            {"question screen", PassageView::QuestionScreen},
            {"bank full view", PassageView::BankFullView},
            {"answer review", PassageView::AnswerReview},
        };
        for (const auto &[name, view] : views) {
            QTest::addRow("%s: three paragraphs", name) << view << ordinary << 3 << false;
            QTest::addRow("%s: 100,000 paragraphs", name) << view << manyParagraphs << kMaxShownParagraphs << true;
            // "Passage:" and 20 paragraphs of 999 leave 12 characters for the 22nd.
            QTest::addRow("%s: 200 paragraphs of 999 characters", name) << view << longParagraphs << 22 << true;
            QTest::addRow("%s: one paragraph of a million characters", name) << view << oneHugeParagraph << 1 << true;
        }
    }

    void passagesBuildABoundedNumberOfTexts()
    {
        QFETCH(PassageView, view);
        QFETCH(QString, instruction);
        QFETCH(int, paragraphs);
        QFETCH(bool, cut);

        QWidget window;
        window.resize(1200, 800);
        const QList<QuestionText *> texts = passageTexts(view, instruction, window);
        // A failed comparison leaves the function, so last() below is reached only with the
        // expected count, which is at least one in every row.
        QCOMPARE(texts.size(), paragraphs);
        qsizetype characters = 0;
        for (const QuestionText *text : texts)
            characters += text->text().size();
        // The one extra character is the ellipsis that marks a cut.
        QVERIFY(characters <= kMaxShownLength + 1);
        // This checks both ways: a cut passage must end in the ellipsis, and the ordinary one must
        // not.
        QCOMPARE(texts.last()->text().endsWith(u"…"), cut);
    }
};

QTEST_MAIN(TstPassageViews)
#include "tst_passage_views.moc"
