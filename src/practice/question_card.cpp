#include "practice/question_card.h"

#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/material_icons.h"
#include "questions/display_labels.h"
#include "questions/question_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavimo::practice {

using questions::QuestionText;
using questions::QuestionTextStyle;
using questions::cleanInstructionHtml;
using questions::isPassageInstruction;
namespace {

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);

QString text(const SessionQuestion &q, const char *key)
{
    return q.value(QString::fromLatin1(key)).toString();
}

std::optional<QString> optionalText(const SessionQuestion &q, const char *key)
{
    const QVariant v = q.value(QString::fromLatin1(key));
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

QFrame *card(const QString &name, const QString &border = QStringLiteral("1px solid #E0E0E0"))
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: %2; border-radius: 12px; }")
                             .arg(name, border));
    return frame;
}

// A rounded chip: a Material icon before its text. The text label carries
// `name`, so that it can be found by what it says.
QFrame *chip(const QString &name, const QString &icon, const QString &label, const QColor &colour)
{
    auto *box = new QFrame;
    box->setObjectName(name + QStringLiteral("Box"));
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }"
                                      "QLabel { color: %4; font-weight: 600; font-size: 12px; background: transparent; }")
                           .arg(box->objectName(),
                                QColor(colour.red(), colour.green(), colour.blue(), 24).name(QColor::HexArgb),
                                QColor(colour.red(), colour.green(), colour.blue(), 90).name(QColor::HexArgb),
                                colour.name()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(ui::materialIconLabel(icon, colour, 14));
    auto *text = new QLabel(label);
    text->setObjectName(name);
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text);
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return box;
}

QuestionTextStyle textStyle(qreal size, const QColor &colour = ui::colors::kGrey900, QFont::Weight weight = QFont::Normal)
{
    QuestionTextStyle s;
    s.fontSize = size;
    s.color = colour;
    s.fontWeight = weight;
    return s;
}

QWidget *imageBox(const QuestionImageState &image)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("questionImageBox"));
    box->setFixedHeight(150);
    box->setStyleSheet(QStringLiteral("QFrame#questionImageBox { background: #FAFAFA; border-radius: 8px; }"));
    auto *layout = new QHBoxLayout(box);
    if (image.kind == QuestionImageState::Placeholder) {
        layout->addWidget(new ui::BusyIndicator(nullptr, 28, 3, ui::colors::kPrimary), 0, Qt::AlignCenter);
        return box;
    }
    // Decoded at 600 × 600 whatever the file's size, then fitted into the box.
    QImageReader reader(image.path);
    reader.setScaledSize(reader.size().scaled(600, 600, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("questionImage"));
    label->setAlignment(Qt::AlignCenter);
    if (picture.isNull())
        label->setText(QStringLiteral("Image failed to load"));
    else
        label->setPixmap(QPixmap::fromImage(picture.scaled(600, 142, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    layout->addWidget(label);
    return box;
}

} // namespace

OptionTile::OptionTile(const QString &letter, const QString &optionText, bool selected, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("optionTile_") + letter);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto *mark = new QRadioButton;
    mark->setChecked(selected);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFocusPolicy(Qt::NoFocus);
    row->addWidget(mark, 0, Qt::AlignTop);
    Q_UNUSED(optionText);
}

void OptionTile::mousePressEvent(QMouseEvent *event)
{
    if (isEnabled() && event->button() == Qt::LeftButton)
        emit pressed();
    QFrame::mousePressEvent(event);
}

QuestionView::QuestionView(const QuestionViewInput &in, QuestionViewActions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("questionView"));
    const SessionQuestion &q = in.question;
    const bool answered = in.answer.has_value();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Question card.
    QString border = QStringLiteral("1px solid #E0E0E0");
    if (in.studyCheck)
        border = QStringLiteral("2px solid ") + (*in.studyCheck ? kGreen : kRed).name();
    auto *questionCard = card(QStringLiteral("questionCard"), border);
    auto *qc = new QVBoxLayout(questionCard);
    qc->setContentsMargins(16, 16, 16, 16);
    qc->setSpacing(12);

    const std::optional<QString> instruction = optionalText(q, "instruction");
    const bool passage = isPassageInstruction(instruction);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(chip(QStringLiteral("numberChip"), QStringLiteral("question_mark"), QStringLiteral("Q%1").arg(in.index + 1),
                          ui::colors::kPurple700));
    if (!q.value(QStringLiteral("exam_year")).isNull())
        chips->addWidget(chip(QStringLiteral("yearChip"), QStringLiteral("calendar_today"),
                              QStringLiteral("Year: ") + q.value(QStringLiteral("exam_year")).toString(),
                              QColor(0xEF, 0x6C, 0x00)));
    if (!answered)
        chips->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("radio_button_unchecked"), QStringLiteral("Pending"),
                              ui::colors::kGrey600));
    else if (!in.studyCheck)
        chips->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("check_circle"), QStringLiteral("Answered"), kGreen));
    else if (*in.studyCheck)
        chips->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("check_circle"), QStringLiteral("Correct"), kGreen));
    else
        chips->addWidget(chip(QStringLiteral("statusChip"), QStringLiteral("cancel"), QStringLiteral("Wrong"), kRed));
    if (passage)
        chips->addWidget(chip(QStringLiteral("passageChip"), QStringLiteral("menu_book"), QStringLiteral("Passage"),
                              QColor(0x15, 0x65, 0xC0)));
    chips->addStretch(1);
    qc->addLayout(chips);

    if (passage) {
        auto *block = new QFrame;
        block->setObjectName(QStringLiteral("passageBlock"));
        block->setStyleSheet(QStringLiteral("QFrame#passageBlock { background: #E3F2FD; border: 1px solid #BBDEFB; "
                                            "border-radius: 8px; }"));
        auto *bc = new QVBoxLayout(block);
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(ui::materialIconLabel(QStringLiteral("menu_book"), QColor(0x0D, 0x47, 0xA1), 18));
        auto *title = new QLabel(QStringLiteral("Comprehension Passage"));
        title->setStyleSheet(QStringLiteral("font-weight: 700; color: #0D47A1;"));
        auto *tag = new QLabel(QStringLiteral("Read"));
        tag->setStyleSheet(QStringLiteral("background: #1565C0; color: white; border-radius: 8px; padding: 1px 8px; "
                                          "font-size: 11px;"));
        titleRow->addWidget(title);
        titleRow->addWidget(tag);
        titleRow->addStretch(1);
        bc->addLayout(titleRow);
        for (const QString &paragraph : cleanInstructionHtml(instruction))
            bc->addWidget(new QuestionText(paragraph, textStyle(15)));
        qc->addWidget(block);
    } else if (instruction && !instruction->isEmpty()) {
        auto *line = new QFrame;
        line->setObjectName(QStringLiteral("instructionLine"));
        line->setStyleSheet(QStringLiteral("QFrame#instructionLine { background: #FFF8E1; border: 1px solid #FFE082; "
                                           "border-radius: 8px; }"));
        auto *lr = new QHBoxLayout(line);
        auto *bulb = ui::materialIconLabel(QStringLiteral("lightbulb"), QColor(0xFF, 0xA0, 0x00), 18);
        lr->addWidget(bulb, 0, Qt::AlignTop);
        lr->addWidget(new QuestionText(*instruction, textStyle(14, QColor(0x5D, 0x40, 0x37))), 1);
        qc->addWidget(line);
    }

    if (in.image.kind != QuestionImageState::Nothing)
        qc->addWidget(imageBox(in.image));

    const std::optional<QString> questionText = optionalText(q, "question_text");
    auto *textView = new QuestionText(questionText.value_or(QStringLiteral("No question text provided")),
                                      textStyle(17, ui::colors::kGrey900, QFont::Medium));
    textView->setObjectName(QStringLiteral("questionText"));
    qc->addWidget(textView);

    if (in.studyMode && answered && in.studyCheck) {
        const bool right = *in.studyCheck;
        const QColor colour = right ? kGreen : kRed;
        auto *feedback = new QFrame;
        feedback->setObjectName(QStringLiteral("studyFeedback"));
        feedback->setStyleSheet(QStringLiteral("QFrame#studyFeedback { background: %1; border: 1px solid %2; "
                                               "border-radius: 8px; }")
                                    .arg(right ? QStringLiteral("#E8F5E9") : QStringLiteral("#FFEBEE"), colour.name()));
        auto *fr = new QHBoxLayout(feedback);
        auto *icon = ui::materialIconLabel(right ? QStringLiteral("check") : QStringLiteral("close"), colour, 22);
        fr->addWidget(icon, 0, Qt::AlignTop);
        auto *fc = new QVBoxLayout;
        auto *verdict = new QLabel(right ? QStringLiteral("Correct!") : QStringLiteral("Incorrect"));
        verdict->setObjectName(QStringLiteral("feedbackVerdict"));
        verdict->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(colour.name()));
        fc->addWidget(verdict);
        const std::optional<QString> correct = optionalText(q, "correct_option");
        if (!right && correct) {
            auto *line = new QuestionText(QStringLiteral("Correct answer: ") + *correct, textStyle(14));
            line->setObjectName(QStringLiteral("feedbackCorrectAnswer"));
            fc->addWidget(line);
        }
        if (const std::optional<QString> explanation = optionalText(q, "explanation")) {
            auto *line = new QuestionText(QStringLiteral("Explanation: ") + *explanation, textStyle(14));
            line->setObjectName(QStringLiteral("feedbackExplanation"));
            fc->addWidget(line);
        }
        fr->addLayout(fc, 1);
        qc->addWidget(feedback);
    }
    column->addWidget(questionCard);

    // Options card.
    auto *optionsCard = card(QStringLiteral("optionsCard"));
    auto *oc = new QVBoxLayout(optionsCard);
    oc->setContentsMargins(16, 16, 16, 16);
    oc->setSpacing(8);
    auto *caption = new QLabel(QStringLiteral("Options:"));
    caption->setStyleSheet(QStringLiteral("font-weight: 700; color: #424242;"));
    oc->addWidget(caption);
    const bool revealed = in.studyMode && answered;
    const QString correctOption = text(q, "correct_option");
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        const QString optionText = q.value(QStringLiteral("option_") + letter.toLower()).toString();
        const bool selected = in.answer == letter;
        const bool correct = !q.value(QStringLiteral("correct_option")).isNull() && correctOption == letter;
        QString look;
        QuestionTextStyle labelStyle = textStyle(15);
        if (revealed && correct) {
            look = QStringLiteral("background: #E8F5E9; border: 2px solid %1;").arg(kGreen.name());
        } else if (revealed && selected) {
            look = QStringLiteral("background: #FFEBEE; border: 2px solid %1;").arg(kRed.name());
        } else if (selected) {
            look = QStringLiteral("background: #F3E5F5; border: 2px solid %1;").arg(ui::colors::kPurple700.name());
            labelStyle = textStyle(15, ui::colors::kPurple900, QFont::Bold);
        } else {
            look = QStringLiteral("background: white; border: 1px solid #E0E0E0;");
        }
        auto *tile = new OptionTile(letter, optionText, selected);
        tile->setProperty("look", look);
        tile->setStyleSheet(QStringLiteral("QFrame#%1 { %2 border-radius: 8px; }").arg(tile->objectName(), look));
        auto *label = new QuestionText(letter + QStringLiteral(". ") + optionText, labelStyle);
        label->setObjectName(QStringLiteral("optionLabel_") + letter);
        static_cast<QHBoxLayout *>(tile->layout())->addWidget(label, 1);
        tile->setEnabled(!revealed);
        connect(tile, &OptionTile::pressed, this, [select = actions.select, letter] { select(letter); });
        oc->addWidget(tile);
    }
    column->addWidget(optionsCard);

    // Navigation card.
    auto *navCard = card(QStringLiteral("navigationCard"));
    auto *nr = new QHBoxLayout(navCard);
    nr->setContentsMargins(16, 10, 16, 10);
    auto *prev = new QPushButton(ui::materialIcon(QStringLiteral("chevron_left"), Qt::white, 18),
                                 QStringLiteral("Prev"));
    prev->setObjectName(QStringLiteral("prevButton"));
    prev->setEnabled(in.index >= 1);
    connect(prev, &QPushButton::clicked, this, [f = actions.previous] { f(); });
    auto *next = new QPushButton(QStringLiteral("Next"));
    next->setIcon(ui::materialIcon(QStringLiteral("chevron_right"), Qt::white, 18));
    next->setLayoutDirection(Qt::RightToLeft);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setEnabled(in.index < in.subjectCount - 1);
    connect(next, &QPushButton::clicked, this, [f = actions.next] { f(); });
    nr->addWidget(prev);
    nr->addStretch(1);
    nr->addWidget(next);
    column->addWidget(navCard);
    column->addStretch(1);
}

} // namespace tavimo::practice
