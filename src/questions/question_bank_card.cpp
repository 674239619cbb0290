/*
 * Builds a question bank result as a card of fixed height and looks up the local copies of its
 * pictures. Which answers are revealed and where pictures lie is held in the shared
 * QuestionBankScreenState, whose signals make cards and picture boxes refresh.
 * loadQuestionBankImages stores its findings under keys made from the row id, and the BankImageBox
 * with the same key then moves from its spinner to the file or the network copy. Cards and boxes
 * hold the state by reference, so it has to outlive their use of it. The detail dialog reuses the
 * picture boxes, option rows and passage box.
 */
#include "questions/question_bank_card.h"

#include "questions/display_labels.h"
#include "ui/material_icons.h"
#include "ui/plain_text.h"
#include "questions/question_bank_detail.h"
#include "questions/question_images.h"
#include "questions/question_network_image.h"
#include "questions/question_text.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tavimo::questions {

namespace bank {

// The comparison ignores case, so "Hard" and "HARD" are both red. Every value other than hard and
// medium, an empty one included, comes out green.
QColor difficultyColor(const QString &difficulty)
{
    const QString value = difficulty.toLower();
    if (value == QLatin1String("hard"))
        return kRed;
    if (value == QLatin1String("medium"))
        return kAmber;
    return kGreen;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;")
                             .arg(kTextGrey.name()));
    return label;
}

QFrame *passageBox(const QStringList &paragraphs, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("passageBox"));
    box->setStyleSheet(QStringLiteral("#passageBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
                           .arg(ui::colors::kPurple50.name(), ui::colors::kPurple100.name()));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(8);
    layout->addWidget(caption(QStringLiteral("PASSAGE"), box));
    // Each paragraph gets its own text widget, so the layout's spacing separates them; an empty
    // list leaves a box with only the caption.
    for (const QString &paragraph : paragraphs) {
        QuestionTextStyle style;
        style.fontSize = 14;
        style.color = kTextDark;
        auto *text = new QuestionText(paragraph, style, box);
        text->setObjectName(QStringLiteral("passageText"));
        layout->addWidget(text);
    }
    return box;
}

} // namespace bank

namespace {

constexpr int kQuestionImageHeight = 160;
constexpr int kExplanationImageHeight = 120;

// A label of at most two lines that ends the second in "…"; it asks for one
// line as wide as its text and takes a second only when its width runs out.
class ElidedLabel : public QLabel {
public:
    // m_full keeps the whole text, because text() holds the shortened form once a resize has cut
    // it. The tooltip is made from the whole text too, so a cut name can still be read.
    ElidedLabel(QString text, int maxWidth, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        setTextFormat(Qt::PlainText);
        setToolTip(ui::plainToolTip(m_full));
        setMaximumWidth(maxWidth);
        setText(m_full);
    }

    // Measured from m_full and not from the text on show, or a label once shortened would ask for
    // less room and never grow back. With a maximum of 180, a text 150 wide asks for 152 by one
    // line, and one 300 wide asks for 180 by two lines.
    QSize sizeHint() const override
    {
        const int full = fontMetrics().horizontalAdvance(m_full) + 2;
        const int lines = full > maximumWidth() ? 2 : 1;
        return {qMin(full, maximumWidth()), fontMetrics().lineSpacing() * lines};
    }
    // The width may shrink to 48 pixels so that a narrow card can squeeze the label instead of
    // being forced wider; the height stays that of the hint.
    QSize minimumSizeHint() const override { return {qMin(sizeHint().width(), 48), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The text is set again only when it differs, since setting a label's text can ask for a
        // new layout pass and so for another resize.
        QLabel::resizeEvent(event);
        const QString shown = elided(width());
        if (shown != text())
            setText(shown);
    }

private:
    QString elided(int width) const
    {
        // A text that fits on one line is returned whole, as it is for a label that has no width
        // yet.
        if (width <= 0 || fontMetrics().horizontalAdvance(m_full) <= width)
            return m_full;
        // The text layout finds where the first line breaks at the given width. What follows the
        // break becomes the second line, and elidedText adds the "…" only if that rest is itself
        // too wide.
        QTextLayout layout(m_full, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width);
        layout.endLayout();
        const QString top = m_full.left(first.textLength()).trimmed();
        const QString rest = m_full.mid(first.textLength());
        return top + QLatin1Char('\n') + fontMetrics().elidedText(rest, Qt::ElideRight, width);
    }

    QString m_full;
};

QLabel *iconLabel(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is made for the parent's pixel ratio so that the icon stays sharp on scaled
    // displays; without a parent the ratio is taken as 1.
    label->setPixmap(ui::materialPixmap(name, colour, size, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

QWidget *yearPill(const QString &year, QWidget *parent)
{
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("yearPill"));
    pill->setStyleSheet(QStringLiteral("#yearPill { background: #FEF3C7; border-radius: 9px; }"
                                       "#yearPill QLabel { color: %1; font-size: 11px; font-weight: 700; }")
                            .arg(bank::kAmber.name()));
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(7, 2, 8, 2);
    layout->setSpacing(4);
    layout->addWidget(iconLabel(QStringLiteral("calendar_today"), bank::kAmber, 12, pill));
    auto *text = new QLabel(year, pill);
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("yearPillText"));
    layout->addWidget(text);
    return pill;
}

// Lays out category, divider, class level and year from the left, with the subject pushed to the
// right edge by the stretch. Missing values leave out their widget, except the category, which
// falls back to "General".
QWidget *contextLine(const QuestionBankRow &row, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("contextLine"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *category = new QLabel(row.exam_category.value_or(QStringLiteral("General")).toUpper(), line);
    category->setTextFormat(Qt::PlainText);
    category->setObjectName(QStringLiteral("contextCategory"));
    category->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(ui::colors::kPrimary.name()));
    layout->addWidget(category);

    auto *divider = new QFrame(line);
    divider->setFixedSize(1, 14);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(bank::kBorderGrey.name()));
    layout->addWidget(divider);

    if (row.class_level) {
        auto *level = new QLabel(row.class_level->toUpper(), line);
        level->setTextFormat(Qt::PlainText);
        level->setObjectName(QStringLiteral("contextClassLevel"));
        level->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(bank::kTextGrey.name()));
        layout->addWidget(level);
    }
    if (!row.exam_year.isNull())
        layout->addWidget(yearPill(row.exam_year.toString(), line));
    layout->addStretch(1);
    if (row.subject_name) {
        auto *subject = new ElidedLabel(*row.subject_name, 180, line);
        subject->setObjectName(QStringLiteral("contextSubject"));
        subject->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        subject->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(bank::kTextDark.name()));
        layout->addWidget(subject);
    }
    return line;
}

QLabel *difficultyLabel(const QString &difficulty, QWidget *parent)
{
    auto *label = new QLabel(difficulty.toUpper(), parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("difficulty"));
    const QColor colour = bank::difficultyColor(difficulty);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    label->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2, %3, %4, 30); border-radius: 8px;"
                                        "padding: 2px 8px; font-size: 10px; font-weight: 700;")
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    // The Maximum policy makes the size hint the upper limit, so the pill stays as wide as its
    // text and does not fill the row.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

} // namespace

// --- Picture boxes ----------------------------------------------------------

BankImageBox::BankImageBox(QuestionBankScreenState &state, QString key, QString value, QString label, int height,
                           int iconSize, QWidget *parent)
    : QFrame(parent), m_state(state), m_key(std::move(key)), m_value(imageRequestValue(value)),
      m_label(std::move(label)), m_iconSize(iconSize)
{
    // The name depends on the key's prefix and has to be set before the first refresh, which
    // builds a style sheet that selects the box by this name.
    setObjectName(m_key.startsWith(QLatin1String("q_")) ? QStringLiteral("questionImageBox")
                                                         : QStringLiteral("explanationImageBox"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // One signal serves all pictures, so each box looks up its own key again whenever it comes.
    // The refresh that follows picks up a lookup that ended before this box was built.
    connect(&m_state, &QuestionBankScreenState::imagesChanged, this, &BankImageBox::refresh);
    refresh();
}

void BankImageBox::showEvent(QShowEvent *event)
{
    // The file may have come or gone since the box was last drawn.
    refresh();
    QFrame::showEvent(event);
}

// Chooses what to show from the state and the disk. A stored path whose file exists gives the
// local file, or the broken mark once decoding has yielded no image. No path and an unresolved key
// means the lookup is still running. Everything else goes to the network: a lookup that ended
// without a path, and a stored path whose file has gone.
void BankImageBox::refresh()
{
    const auto found = m_state.localImagePaths.constFind(m_key);
    const bool hasPath = found != m_state.localImagePaths.cend() && found->has_value();
    Shown next;
    if (hasPath && QFileInfo::exists(**found)) {
        // Decoding starts only when the path changes, so repeated refreshes do not read the same
        // file again. The old image and its flag are cleared first, and m_filePath has to be set
        // before loadFile, which compares against it when the decoding ends.
        if (m_filePath != **found) {
            m_filePath = **found;
            m_file = QImage();
            m_fileDecoded = false;
            loadFile(m_filePath);
        }
        // The framed box stays empty while the file is being decoded.
        next = m_fileDecoded && m_file.isNull() ? Shown::BrokenFile : Shown::LocalFile;
    } else if (!hasPath && !m_state.resolvedImageKeys.contains(m_key)) {
        next = Shown::Lookup;
    } else {
        next = Shown::Network;
    }

    // The spinner is made on first need and afterwards only hidden or shown, as a box may pass
    // through refresh many times.
    if (next == Shown::Lookup && !m_spinner) {
        m_spinner = new ui::BusyIndicator(this, 20, 2, placeholderColor(m_label));
        m_spinner->setObjectName(QStringLiteral("imageLookupSpinner"));
        layout()->addWidget(m_spinner);
        layout()->setAlignment(m_spinner, Qt::AlignCenter);
    }
    if (m_spinner)
        m_spinner->setVisible(next == Shown::Lookup);
    // Made only once the network copy is needed, so a picture served from disk never creates this
    // widget. It is kept when a local file takes over and reused if that file disappears.
    if (next == Shown::Network && !m_network) {
        m_network = new QuestionNetworkImage(m_value, m_label, m_iconSize, this);
        layout()->addWidget(m_network);
    }
    if (m_network)
        m_network->setVisible(next == Shown::Network);

    const bool framed = next != Shown::Lookup;
    setStyleSheet(framed ? QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 8px; }")
                               .arg(objectName(), bank::kBorderGrey.name())
                         : QStringLiteral("#%1 { background: %2; border: none; border-radius: 8px; }")
                               .arg(objectName(), ui::colors::kGrey100.name()));
    m_shown = next;
    // The picture and the broken mark are drawn in paintEvent and are not child widgets, so a
    // change of state or image needs a repaint of its own.
    update();
}

// Decodes the file and hands the result to refresh. The path is taken by value because the
// coroutine goes on after its caller has returned. Nobody awaits the task, so it has to check for
// itself whether its result is still wanted.
QCoro::Task<void> BankImageBox::loadFile(QString path)
{
    QPointer<BankImageBox> self(this);
    const QImage image = co_await decodePictureFile(path);
    // During the wait the box may have been destroyed, or a later refresh may have switched to
    // another file. Without this check the late image would touch a dead object or replace the
    // newer picture.
    if (!self || path != m_filePath)
        co_return;
    // A null image is stored like any other: together with the decoded flag it is what makes
    // refresh choose BrokenFile, while a null image without the flag means still decoding.
    m_file = image;
    m_fileDecoded = true;
    refresh();
}

void BankImageBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A file shown a moment ago may have been removed since: look again at
    // every drawing and fall back to the network copy when it is gone.
    if (m_shown == Shown::LocalFile && !QFileInfo::exists(m_filePath)) {
        // Put off to the event loop because refresh changes the style sheet and child widgets,
        // which must not happen in the middle of a paint. With the box as context, the call is
        // dropped if the box goes first.
        QTimer::singleShot(0, this, &BankImageBox::refresh);
        return;
    }
    QPainter painter(this);
    const QRectF area = contentsRect().adjusted(4, 4, -4, -4);
    if (m_shown == Shown::LocalFile && !m_file.isNull()) {
        // Fits the picture into the area with its proportions kept, enlarging small ones as well:
        // in an area of 300 by 100, pictures of 800 by 400 and of 20 by 10 both come out at 200 by
        // 100. The target below centres the result.
        const QSizeF fitted = QSizeF(m_file.size()).scaled(area.size(), Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_file);
    } else if (m_shown == Shown::BrokenFile) {
        constexpr int kSize = 32;
        painter.drawPixmap(QPointF(area.center().x() - kSize / 2.0, area.center().y() - kSize / 2.0),
                           ui::materialPixmap(QStringLiteral("broken_image"), bank::kTextGrey, kSize, devicePixelRatioF()));
    }
}

BankImageBox *buildBankQuestionImage(QuestionBankScreenState &state, const QuestionBankRow &row, QWidget *parent)
{
    if (!row.question_image || row.question_image->isEmpty())
        return nullptr;
    // The key has to be built just as in loadQuestionBankImages; under any other key the box would
    // not find its lookup and would stay on the spinner.
    return new BankImageBox(state, questionImageKey(row.id), *row.question_image, row.subject_name.value_or(QString()),
                            kQuestionImageHeight, 40, parent);
}

BankImageBox *buildBankExplanationImage(QuestionBankScreenState &state, const QuestionBankRow &row, QWidget *parent)
{
    // A missing value and an empty one both count as no picture, so callers test the result before
    // adding it to a layout.
    if (!row.explanation_image || row.explanation_image->isEmpty())
        return nullptr;
    return new BankImageBox(state, explanationImageKey(row.id), *row.explanation_image,
                            row.subject_name.value_or(QString()), kExplanationImageHeight, 32, parent);
}

// --- Options ----------------------------------------------------------------

BankOptionRow::BankOptionRow(const QString &letter, const QString &text, QWidget *parent)
    : QFrame(parent), m_letter(letter), m_letterLabel(new QLabel(letter + QLatin1Char('.'), this)),
      m_check(iconLabel(QStringLiteral("check_circle"), bank::kGreen, 18, this))
{
    setObjectName(QStringLiteral("option") + letter);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    m_letterLabel->setObjectName(QStringLiteral("optionLetter"));
    layout->addWidget(m_letterLabel, 0, Qt::AlignTop);
    QuestionTextStyle style;
    style.fontSize = 14;
    style.color = bank::kTextDark;
    auto *optionText = new QuestionText(text, style, this);
    optionText->setObjectName(QStringLiteral("optionText"));
    layout->addWidget(optionText, 1);
    layout->addWidget(m_check, 0, Qt::AlignVCenter);
    // Gives the row its first style and hides the check mark. It comes after the object name is
    // set, because setMarked writes that name into its style sheet.
    setMarked(false);
}

// Rebuilds the whole style sheet for either state; the rule for the letter label is part of it, so
// border, background and letter colour change together.
void BankOptionRow::setMarked(bool marked)
{
    m_marked = marked;
    m_check->setVisible(marked);
    const QString name = objectName();
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3 solid %4; border-radius: 8px; }"
                                 "#optionLetter { color: %5; font-weight: 700; font-size: 14px; }")
                      .arg(name, marked ? QStringLiteral("#ECFDF5") : QStringLiteral("white"),
                           marked ? QStringLiteral("2px") : QStringLiteral("1px"),
                           (marked ? bank::kGreen : bank::kBorderGrey).name(),
                           (marked ? bank::kGreen : ui::colors::kPrimary).name()));
}

// Empty options are skipped but the others keep their letters: with C empty the rows are A, B and
// D, not A, B and C. The comparison with the row's correct option relies on this. The rows belong
// to the parent; the list only points to them.
QList<BankOptionRow *> buildBankOptionRows(const QuestionBankRow &row, QWidget *parent)
{
    QList<BankOptionRow *> rows;
    for (const QString &letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        const QString text = row.option(letter);
        if (!text.isEmpty())
            rows << new BankOptionRow(letter, text, parent);
    }
    return rows;
}

// --- The card ---------------------------------------------------------------

QuestionBankCard::QuestionBankCard(QuestionBankScreenState &state, const QuestionBankRow &row, QWidget *parent)
    : QFrame(parent), m_state(state), m_row(row), m_passage(isPassageInstruction(row.instruction)),
      m_revealButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("questionBankCard"));
    // The height does not follow the content. A long question scrolls inside the inner box, while
    // the buttons below it stay in view.
    setFixedHeight(kHeight);
    setStyleSheet(QStringLiteral("#questionBankCard { background: white; border: 1px solid %1; border-radius: 12px; }"
                                 "#cardBody { background: white; }")
                      .arg(bank::kBorderGrey.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("cardScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("cardBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);

    layout->addWidget(contextLine(row, body));
    if (BankImageBox *image = buildBankQuestionImage(state, row, body))
        layout->addWidget(image);
    // The card puts the raw instruction into the box as a single paragraph, whereas the detail
    // dialog splits it with cleanInstructionHtml.
    if (m_passage)
        layout->addWidget(bank::passageBox({row.instruction.value_or(QString())}, body));
    QuestionTextStyle questionStyle;
    questionStyle.fontSize = 15;
    questionStyle.color = bank::kTextDark;
    questionStyle.fontWeight = QFont::Medium;
    auto *question = new QuestionText(row.question_text, questionStyle, body);
    question->setObjectName(QStringLiteral("questionText"));
    layout->addWidget(question);
    layout->addWidget(difficultyLabel(row.difficulty, body), 0, Qt::AlignLeft);
    // Kept in a member because refreshReveal marks and unmarks these rows later; the widgets
    // themselves are owned by the card's body.
    m_options = buildBankOptionRows(row, body);
    for (BankOptionRow *option : m_options)
        layout->addWidget(option);
    // Takes up the spare height of a short question so that its parts stay together at the top.
    // The scroll area then takes ownership of the finished body.
    layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(bank::kBorderGrey.name()));
    outer->addWidget(rule);

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(12, 10, 12, 10);
    foot->setSpacing(10);
    m_revealButton->setObjectName(QStringLiteral("revealButton"));
    m_revealButton->setCursor(Qt::PointingHandCursor);
    m_revealButton->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                                 " border-radius: 8px; padding: 7px 10px; font-weight: 600; }"
                                                 "QPushButton:hover { background: %2; }")
                                      .arg(ui::colors::kPrimary.name(), ui::colors::kPurple50.name()));
    auto *fullView = new QPushButton(ui::materialIcon(QStringLiteral("open_in_full"), Qt::white, 16), QStringLiteral("Full View"), this);
    fullView->setObjectName(QStringLiteral("fullViewButton"));
    fullView->setCursor(Qt::PointingHandCursor);
    fullView->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                           " padding: 8px 10px; font-weight: 600; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(ui::colors::kPrimary.name(), ui::colors::kPurple700.name()));
    foot->addWidget(m_revealButton, 1);
    foot->addWidget(fullView, 1);
    outer->addLayout(foot);

    // The click changes only the shared state. The card's own look follows in refreshReveal when
    // revealChanged arrives, so the state stays the one place that knows which answers are open.
    connect(m_revealButton, &QPushButton::clicked, this, [this] { m_state.toggleRevealed(m_row.id); });
    // The dialog is opened from the card's own copy of the row, which stays valid after the row
    // passed to the constructor has gone.
    connect(fullView, &QPushButton::clicked, this,
            [this] { showQuestionBankDetail(this, m_state, m_row, m_passage); });
    connect(&m_state, &QuestionBankScreenState::revealChanged, this, &QuestionBankCard::refreshReveal);
    // Sets the button's first text and icon, and shows the answer at once when the state already
    // lists this question as revealed.
    refreshReveal();
}

bool QuestionBankCard::revealed() const
{
    return m_state.revealedAnswerIds.contains(m_row.id);
}

// Brings button and option rows in line with the state. It runs for every revealChanged, including
// those caused by other cards, so it must do no harm when nothing has changed here.
void QuestionBankCard::refreshReveal()
{
    const bool shown = revealed();
    m_revealButton->setText(shown ? QStringLiteral("Hide Answer") : QStringLiteral("Show Answer"));
    m_revealButton->setIcon(ui::materialIcon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                 ui::colors::kPrimary, 16));
    for (BankOptionRow *option : m_options) {
        // Letters are compared exactly, case included; a correct option that matches no row leaves
        // all of them unmarked.
        const bool mark = shown && option->letter() == m_row.correct_option;
        // Only the step from unmarked to marked scrolls. Otherwise revealing an answer on another
        // card would pull this one back to its marked option after the user had scrolled away.
        if (mark && !option->isMarked()) {
            // The option marked may lie below the fold of the card's box:
            // it is brought into view there, once its new border is laid out.
            QTimer::singleShot(0, option, [scroll = QPointer<QScrollArea>(m_scroll), option] {
                // The answer may have been hidden again, or the scroll area destroyed, before the
                // timer fires. The option is the timer's context, so the call is dropped if the
                // option itself goes.
                if (scroll && option->isMarked())
                    scroll->ensureWidgetVisible(option, 0, 8);
            });
        }
        option->setMarked(mark);
    }
}

QuestionBankCard *buildQuestionBankCard(QuestionBankScreenState &state, const QuestionBankRow &row, QWidget *parent)
{
    return new QuestionBankCard(state, row, parent);
}

// --- Local picture lookups --------------------------------------------------

QCoro::Task<void> loadQuestionBankImages(QPointer<QuestionBankScreenState> state, QList<QuestionBankRow> rows)
{
    // Rows and state pointer are held by value, since the coroutine outlives the call. Each
    // picture is awaited before the next, the question's before the explanation's.
    for (const QuestionBankRow &row : rows) {
        QList<std::pair<QString, std::optional<QString>>> pictures;
        pictures << std::make_pair(questionImageKey(row.id), row.question_image)
                 << std::make_pair(explanationImageKey(row.id), row.explanation_image);
        for (const auto &[key, value] : pictures) {
            if (!value || value->isEmpty())
                continue;
            if (!state)
                co_return;
            // Tested right before each lookup and not once at the start, because another run may
            // have resolved the key while this one was waiting.
            if (state->resolvedImageKeys.contains(key))
                continue;
            const std::optional<QString> path = co_await localQuestionImagePath(imageRequestValue(*value));
            // The screen may have closed during the wait, so the pointer is tested again before it
            // is used.
            if (!state)
                co_return;
            // A lookup that found nothing is reported too; a box without a path stays on its
            // spinner until its key counts as resolved.
            state->storeImageLookup(key, path);
        }
    }
}

} // namespace tavimo::questions
