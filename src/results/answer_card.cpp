/*
 * Builds the widgets of one reviewed question: header, passage, picture, text, options and
 * explanation. buildAnswerCard() assembles them from the answer's row, leaving out parts that have
 * no data. Pictures sit in ReviewImageBox, which is driven from outside: refresh() compares the
 * review's look-up state with what is shown, build() swaps the view, and showDecodedPicture()
 * fills in a local file once the shared picture cache has decoded it. The box keeps its height
 * through these changes, so a card does not jump when a picture arrives.
 */
#include "results/answer_card.h"

#include "questions/display_labels.h"
#include "questions/picture_cache.h"
#include "questions/question_images.h"
#include "questions/question_network_image.h"
#include "questions/question_text.h"
#include "results/results_widgets.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace tavimo::results {

using questions::QuestionText;
using questions::QuestionTextStyle;
using questions::TextOverflow;

namespace {

using ui::colors::kGrey500;
using ui::colors::kInk;

QuestionTextStyle textStyle(qreal size, const QColor &color, QFont::Weight weight = QFont::Normal)
{
    QuestionTextStyle style;
    style.fontSize = size;
    style.color = color;
    style.fontWeight = weight;
    style.overflow = TextOverflow::Ellipsis;
    return style;
}

QLabel *caption(const QString &text, const QColor &color = ui::colors::kGrey600)
{
    return textLabel(text, 11, 700, color);
}

// The style is tied to the object name because QLabel is a QFrame too: a plain QFrame rule would
// also give the labels inside the box this background.
QFrame *box(const QString &name, const QColor &background)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }").arg(name, cssColor(background)));
    return frame;
}

// A null and an empty string both count as missing.
bool present(const QVariant &v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

} // namespace

// Only prepares the keys and the fixed size; nothing is shown until the first refresh(). Question
// and explanation pictures of the same answer get different key prefixes, so their look-ups stay
// apart.
ReviewImageBox::ReviewImageBox(const ReviewAnswer &answer, Kind kind, QWidget *parent) : QWidget(parent)
{
    const bool question = kind == Kind::Question;
    const QVariant value = answer.value(question ? QStringLiteral("question_image") : QStringLiteral("explanation_image"));
    setObjectName(question ? QStringLiteral("questionImageBox") : QStringLiteral("explanationImageBox"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!present(value)) {
        // Hidden explicitly, so showing the card later does not bring the box back. The key stays
        // empty, and that makes refresh() leave the box alone.
        hide();
        return;
    }
    m_key = reviewImageKey(question ? QStringLiteral("q_") : QStringLiteral("e_"), answer);
    m_request = reviewImageRequestValue(value);
    const QVariant subject = answer.value(QStringLiteral("subject_name"));
    m_label = subject.isNull() ? QString() : subject.toString();
    m_iconSize = question ? 40 : 32;
    setFixedHeight(question ? 160 : 120);
    // The cache announces files decoded for other boxes as well, so the path is compared first. A
    // box that shows no local file has an empty path.
    connect(&questions::PictureCache::instance(), &questions::PictureCache::decoded, this, [this](const QString &path) {
        if (path == m_shownPath)
            showDecodedPicture();
    });
}

// Picks the view from the look-up: an existing local file wins, a look-up still open shows the
// spinner, and everything else falls back to the network. That last case covers both a look-up
// that ended without a file and a file that has since disappeared.
void ReviewImageBox::refresh(const ReviewImageState &state)
{
    if (m_key.isEmpty())
        return;
    const std::optional<QString> path = state.localImagePaths.value(m_key);
    Shown next;
    // The file is tested at every redraw: it may have gone since the look-up.
    if (path && QFileInfo::exists(*path))
        next = Shown::LocalFile;
    else if (!path && !state.resolvedImageKeys.contains(m_key))
        next = Shown::Spinner;
    else
        next = Shown::Network;
    // Every resolved look-up of the review refreshes every box: build the
    // box again only when it shows another file or another kind of view.
    const QString shownPath = next == Shown::LocalFile ? *path : QString();
    // The choice above never yields BrokenFile, so a file that failed to decode would look like a
    // change at each refresh, and would be built and decoded again. A different path still gets
    // its chance.
    if (m_shown == Shown::BrokenFile && next == Shown::LocalFile && shownPath == m_shownPath)
        return;
    if (next == m_shown && shownPath == m_shownPath)
        return;
    build(next, shownPath);
}

// Replaces the whole content. The state and path are set first because showDecodedPicture(),
// called at the end, checks them.
void ReviewImageBox::build(Shown next, const QString &path)
{
    m_shown = next;
    m_shownPath = path;
    // Cleared before the old content goes, so it cannot point at a label of the previous view.
    // Only the local file case sets it again.
    m_picture = nullptr;
    // The constructor installed a QVBoxLayout, so the cast holds.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    clearLayout(layout);
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("imageFrame"));
    const bool framed = next != Shown::Spinner;
    frame->setStyleSheet(framed ? QStringLiteral("QFrame#imageFrame { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }")
                                : QStringLiteral("QFrame#imageFrame { background: #EEEEEE; border-radius: 8px; }"));
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(4, 4, 4, 4);
    switch (next) {
    case Shown::Spinner: {
        inner->addWidget(new ui::BusyIndicator(nullptr, 20, 2), 0, Qt::AlignCenter);
        break;
    }
    case Shown::LocalFile: {
        // The framed box stays empty until the file is decoded.
        m_picture = new QLabel;
        m_picture->setObjectName(QStringLiteral("localPicture"));
        m_picture->setAlignment(Qt::AlignCenter);
        inner->addWidget(m_picture);
        break;
    }
    case Shown::BrokenFile:
        inner->addWidget(iconLabel(QStringLiteral("broken_image"), kGrey500, 40), 0, Qt::AlignCenter);
        break;
    case Shown::Network:
        inner->addWidget(new questions::QuestionNetworkImage(m_request, m_label, m_iconSize));
        break;
    case Shown::Nothing:
        break;
    }
    layout->addWidget(frame);
    // The cache may already hold the picture, in which case no later signal need be awaited. If
    // the file turns out to be unreadable this calls build() again with BrokenFile, which does not
    // come back here, so the nesting ends there.
    if (next == Shown::LocalFile)
        showDecodedPicture();
}

// Reached from build() and from the cache's signal. The requested height is 10 less than the box,
// which matches the 4 pixel margins and 1 pixel borders above and below: 150 for a question and
// 110 for an explanation.
void ReviewImageBox::showDecodedPicture()
{
    // The signal can arrive when the box has moved on to another view, where there is no label to
    // fill.
    if (m_shown != Shown::LocalFile || !m_picture)
        return;
    // Decoded on the thread pool, once for every box that shows the file at
    // this size; the box is told when it is ready.
    const std::optional<QImage> picture =
        questions::PictureCache::instance().picture(m_shownPath, questions::kPictureMaxSide, QSize(600, height() - 10));
    // No value means that decoding is still under way, and the signal will call again. A null
    // image, tested next, means that it finished without a usable picture.
    if (!picture)
        return;
    if (picture->isNull())
        build(Shown::BrokenFile, m_shownPath);
    else
        m_picture->setPixmap(QPixmap::fromImage(*picture));
}

// Gives each part of the instruction its own text widget, stacked in one column without margins,
// since the passage box around it already has its own.
QWidget *buildReviewPassage(const ReviewAnswer &answer)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    for (const QString &part : reviewPassageParts(answer.value(QStringLiteral("instruction")))) {
        auto *text = new QuestionText(part, textStyle(14, kInk));
        text->setObjectName(QStringLiteral("passagePart"));
        col->addWidget(text);
    }
    return w;
}

// Answers null for an option without text, and the caller must skip it. With B correct and C
// selected, B is marked right, C wrong, and A and D stay plain; when B itself was selected, only
// the right mark appears.
QWidget *buildReviewOption(const ReviewAnswer &answer, const QString &letter)
{
    // The columns end in a lower-case letter, as in option_a, while the stored answers are
    // compared with the capital as given.
    const QVariant text = answer.value(QStringLiteral("option_") + letter.toLower());
    if (!present(text))
        return nullptr;
    const bool correct = answer.value(QStringLiteral("correct_option")).toString() == letter;
    // Excluding the correct option keeps the two marks from ever meeting on one row.
    const bool wrongPick = !correct && answer.value(QStringLiteral("selected_option")).toString() == letter;
    const QColor color = correct ? reviewColors::kRight : wrongPick ? reviewColors::kWrong : kGrey500;
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("option") + letter);
    row->setProperty("mark", correct ? "correct" : wrongPick ? "wrongPick" : "plain");
    // The first arg() call fills the name and the background together. Each chained call then
    // fills the lowest place left, so the border width must come before the border colour.
    row->setStyleSheet(QStringLiteral("QFrame#option%1 { background: %2; border: %3px solid %4; border-radius: 8px; }")
                           .arg(letter, correct ? cssColor(tint(color, 0.06)) : wrongPick ? cssColor(tint(color, 0.06)) : QStringLiteral("white"))
                           .arg(correct || wrongPick ? 2 : 1)
                           .arg(correct || wrongPick ? cssColor(color) : QStringLiteral("#E0E0E0")));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 8, 12, 8);
    // Aligned to the top so that the letter stays beside the first line when the option wraps.
    h->addWidget(textLabel(letter + QLatin1Char('.'), 14, 700, color), 0, Qt::AlignTop);
    h->addWidget(new QuestionText(text.toString(), textStyle(14, kInk)), 1);
    if (correct)
        h->addWidget(iconLabel(QStringLiteral("check_circle"), reviewColors::kRight, 20));
    else if (wrongPick)
        h->addWidget(iconLabel(QStringLiteral("cancel"), reviewColors::kWrong, 20));
    return row;
}

// Adds the parts from top to bottom in reading order. The image state is used only for the first
// refresh of the picture boxes.
QWidget *buildAnswerCard(const ReviewAnswer &answer, int number, const ReviewImageState &images)
{
    auto *frame = card();
    frame->setProperty("questionNumber", number);
    auto *col = new QVBoxLayout(frame);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *q = textLabel(QLatin1Char('Q') + QString::number(number), 15, 800, ui::colors::kDeepPurple);
    q->setObjectName(QStringLiteral("questionNumber"));
    top->addWidget(q);
    const QVariant year = answer.value(QStringLiteral("exam_year"));
    if (!year.isNull()) {
        auto *yearPill = pill(year.toString(), QColor(0xFFFEF3C7), QColor(0xFFB45309), QStringLiteral("calendar_today"), 11);
        yearPill->setObjectName(QStringLiteral("yearPill"));
        top->addWidget(yearPill);
    }
    auto *category = textLabel(questions::examCategoryLabel(answer.value(QStringLiteral("exam_category")).toString()), 12,
                               500, ui::colors::kGrey600);
    category->setObjectName(QStringLiteral("categoryLabel"));
    // The stretch lets the category take the free width, which pushes the verdict to the right
    // edge.
    top->addWidget(category, 1);
    // Only a stored 1 counts as right; a null, as for a question without a verdict, shows as
    // Incorrect.
    const bool right = answer.value(QStringLiteral("is_correct")).toLongLong() == 1
        && !answer.value(QStringLiteral("is_correct")).isNull();
    const QColor verdictColor = right ? reviewColors::kRight : reviewColors::kWrong;
    top->addWidget(iconLabel(right ? QStringLiteral("check_circle_outline") : QStringLiteral("outlined/cancel"), verdictColor, 18));
    auto *verdict = textLabel(right ? QStringLiteral("Correct") : QStringLiteral("Incorrect"), 13, 700, verdictColor);
    verdict->setObjectName(QStringLiteral("verdict"));
    top->addWidget(verdict);
    col->addLayout(top);

    // Other instructions are not shown on the card.
    if (questions::isPassageInstruction(answer.value(QStringLiteral("instruction")).toString())) {
        auto *passage = box(QStringLiteral("passageBox"), ui::colors::kPurple50);
        auto *p = new QVBoxLayout(passage);
        p->addWidget(caption(QStringLiteral("PASSAGE"), ui::colors::kDeepPurple));
        p->addWidget(buildReviewPassage(answer));
        col->addWidget(passage);
    }
    auto *questionImage = new ReviewImageBox(answer, ReviewImageBox::Kind::Question);
    // Needed right away, since a new box has no content of its own. Without a question picture the
    // box is hidden and this call does nothing.
    questionImage->refresh(images);
    col->addWidget(questionImage);
    // A question whose row was lost keeps its answers' place with neither
    // text nor picture; a question asked by its picture alone has no text.
    const QString questionText = answer.value(QStringLiteral("question_text")).toString();
    // The placeholder needs both to be missing. With a picture alone, the text widget is still
    // added but stays empty.
    const bool nothingToShow = questionText.isEmpty() && !present(answer.value(QStringLiteral("question_image")));
    auto *question = new QuestionText(nothingToShow ? QStringLiteral("No question text") : questionText,
                                      textStyle(15, kInk, QFont::Medium));
    question->setObjectName(QStringLiteral("questionText"));
    col->addWidget(question);
    col->addWidget(caption(QStringLiteral("OPTIONS")));
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        // Options without text leave no gap, so a question with three choices shows three rows.
        if (QWidget *option = buildReviewOption(answer, letter))
            col->addWidget(option);
    }
    const QString explanation = answer.value(QStringLiteral("explanation")).toString();
    const bool hasImage = present(answer.value(QStringLiteral("explanation_image")));
    // Either a text or a picture is enough for the box, and each is added only if present.
    if (!explanation.isEmpty() || hasImage) {
        auto *exp = box(QStringLiteral("explanationBox"), QColor(0xFFECFDF5));
        auto *e = new QVBoxLayout(exp);
        e->addWidget(caption(QStringLiteral("EXPLANATION"), reviewColors::kRight));
        if (!explanation.isEmpty())
            e->addWidget(new QuestionText(explanation, textStyle(14, kInk)));
        if (hasImage) {
            auto *image = new ReviewImageBox(answer, ReviewImageBox::Kind::Explanation);
            // Refreshed here for the same reason as the question's picture, so it starts with the
            // current look-up state.
            image->refresh(images);
            e->addWidget(image);
        }
        col->addWidget(exp);
    }
    return frame;
}

} // namespace tavimo::results
