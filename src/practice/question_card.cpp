/*
 * Builds the widgets for one question from a snapshot of its row, answer, verdict and image: a
 * question card, an options card and a navigation card, stacked in one column. The helpers create
 * the parts without a parent and record their styles in a shared ViewLooks, which the QuestionView
 * constructor applies to the whole view as its last step. Input travels the other way: an
 * OptionTile turns a click or key press into a signal, and the view passes the letter to the
 * caller's callback. Nothing here changes the answer or updates a finished view, so a new state
 * needs a new view.
 */
#include "practice/question_card.h"

#include "ui/keyboard_convention.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/material_icons.h"
#include "questions/display_labels.h"
#include "questions/question_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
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

// A null column comes out as an empty string here; use optionalText where the two must be told
// apart.
QString text(const SessionQuestion &q, const char *key)
{
    return q.value(QString::fromLatin1(key)).toString();
}

// Only null becomes nullopt. An empty string stays a value, which is why the instruction is also
// tested with isEmpty() before it is drawn.
std::optional<QString> optionalText(const SessionQuestion &q, const char *key)
{
    const QVariant v = q.value(QString::fromLatin1(key));
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// The looks of one question view, gathered into one style sheet set on the
// view once it is built: a sheet on each widget would cost a style object and
// a polish of its own, and the view is built again at every click.
class ViewLooks {
public:
    // `widget`, named `name`, takes the style `declarations`.
    void add(QWidget *widget, const QString &name, const QString &declarations)
    {
        // The object name doubles as the style selector, giving rules such as "#optionsCaption {
        // font-weight: 700; color: #424242; }". The rule therefore reaches that widget and not its
        // children, but renaming the widget afterwards would lose its style, and two widgets
        // sharing a name in one view would share both rules.
        widget->setObjectName(name);
        m_sheet += QLatin1Char('#') + name + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
    }
    const QString &sheet() const { return m_sheet; }

private:
    QString m_sheet;
};

// The frame has no parent yet; it gets one when the caller adds it to a layout that is installed
// on a widget.
QFrame *card(ViewLooks &looks, const QString &name, const QString &border = QStringLiteral("1px solid #E0E0E0"))
{
    auto *frame = new QFrame;
    looks.add(frame, name, QStringLiteral("background: white; border: %1; border-radius: 12px;").arg(border));
    return frame;
}

// A rounded chip: a Material icon before its text. The text label carries
// `name`, so that it can be found by what it says.
QFrame *chip(ViewLooks &looks, const QString &name, const QString &icon, const QString &label, const QColor &colour)
{
    // The box and its label need separate names because each has its own rule: "numberChip" is the
    // label and "numberChipBox" the frame around it. The tints reuse the chip colour with alpha 24
    // and 90 out of 255, about 9% and 35%. For kGreen, HexArgb gives #182e7d32 for the background
    // and #5a2e7d32 for the border, alpha first, as Qt style sheets read it.
    auto *box = new QFrame;
    looks.add(box, name + QStringLiteral("Box"),
              QStringLiteral("background: %1; border: 1px solid %2; border-radius: 12px;")
                  .arg(QColor(colour.red(), colour.green(), colour.blue(), 24).name(QColor::HexArgb),
                       QColor(colour.red(), colour.green(), colour.blue(), 90).name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(4);
    row->addWidget(ui::materialIconLabel(icon, colour, 14));
    auto *text = new QLabel(label);
    looks.add(text, name,
              QStringLiteral("color: %1; font-weight: 600; font-size: 12px; background: transparent;").arg(colour.name()));
    // The label may hold a value from the question row; by default QLabel would guess whether such
    // text is markup.
    text->setTextFormat(Qt::PlainText);
    row->addWidget(text);
    // Maximum keeps the chip from growing wider than its content, leaving spare width to the
    // stretch at the end of the row.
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

// Handles a waiting image, a decoded one and a failed one. The caller must leave out
// QuestionImageState::Nothing, since any kind other than Placeholder is treated here as a finished
// load.
QWidget *imageBox(ViewLooks &looks, const QuestionImageState &image)
{
    auto *box = new QFrame;
    looks.add(box, QStringLiteral("questionImageBox"), QStringLiteral("background: #FAFAFA; border-radius: 8px;"));
    // The height is the same for spinner, picture and error text, so the content below does not
    // jump when a view with the picture replaces one with the spinner.
    box->setFixedHeight(150);
    auto *layout = new QHBoxLayout(box);
    if (image.kind == QuestionImageState::Placeholder) {
        layout->addWidget(new ui::BusyIndicator(nullptr, 28, 3, ui::colors::kPrimary), 0, Qt::AlignCenter);
        return box;
    }
    // Already decoded and fitted to the box, off the window's thread.
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("questionImage"));
    label->setAlignment(Qt::AlignCenter);
    // A null picture is how a failed load shows itself at this point.
    if (image.picture.isNull())
        label->setText(QStringLiteral("Image failed to load"));
    else
        label->setPixmap(QPixmap::fromImage(image.picture));
    layout->addWidget(label);
    return box;
}

} // namespace

// Makes the frame and its radio mark only; QuestionView adds the text label to this tile's layout
// afterwards. The object name set here is also the one QuestionView uses for the tile's style
// rule.
OptionTile::OptionTile(const QString &letter, const QString &optionText, bool selected, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("optionTile_") + letter);
    setCursor(Qt::PointingHandCursor);
    // Pressed like a button, so it takes the keyboard and shows the ring.
    setFocusPolicy(Qt::StrongFocus);
    setProperty(ui::KeyboardConvention::kFocusRingProperty, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto *mark = new QRadioButton;
    mark->setChecked(selected);
    // The mark is only a picture of the state. Were it to take the mouse, a click on it would
    // toggle the radio button and never reach the tile's own handler; without NoFocus below, Tab
    // could stop twice on each option.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setFocusPolicy(Qt::NoFocus);
    row->addWidget(mark, 0, Qt::AlignTop);
    Q_UNUSED(optionText);
}

void OptionTile::mousePressEvent(QMouseEvent *event)
{
    // Selection happens on the press, not the release, and for the left button only.
    if (isEnabled() && event->button() == Qt::LeftButton)
        emit pressed();
    QFrame::mousePressEvent(event);
}

void OptionTile::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to the base class so that they can travel on to the parent widgets.
    if (!ui::KeyboardConvention::isPressKey(event)) {
        QFrame::keyPressEvent(event);
        return;
    }
    // A held key repeats, but only its first press selects. The repeats are still consumed,
    // because the base class is not called for them.
    if (isEnabled() && !event->isAutoRepeat())
        emit pressed();
}

// Everything is read from the input during construction; the callbacks are copied into the
// connections, so neither argument has to outlive this call. The callbacks are invoked without a
// check, so select, previous and next must all be set.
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
    // This tests whether a verdict exists, not whether it is good; the value inside then picks
    // green for right or red for wrong. Without a verdict the card keeps the thin grey border.
    if (in.studyCheck)
        border = QStringLiteral("2px solid ") + (*in.studyCheck ? kGreen : kRed).name();
    ViewLooks looks;
    auto *questionCard = card(looks, QStringLiteral("questionCard"), border);
    auto *qc = new QVBoxLayout(questionCard);
    qc->setContentsMargins(16, 16, 16, 16);
    qc->setSpacing(12);

    const std::optional<QString> instruction = optionalText(q, "instruction");
    const bool passage = isPassageInstruction(instruction);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The index counts from 0 and the chip from 1, so index 0 reads "Q1".
    chips->addWidget(chip(looks, QStringLiteral("numberChip"), QStringLiteral("question_mark"), QStringLiteral("Q%1").arg(in.index + 1),
                          ui::colors::kPurple700));
    if (!q.value(QStringLiteral("exam_year")).isNull())
        chips->addWidget(chip(looks, QStringLiteral("yearChip"), QStringLiteral("calendar_today"),
                              QStringLiteral("Year: ") + q.value(QStringLiteral("exam_year")).toString(),
                              QColor(0xEF, 0x6C, 0x00)));
    // Exactly one status chip is added, and a missing answer wins over any verdict. An answer
    // without a verdict reads "Answered"; with one it reads "Correct" or "Wrong". As the branches
    // exclude each other, they can share the name statusChip.
    if (!answered)
        chips->addWidget(chip(looks, QStringLiteral("statusChip"), QStringLiteral("radio_button_unchecked"), QStringLiteral("Pending"),
                              ui::colors::kGrey600));
    else if (!in.studyCheck)
        chips->addWidget(chip(looks, QStringLiteral("statusChip"), QStringLiteral("check_circle"), QStringLiteral("Answered"), kGreen));
    else if (*in.studyCheck)
        chips->addWidget(chip(looks, QStringLiteral("statusChip"), QStringLiteral("check_circle"), QStringLiteral("Correct"), kGreen));
    else
        chips->addWidget(chip(looks, QStringLiteral("statusChip"), QStringLiteral("cancel"), QStringLiteral("Wrong"), kRed));
    if (passage)
        chips->addWidget(chip(looks, QStringLiteral("passageChip"), QStringLiteral("menu_book"), QStringLiteral("Passage"),
                              QColor(0x15, 0x65, 0xC0)));
    chips->addStretch(1);
    qc->addLayout(chips);

    // An instruction is drawn either as a passage block, split into paragraphs, or as one hint
    // line, never both. A null or empty one that is not a passage draws nothing.
    if (passage) {
        auto *block = new QFrame;
        looks.add(block, QStringLiteral("passageBlock"),
                  QStringLiteral("background: #E3F2FD; border: 1px solid #BBDEFB; border-radius: 8px;"));
        auto *bc = new QVBoxLayout(block);
        auto *titleRow = new QHBoxLayout;
        titleRow->addWidget(ui::materialIconLabel(QStringLiteral("menu_book"), QColor(0x0D, 0x47, 0xA1), 18));
        auto *title = new QLabel(QStringLiteral("Comprehension Passage"));
        looks.add(title, QStringLiteral("passageTitle"), QStringLiteral("font-weight: 700; color: #0D47A1;"));
        auto *tag = new QLabel(QStringLiteral("Read"));
        looks.add(tag, QStringLiteral("passageTag"),
                  QStringLiteral("background: #1565C0; color: white; border-radius: 8px; padding: 1px 8px; font-size: 11px;"));
        titleRow->addWidget(title);
        titleRow->addWidget(tag);
        titleRow->addStretch(1);
        bc->addLayout(titleRow);
        for (const QString &paragraph : cleanInstructionHtml(instruction))
            bc->addWidget(new QuestionText(paragraph, textStyle(15)));
        qc->addWidget(block);
    } else if (instruction && !instruction->isEmpty()) {
        auto *line = new QFrame;
        looks.add(line, QStringLiteral("instructionLine"),
                  QStringLiteral("background: #FFF8E1; border: 1px solid #FFE082; border-radius: 8px;"));
        auto *lr = new QHBoxLayout(line);
        auto *bulb = ui::materialIconLabel(QStringLiteral("lightbulb"), QColor(0xFF, 0xA0, 0x00), 18);
        lr->addWidget(bulb, 0, Qt::AlignTop);
        lr->addWidget(new QuestionText(*instruction, textStyle(14, QColor(0x5D, 0x40, 0x37))), 1);
        qc->addWidget(line);
    }

    // Skipping the box entirely avoids an empty gap of 150 pixels in questions without an image.
    if (in.image.kind != QuestionImageState::Nothing)
        qc->addWidget(imageBox(looks, in.image));

    const std::optional<QString> questionText = optionalText(q, "question_text");
    // The fallback text stands in for a null column only; an empty string is shown as it is.
    auto *textView = new QuestionText(questionText.value_or(QStringLiteral("No question text provided")),
                                      textStyle(17, ui::colors::kGrey900, QFont::Medium));
    textView->setObjectName(QStringLiteral("questionText"));
    qc->addWidget(textView);

    // The panel needs a verdict as well as an answer in study mode. The options below need only
    // the last two, so they can be revealed while this panel is absent.
    if (in.studyMode && answered && in.studyCheck) {
        const bool right = *in.studyCheck;
        const QColor colour = right ? kGreen : kRed;
        auto *feedback = new QFrame;
        looks.add(feedback, QStringLiteral("studyFeedback"),
                  QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px;")
                      .arg(right ? QStringLiteral("#E8F5E9") : QStringLiteral("#FFEBEE"), colour.name()));
        auto *fr = new QHBoxLayout(feedback);
        auto *icon = ui::materialIconLabel(right ? QStringLiteral("check") : QStringLiteral("close"), colour, 22);
        fr->addWidget(icon, 0, Qt::AlignTop);
        auto *fc = new QVBoxLayout;
        auto *verdict = new QLabel(right ? QStringLiteral("Correct!") : QStringLiteral("Incorrect"));
        looks.add(verdict, QStringLiteral("feedbackVerdict"),
                  QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(colour.name()));
        fc->addWidget(verdict);
        const std::optional<QString> correct = optionalText(q, "correct_option");
        // The correct letter is spelled out only after a wrong answer, and only if the row has
        // one. The explanation that follows does not depend on the verdict.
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
    auto *optionsCard = card(looks, QStringLiteral("optionsCard"));
    auto *oc = new QVBoxLayout(optionsCard);
    oc->setContentsMargins(16, 16, 16, 16);
    oc->setSpacing(8);
    auto *caption = new QLabel(QStringLiteral("Options:"));
    looks.add(caption, QStringLiteral("optionsCaption"), QStringLiteral("font-weight: 700; color: #424242;"));
    oc->addWidget(caption);
    // Once true, the tiles show the solution and stop accepting input; outside study mode it stays
    // false, so an exam gives no hint of the correct option.
    const bool revealed = in.studyMode && answered;
    const QString correctOption = text(q, "correct_option");
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        // The letter is lowered to form the column name: "B" reads option_b.
        const QString optionText = q.value(QStringLiteral("option_") + letter.toLower()).toString();
        // An unset answer equals no letter, so no tile is selected before the first choice.
        const bool selected = in.answer == letter;
        // The comparison is exact, including case. The null check keeps a question without a
        // stored solution from marking any tile as correct.
        const bool correct = !q.value(QStringLiteral("correct_option")).isNull() && correctOption == letter;
        QString look;
        QuestionTextStyle labelStyle = textStyle(15);
        // The order of the branches matters. If C is correct and B was chosen, a revealed view
        // paints C green, B red, and A and D white. If C was chosen, it matches both revealed
        // branches, and testing correct first makes it green. Before the reveal only the chosen
        // tile stands out, in purple with bold text.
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
        // The tile has no style sheet of its own, so this property keeps its declarations readable
        // on the widget itself.
        tile->setProperty("look", look);
        looks.add(tile, tile->objectName(), look + QStringLiteral(" border-radius: 8px;"));
        auto *label = new QuestionText(letter + QStringLiteral(". ") + optionText, labelStyle);
        label->setObjectName(QStringLiteral("optionLabel_") + letter);
        // The cast relies on the OptionTile constructor installing a QHBoxLayout; change the
        // layout type there and this line must change too. The label takes all width left beside
        // the radio mark.
        static_cast<QHBoxLayout *>(tile->layout())->addWidget(label, 1);
        // A disabled tile gets no mouse or keyboard input, which fixes the answer once the
        // solution is visible.
        tile->setEnabled(!revealed);
        // The letter and callback are captured by value because the loop variable is gone by the
        // time a tile is pressed. Passing the view as context ends the connection when the view is
        // destroyed.
        connect(tile, &OptionTile::pressed, this, [select = actions.select, letter] { select(letter); });
        oc->addWidget(tile);
    }
    column->addWidget(optionsCard);

    // Navigation card.
    auto *navCard = card(looks, QStringLiteral("navigationCard"));
    auto *nr = new QHBoxLayout(navCard);
    nr->setContentsMargins(16, 10, 16, 10);
    auto *prev = new QPushButton(ui::materialIcon(QStringLiteral("arrow_back"), Qt::white, 18),
                                 QStringLiteral("Prev"));
    prev->setObjectName(QStringLiteral("prevButton"));
    // With 5 questions in the subject, index 0 disables Prev and index 4 disables Next; a single
    // question disables both.
    prev->setEnabled(in.index >= 1);
    connect(prev, &QPushButton::clicked, this, [f = actions.previous] { f(); });
    auto *next = new QPushButton(QStringLiteral("Next"));
    next->setIcon(ui::materialIcon(QStringLiteral("arrow_forward"), Qt::white, 18));
    // Reversing the direction puts the arrow after the word, so it points away from the text.
    next->setLayoutDirection(Qt::RightToLeft);
    next->setObjectName(QStringLiteral("nextButton"));
    next->setEnabled(in.index < in.subjectCount - 1);
    connect(next, &QPushButton::clicked, this, [f = actions.next] { f(); });
    nr->addWidget(prev);
    nr->addStretch(1);
    nr->addWidget(next);
    column->addWidget(navCard);
    // Takes up the spare height, so the three cards stay together at the top instead of being
    // stretched.
    column->addStretch(1);
    // This must come after the last looks.add(): the sheet is passed as a finished string, and
    // rules added later would not reach the view.
    setStyleSheet(looks.sheet());
}

} // namespace tavimo::practice
