/*
 * Shows one question in full in a dialog, with a coloured header above a scrolling body. Unlike
 * the card, it marks the right option at once and adds the explanation, whatever the state says
 * about revealed answers. The constructor assembles header and body from the row, while the
 * picture boxes keep using the shared screen state for their lookups. Both close controls and the
 * end of that state lead to reject.
 */
#include "questions/question_bank_detail.h"

#include "questions/display_labels.h"
#include "ui/material_icons.h"
#include "questions/question_bank_card.h"
#include "questions/question_text.h"
#include "ui/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::questions {
namespace {

// Builds the band with title, subtitle and close icon. The dialog is passed separately from the
// parent because the icon's click has to reach its reject.
QWidget *header(const QuestionBankRow &row, QuestionBankDetailDialog *dialog, QWidget *parent)
{
    auto *band = new QFrame(parent);
    band->setObjectName(QStringLiteral("detailHeader"));
    // The upper corners take the dialog card's own radius, so the coloured band follows the
    // panel's rounding and does not stick out at the corners.
    band->setStyleSheet(QStringLiteral("#detailHeader { background: %1; border-top-left-radius: %2px;"
                                       " border-top-right-radius: %2px; }"
                                       "#detailHeader QLabel { color: white; }")
                            .arg(ui::colors::kPrimary.name())
                            .arg(ui::DialogCard::kCornerRadius));
    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(20, 14, 12, 14);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);

    // The category is put in capitals, with "Question" standing in when there is none, and the
    // year is added only if present: "Mock" and 2019 give "MOCK · 2019".
    QString title = row.exam_category.value_or(QStringLiteral("Question")).toUpper();
    if (!row.exam_year.isNull())
        title += QStringLiteral(" · ") + row.exam_year.toString();
    auto *titleLabel = new QLabel(title, band);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setObjectName(QStringLiteral("detailTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    lines->addWidget(titleLabel);

    const QString subtitle =
        row.subject_name.value_or(QString()) + QStringLiteral(" · ") + row.class_level.value_or(QString());
    auto *subtitleLabel = new QLabel(subtitle, band);
    subtitleLabel->setTextFormat(Qt::PlainText);
    subtitleLabel->setObjectName(QStringLiteral("detailSubtitle"));
    subtitleLabel->setStyleSheet(QStringLiteral("font-size: 13px; color: rgba(255, 255, 255, 210);"));
    lines->addWidget(subtitleLabel);
    layout->addLayout(lines, 1);

    auto *close = new QToolButton(band);
    close->setObjectName(QStringLiteral("detailCloseIcon"));
    close->setIcon(ui::materialIcon(QStringLiteral("close"), Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; border-radius: 16px; }"
                                        "QToolButton:hover { background: rgba(255, 255, 255, 40); }"));
    QObject::connect(close, &QToolButton::clicked, dialog, &QuestionBankDetailDialog::reject);
    layout->addWidget(close, 0, Qt::AlignTop);
    return band;
}

// Stacks the question's parts in a scrolling column, leaving out those the row lacks. The content
// gets its whole layout before it is handed to the scroll area, which then owns it.
QWidget *body(QuestionBankScreenState &state, const QuestionBankRow &row, bool passage,
              QuestionBankDetailDialog *dialog, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("detailBody"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("detailContent"));
    // Transparent, so that the panel's rounded corners show at the foot.
    content->setStyleSheet(QStringLiteral("#detailContent { background: transparent; }"));
    scroll->setStyleSheet(QStringLiteral("#detailBody { background: transparent; }"));
    // The viewport is a widget of its own and would paint a background over the panel, even with
    // the scroll area and its content transparent.
    scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    if (BankImageBox *image = buildBankQuestionImage(state, row, content))
        layout->addWidget(image);
    // The flag alone is not enough here: with an empty instruction the box would hold nothing but
    // its caption. cleanInstructionHtml supplies the separate paragraphs.
    if (passage && !row.instruction.value_or(QString()).isEmpty())
        layout->addWidget(bank::passageBox(cleanInstructionHtml(row.instruction), content));

    layout->addWidget(bank::caption(QStringLiteral("QUESTION"), content));
    QuestionTextStyle questionStyle;
    questionStyle.fontSize = 17;
    questionStyle.color = bank::kTextDark;
    questionStyle.fontWeight = QFont::Medium;
    auto *question = new QuestionText(row.question_text, questionStyle, content);
    question->setObjectName(QStringLiteral("detailQuestionText"));
    layout->addWidget(question);

    layout->addSpacing(4);
    layout->addWidget(bank::caption(QStringLiteral("OPTIONS"), content));
    for (BankOptionRow *option : buildBankOptionRows(row, content)) {
        // Set once from the row, without asking revealedAnswerIds, so opening the dialog shows the
        // answer even while the card still hides it, and leaves the card as it was.
        option->setMarked(option->letter() == row.correct_option);
        layout->addWidget(option);
    }

    // Missing and empty explanations are treated alike and leave out the whole section. The
    // explanation's picture is part of it, so it appears only together with a text.
    if (!row.explanation.value_or(QString()).isEmpty()) {
        auto *section = new QWidget(content);
        section->setObjectName(QStringLiteral("explanationSection"));
        auto *sectionLayout = new QVBoxLayout(section);
        sectionLayout->setContentsMargins(0, 4, 0, 0);
        sectionLayout->setSpacing(8);
        sectionLayout->addWidget(bank::caption(QStringLiteral("EXPLANATION"), section));
        auto *box = new QFrame(section);
        box->setObjectName(QStringLiteral("explanationBox"));
        box->setStyleSheet(QStringLiteral("#explanationBox { background: #ECFDF5; border: 1px solid #A7F3D0;"
                                          " border-radius: 8px; }"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(14, 12, 14, 12);
        boxLayout->setSpacing(10);
        QuestionTextStyle explanationStyle;
        explanationStyle.fontSize = 14;
        explanationStyle.color = bank::kTextDark;
        auto *explanation = new QuestionText(*row.explanation, explanationStyle, box);
        explanation->setObjectName(QStringLiteral("explanationText"));
        boxLayout->addWidget(explanation);
        // This box uses the row's explanation key in the shared state, so it shows the spinner
        // until that lookup ends and then updates itself while the dialog is open.
        if (BankImageBox *image = buildBankExplanationImage(state, row, box))
            boxLayout->addWidget(image);
        sectionLayout->addWidget(box);
        layout->addWidget(section);
    }

    layout->addSpacing(8);
    auto *close = new QPushButton(QStringLiteral("Close"), content);
    close->setObjectName(QStringLiteral("detailCloseButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                        " padding: 11px; font-weight: 600; font-size: 14px; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(ui::colors::kPrimary.name(), ui::colors::kPurple700.name()));
    QObject::connect(close, &QPushButton::clicked, dialog, &QuestionBankDetailDialog::reject);
    layout->addWidget(close);
    // Keeps the column at its natural height at the top when the dialog is taller than the
    // content.
    layout->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

} // namespace

// The row is read only during construction, so it need not live as long as the dialog. The state
// is different: the picture boxes keep a reference to it, which is why the dialog is tied to its
// destruction below.
QuestionBankDetailDialog::QuestionBankDetailDialog(QuestionBankScreenState &state, const QuestionBankRow &row,
                                                   bool passage, QWidget *parent)
    : ui::DialogCard(parent)
{
    setObjectName(QStringLiteral("questionBankDetail"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header(row, this, this));
    // The stretch factor gives the body all the height that the header leaves, so the header stays
    // in place while the body scrolls.
    layout->addWidget(body(state, row, passage, this, this), 1);
    // The state belongs to the screen; the dialog closes with it.
    connect(&state, &QObject::destroyed, this, &QuestionBankDetailDialog::reject);
}

// Takes 60 percent of the width and 85 percent of the height, rounded to whole pixels: an area of
// 1000 by 800 gives 600 by 680.
QSize QuestionBankDetailDialog::sizeIn(const QSize &area) const
{
    return {qRound(area.width() * 0.6), qRound(area.height() * 0.85)};
}

void showQuestionBankDetail(QWidget *context, QuestionBankScreenState &state, const QuestionBankRow &row, bool passage)
{
    // The dialog is created without a parent and handed to openDialog together with the widget it
    // was asked for from.
    ui::openDialog(context, new QuestionBankDetailDialog(state, row, passage));
}

} // namespace tavimo::questions
