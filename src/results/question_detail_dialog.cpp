/*
 * Builds a dialog that shows one answered question, in three stacked parts: a coloured verdict
 * header, a scrolling body and a footer with a close button. The constructor creates all the
 * widgets from the answer row and the verdict passed in, and keeps pointers to the three parts.
 * sizeIn later measures those parts to fit the dialog into a given area, so it relies on the
 * constructor having set them. Both close buttons end in reject().
 */
#include "results/question_detail_dialog.h"

#include "questions/display_labels.h"
#include "questions/question_text.h"
#include "results/results_widgets.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/flow_layout.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavimo::results {

namespace {
using ui::colors::kInk;
const QColor kGreen{0xFF43A047};  // green 600
const QColor kRed{0xFFE53935};    // red 600
using ui::colors::kGrey500;

// The shared text style for question, options and explanation, so that they differ just in colour
// and weight. The caller has to place the returned widget in a layout, which gives it a parent.
questions::QuestionText *questionText(const QString &text, const QColor &color, QFont::Weight weight = QFont::Normal)
{
    questions::QuestionTextStyle style;
    style.fontSize = 14;
    style.color = color;
    style.fontWeight = weight;
    style.overflow = questions::TextOverflow::Ellipsis;
    return new questions::QuestionText(text, style);
}

// Null and the empty string both count as missing, so an optional part of the dialog is left out
// in either case.
bool hasText(const QVariant &v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

// Builds one option line. The letter must be upper case and is compared exactly with both options,
// so a lower-case "b" would mark no row. With B correct, C selected and isCorrect false, B turns
// green with "Correct", C turns red with "Your Answer", and A and D stay plain. When isCorrect is
// true no row turns red, and the picked row gets no "Your Answer" mark.
QWidget *optionRow(const HistoryAnswer &answer, const QString &letter, bool isCorrect, const QString &correctOption,
                   const QString &selectedOption)
{
    // The row's columns are named in lower case, so letter A reads option_a.
    const QVariant value = answer.value(QStringLiteral("option_") + letter.toLower());
    const bool correct = letter == correctOption;
    const bool picked = letter == selectedOption;
    const bool wrongPick = picked && !isCorrect;
    // Correct is tested first, so the right option is green whatever the learner picked.
    const QColor color = correct ? kGreen : wrongPick ? kRed : kGrey500;
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("detailOption") + letter);
    row->setProperty("look", correct ? "correct" : wrongPick ? "wrongPick" : "plain");
    // The letter goes into the selector as well as the object name, and the two must match or the
    // row loses its style. The first arg() call fills %1 and %2 together, then the next ones fill
    // the border width and its colour: 2 pixels for a marked row, 1 for a plain one.
    row->setStyleSheet(QStringLiteral("QFrame#detailOption%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
                           .arg(letter, correct || wrongPick ? cssColor(tint(color, 0.08)) : QStringLiteral("white"))
                           .arg(correct || wrongPick ? 2 : 1)
                           .arg(correct || wrongPick ? color.name() : QStringLiteral("#E0E0E0")));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    auto *badge = new QLabel;
    badge->setFixedSize(28, 28);
    badge->setAlignment(Qt::AlignCenter);
    if (correct || wrongPick) {
        badge->setPixmap(ui::materialPixmap(QStringLiteral("check"), Qt::white, 16, 2.0));
        // A radius of 14 is half of the fixed 28 pixel side, which makes the badge a circle;
        // change the two together.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(color.name()));
    } else {
        badge->setText(letter);
        badge->setStyleSheet(QStringLiteral("border: 2px solid %1; border-radius: 14px; color: %1; font-weight: 700;").arg(kGrey500.name()));
    }
    h->addWidget(badge, 0, Qt::AlignTop);
    // An option that is null still gets its row, with the letter and an empty text, so the four
    // letters keep their places.
    h->addWidget(questionText(value.isNull() ? QString() : value.toString(), correct || wrongPick ? color : kInk,
                              correct || wrongPick ? QFont::Bold : QFont::Normal),
                 1);
    if (correct) {
        auto *mark = pill(QStringLiteral("Correct"), kGreen, Qt::white, {}, 10);
        mark->setObjectName(QStringLiteral("markCorrect"));
        h->addWidget(mark, 0, Qt::AlignTop);
    }
    if (wrongPick) {
        auto *mark = pill(QStringLiteral("Your Answer"), kRed, Qt::white, {}, 10);
        mark->setObjectName(QStringLiteral("markYourAnswer"));
        h->addWidget(mark, 0, Qt::AlignTop);
    }
    return row;
}
} // namespace

QuestionDetailDialog::QuestionDetailDialog(const HistoryAnswer &answer, int index, const QString &subjectName,
                                           bool isCorrect, const QString &correctOption, const QString &selectedOption,
                                           QWidget *parent)
    : ui::DialogCard(parent)
{
    setObjectName(QStringLiteral("questionDetailDialog"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The verdict picks a lighter and a darker shade of the same hue, which the header's gradient
    // runs between from the top left to the bottom right corner.
    const QColor light = isCorrect ? QColor(0xFF66BB6A) : QColor(0xFFEF5350); // shade 400
    const QColor dark = isCorrect ? kGreen : kRed;
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setProperty("verdictColor", dark);
    // The last arg() fills both places of %3, so the two upper corners follow the radius of the
    // dialog card; the lower ones stay square against the body.
    header->setStyleSheet(QStringLiteral("QFrame#detailHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                         "stop:0 %1, stop:1 %2); border-top-left-radius: %3px; "
                                         "border-top-right-radius: %3px; }")
                              .arg(light.name(), dark.name())
                              .arg(ui::DialogCard::kCornerRadius));
    auto *hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 14, 8, 14);
    auto *badge = new QLabel;
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ui::materialPixmap(isCorrect ? QStringLiteral("check") : QStringLiteral("close"), Qt::white, 26, 2.0));
    badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.25); border-radius: 20px;"));
    hr->addWidget(badge);
    auto *titles = new QVBoxLayout;
    // The index counts from 0 and the title from 1, so index 0 reads "Question 1". The subject
    // here is the caller's text, while the subject tag below comes from the answer row.
    auto *title = textLabel(subjectName + QStringLiteral(" - Question ") + QString::number(index + 1), 17, 700, Qt::white);
    title->setObjectName(QStringLiteral("detailTitle"));
    titles->addWidget(title);
    auto *verdict = textLabel(isCorrect ? QStringLiteral("Correct Answer") : QStringLiteral("Incorrect Answer"), 13, 500,
                              tint(Qt::white, 0.9));
    verdict->setObjectName(QStringLiteral("detailVerdict"));
    titles->addWidget(verdict);
    hr->addLayout(titles, 1);
    auto *close = iconButton(QStringLiteral("close"), Qt::white, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("detailCloseIcon"));
    QObject::connect(close, &QToolButton::clicked, this, &QuestionDetailDialog::reject);
    hr->addWidget(close, 0, Qt::AlignTop);
    col->addWidget(header);

    auto *scroll = new QScrollArea;
    // Makes the body follow the width of the scroll area. Without it the body would keep its own
    // size and its texts would not adapt to the dialog's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("detailBody"));
    body->setStyleSheet(QStringLiteral("QWidget#detailBody { background: white; }"));
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(16, 16, 16, 16);
    b->setSpacing(12);

    auto *tagsRow = new QWidget;
    auto *tags = new ui::FlowLayout(6, 6, tagsRow);
    tags->setContentsMargins(0, 0, 0, 0);
    // Makes one tag in a single colour: full strength for text and icon, a light tint of it behind
    // them. The name must be Latin-1, as it becomes the object name.
    const auto addTag = [&](const char *name, const QString &icon, const QString &text, const QColor &color) {
        auto *tag = pill(text, tint(color, 0.1), color, icon, 11);
        tag->setObjectName(QString::fromLatin1(name));
        tags->addWidget(tag);
    };
    // Subject and year are left out just when null, while class level and category must also be
    // non-empty.
    const QVariant subject = answer.value(QStringLiteral("subject_name"));
    if (!subject.isNull())
        addTag("tagSubject", QStringLiteral("book"), subject.toString(), ui::colors::kDeepPurple);
    if (hasText(answer.value(QStringLiteral("class_level"))))
        addTag("tagClassLevel", QStringLiteral("school"),
               questions::classLevelLabel(answer.value(QStringLiteral("class_level")).toString()), ui::colors::kTeal);
    if (hasText(answer.value(QStringLiteral("exam_category"))))
        addTag("tagCategory", QStringLiteral("category"),
               questions::examCategoryLabel(answer.value(QStringLiteral("exam_category")).toString()), ui::colors::kOrange);
    const QVariant year = answer.value(QStringLiteral("exam_year"));
    if (!year.isNull())
        addTag("tagYear", QStringLiteral("event"), year.toString(), QColor(180, 83, 9));
    b->addWidget(tagsRow);

    auto *questionBox = new QFrame;
    questionBox->setObjectName(QStringLiteral("detailQuestion"));
    questionBox->setStyleSheet(QStringLiteral("QFrame#detailQuestion { background: #F5F3FA; border-radius: 10px; }"));
    auto *q = new QVBoxLayout(questionBox);
    auto *qh = new QHBoxLayout;
    qh->addWidget(iconLabel(QStringLiteral("help_outline"), ui::colors::kDeepPurple, 18));
    qh->addWidget(textLabel(QStringLiteral("Question:"), 14, 700, kInk), 1);
    q->addLayout(qh);
    // A null value turns into an empty string, so the fallback text covers both null and empty.
    const QVariant text = answer.value(QStringLiteral("question_text"));
    // A question whose row was lost keeps its answers' place with an empty text.
    auto *questionView = questionText(text.toString().isEmpty() ? QStringLiteral("No question text") : text.toString(), kInk);
    questionView->setObjectName(QStringLiteral("detailQuestionText"));
    q->addWidget(questionView);
    b->addWidget(questionBox);

    b->addWidget(textLabel(QStringLiteral("Options:"), 14, 700, kInk));
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
        b->addWidget(optionRow(answer, letter, isCorrect, correctOption, selectedOption));

    const QVariant explanation = answer.value(QStringLiteral("explanation"));
    if (hasText(explanation)) {
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("detailExplanation"));
        box->setStyleSheet(QStringLiteral("QFrame#detailExplanation { background: #FFF8E1; border-radius: 10px; }"));
        auto *e = new QVBoxLayout(box);
        auto *eh = new QHBoxLayout;
        eh->addWidget(iconLabel(QStringLiteral("outlined/lightbulb"), QColor(0xFFF59E0B), 18));
        eh->addWidget(textLabel(QStringLiteral("Explanation"), 14, 700, kInk), 1);
        e->addLayout(eh);
        e->addWidget(questionText(explanation.toString(), kInk));
        b->addWidget(box);
    }
    // Takes up the spare height when the content is shorter than the view, so the boxes stay
    // together at the top.
    b->addStretch();
    scroll->setWidget(body);
    // The stretch gives the scroll area all the height that header and footer don't need, so those
    // two stay in view while the question scrolls.
    col->addWidget(scroll, 1);

    auto *footer = new QWidget;
    auto *f = new QHBoxLayout(footer);
    f->setContentsMargins(16, 8, 16, 16);
    auto *closeButton = new QPushButton(ui::materialIcon(QStringLiteral("close"), ui::colors::kDeepPurple, 18), QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("detailCloseButton"));
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #673AB7; border: 1px solid #673AB7; "
                                              "border-radius: 8px; padding: 10px; }"));
    QObject::connect(closeButton, &QPushButton::clicked, this, &QuestionDetailDialog::reject);
    f->addWidget(closeButton);
    col->addWidget(footer);
    // These pointers own nothing: header and footer belong to the dialog through its layout.
    // m_body is the layout of the body rather than the widget, because sizeIn asks it for a height
    // at a given width.
    m_header = header;
    m_body = b;
    m_footer = footer;
}

// Wrapped text grows taller as it gets narrower, so the width is settled first and the height is
// then worked out for it. An area of 500 by 700 gives a width of 450 and at most 560 in height; at
// 1000 wide the limit of 600 applies.
QSize QuestionDetailDialog::sizeIn(const QSize &area) const
{
    const int width = std::min(area.width() * 9 / 10, 600);
    // Brings pending layout changes up to date before the heights are read.
    m_body->activate();
    const int bodyHeight = m_body->hasHeightForWidth() ? m_body->totalHeightForWidth(width)
                                                      : m_body->totalSizeHint().height();
    const int wanted = m_header->sizeHint().height() + bodyHeight + m_footer->sizeHint().height() + 4;
    // When the content wants more than the limit, the scroll area takes the loss and the rest is
    // reached by scrolling.
    return {width, std::min(wanted, area.height() * 8 / 10)};
}

// The dialog keeps none of these arguments as members. It is created without a parent and handed
// to openDialog together with the widget it is for.
void showQuestionDetailDialog(QWidget *parent, const HistoryAnswer &answer, int index, const QString &subjectName,
                              bool isCorrect, const QString &correctOption, const QString &selectedOption)
{
    ui::openDialog(parent, new QuestionDetailDialog(answer, index, subjectName, isCorrect, correctOption, selectedOption));
}

} // namespace tavimo::results
