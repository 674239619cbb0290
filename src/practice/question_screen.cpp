/*
 * Runs a practice session on one screen: subject tabs, the question pane, a grid of question
 * numbers, a timer, two panels laid over the body, and the storing of the answers. The answers,
 * current indexes, remaining seconds and panel flags live in QuestionScreen; presses, ticks and
 * finished picture look-ups change them and then call redraw, which brings the widgets into line.
 * The question view and the grid each keep a signature text, so a redraw that would change nothing
 * in them leaves them alone. The widgets must exist before the first redraw. Submitting suspends
 * in a coroutine and, once the answers are stored, opens the results.
 */
#include "practice/question_screen.h"

#include "platform/clock.h"
#include "platform/image_files.h"
#include "platform/logging.h"
#include "practice/calculator.h"
#include "practice/calculator_panel.h"
#include "questions/display_labels.h"
#include "ui/focus_order.h"
#include "ui/app_bar.h"
#include "ui/flow_layout.h"
#include "practice/practice_engine.h"
#include "practice/question_card.h"
#include "questions/picture_cache.h"
#include "questions/question_images.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/plain_text.h"
#include "ui/route_args.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::practice {

using questions::classLevelLabel;
using questions::examCategoryLabel;
using questions::localQuestionImagePath;
namespace {

// Plain character pointers let the table of tips be a static constant; they become QString only
// while the instructions panel is built.
struct Tip {
    const char *icon;
    const char *text;
};

// The same colour as the #311B92 of the chip's style sheet below, so an icon and its text match
// only while both are changed together.
const QColor kChipInk(0x31, 0x1B, 0x92);

// A chip of the status bar: its icon and a text label named `name`, which the
// screen updates. The chip is added to `row`.
QLabel *statusChip(const QString &name, const QString &icon, QHBoxLayout *row)
{
    auto *chip = new QFrame;
    // The frame needs a name of its own because QLabel derives from QFrame: a bare QFrame selector
    // would also give the labels inside the chip the rounded background. For "answeredChip" the
    // frame becomes "answeredChipBox", and the plain name stays with the label.
    chip->setObjectName(name + QStringLiteral("Box"));
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: #EDE7F6; border-radius: 12px; }"
                                       "QLabel { color: #311B92; font-weight: 600; background: transparent; }")
                            .arg(chip->objectName()));
    auto *layout = new QHBoxLayout(chip);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    layout->addWidget(ui::materialIconLabel(icon, kChipInk, 16));
    auto *text = new QLabel;
    text->setObjectName(name);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    row->addWidget(chip);
    return text;
}

// The button comes back without a parent; the caller owns it until it is added to a layout, and
// also connects its click.
QToolButton *headerIconButton(const QString &name, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(ui::materialIcon(icon, kChipInk, 18));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tip);
    button->setStyleSheet(QStringLiteral("QToolButton { background: #EDE7F6; border: none; "
                                         "border-radius: 16px; min-width: 32px; min-height: 32px; }"));
    return button;
}

// The dark translucent layer under a panel; it takes every press.
QWidget *scrim(const QString &name, QWidget *parent)
{
    auto *layer = new QWidget(parent);
    layer->setObjectName(name);
    // What it covers is out of the keyboard's reach while it is shown.
    layer->setProperty(ui::FocusOrder::kCoversProperty, true);
    layer->setAttribute(Qt::WA_StyledBackground);
    layer->setStyleSheet(QStringLiteral("QWidget#%1 { background: rgba(0, 0, 0, 140); }").arg(name));
    // Starts hidden; redraw alone shows or hides it from the panel's flag. No layout holds it
    // either, so placeOverlays has to give it its size.
    layer->hide();
    return layer;
}

// Takes a replaced view out of the screen at once; it is deleted later
// because the press that replaced it may still be running in it.
void retire(QWidget *view)
{
    // Taking the parent away also removes the view from searches such as findChildren on the
    // screen, while the object itself lives on until control is back in the event loop.
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

} // namespace

// Splits by whole-number division without padding: 3725 gives 3725 / 3600 = 1, then 125 / 60 = 2,
// then 3725 % 60 = 5, so "1h 2m 5s". Hours are not wrapped into days: 90000 gives "25h 0m 0s".
QString formatDuration(int seconds)
{
    return QStringLiteral("%1h %2m %3s").arg(seconds / 3600).arg((seconds % 3600) / 60).arg(seconds % 60);
}

// The argument is moved into m_args, so the start time must be read from m_args and no longer from
// args. This holds only while m_args is declared before m_startedAt, since members are initialised
// in the order of their declaration.
QuestionScreen::QuestionScreen(PracticeSessionArgs args, QWidget *parent)
    : QWidget(parent), m_args(std::move(args)),
      m_startedAt(m_args.startedAt.isEmpty() ? nowIsoLocal() : m_args.startedAt), m_countdown(new QTimer(this))
{
    setObjectName(QStringLiteral("questionScreen"));
    setAutoFillBackground(true);
    m_remainingSeconds = m_args.durationSeconds;
    // Subjects start at their first question. The keys here are the ones currentSubject returns
    // later, so the index of a tab can be found by its subject.
    for (const QString &key : m_args.questionsBySubject.keys())
        m_currentIndexBySubject.insert(key, 0);
    // One pending tick at most, owned by the screen: nothing fires once the
    // screen is gone.
    m_countdown->setSingleShot(true);
    m_countdown->setInterval(1000);
    connect(m_countdown, &QTimer::timeout, this, &QuestionScreen::onCountdownTick);
    // A picture decoded meanwhile may be the one of the question shown.
    connect(&questions::PictureCache::instance(), &questions::PictureCache::decoded, this, [this](const QString &path) {
        // The path is the last field of the view signature, so comparing the end tells whether the
        // shown question waits for this file. The bar in front makes the whole path count:
        // "b/7.png" does not match a view that shows "ab/7.png". The redraw then sees another
        // image state, and with it another signature, and builds the view anew.
        if (m_viewSignature.endsWith(QLatin1Char('|') + path))
            redraw();
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("sessionBody"));
    m_body->setStyleSheet(QStringLiteral("QWidget#sessionBody { background: #F5F3FA; }"));
    m_body->setAttribute(Qt::WA_StyledBackground);
    // The panels are children of the body but in none of its layouts, so they do not follow its
    // size by themselves; eventFilter watches the body's resizing for them.
    m_body->installEventFilter(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildStatusBar());

    m_content = new QWidget;
    auto *content = new QHBoxLayout(m_content);
    content->setContentsMargins(16, 12, 16, 12);
    content->setSpacing(16);
    m_questionScroll = new QScrollArea;
    m_questionScroll->setObjectName(QStringLiteral("questionScroll"));
    // Lets the view take the width of the scroll area, so its contents are laid out anew when the
    // window or the grid beside it changes.
    m_questionScroll->setWidgetResizable(true);
    m_questionScroll->setFrameShape(QFrame::NoFrame);
    m_questionScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_questionScroll->viewport()->setAutoFillBackground(false);
    // The question pane and the grid share the width 7 to 3. On a narrow window redraw hides the
    // grid panel, and the pane then gets all of it.
    content->addWidget(m_questionScroll, 7);
    m_gridPanel = new QWidget;
    m_gridPanel->setObjectName(QStringLiteral("questionGridPanel"));
    // The layout stays empty until buildGridCard fills it, on the first redraw that shows the
    // grid. That method casts it back to QVBoxLayout, so the type here must not change alone.
    new QVBoxLayout(m_gridPanel);
    m_gridPanel->layout()->setContentsMargins(0, 0, 0, 0);
    content->addWidget(m_gridPanel, 3);
    body->addWidget(m_content, 1);
    // Shares its place with m_content: redraw shows exactly one of the two, depending on whether
    // the current subject has a question to show.
    m_noQuestions = new QLabel(QStringLiteral("No questions available"));
    m_noQuestions->setObjectName(QStringLiteral("noQuestionsLabel"));
    m_noQuestions->setAlignment(Qt::AlignCenter);
    body->addWidget(m_noQuestions, 1);

    // Only an exam gets the button. In other modes m_submit stays null, which is what redraw tests
    // before it touches the button.
    if (m_args.mode == u"exam") {
        auto *bar = new QWidget;
        bar->setObjectName(QStringLiteral("submitBar"));
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 8, 16, 12);
        m_submit = new QPushButton;
        m_submit->setObjectName(QStringLiteral("submitButton"));
        m_submit->setMinimumHeight(44);
        connect(m_submit, &QPushButton::clicked, this, [this] { submitSession(); });
        row->addWidget(m_submit);
        body->addWidget(bar);
    }
    outer->addWidget(m_body, 1);

    // Both panels are made after the body's other contents, so they lie above them, and before the
    // first redraw, which uses them without a null test.
    m_instructions = buildInstructionsPanel();
    m_calculatorOverlay = buildCalculatorPanel();

    // Time starts to run with the construction of the screen, not with its first showing.
    if (countsDown())
        startCountdown();
    redraw();
}

QuestionScreen::~QuestionScreen() = default;

QWidget *QuestionScreen::buildAppBar()
{
    auto *appBar = new ui::AppBar(QString(), ui::colors::kPrimary, Qt::white);
    // The rules are added to the sheet the bar already has; setting them alone would wipe out the
    // bar's own look.
    appBar->setStyleSheet(appBar->styleSheet()
                          + QStringLiteral("QLabel { color: white; }"
                                           "QTabBar::tab { color: #D1C4E9; background: transparent; padding: 8px 16px; "
                                           "border: none; max-width: 220px; }"
                                           "QTabBar::tab:selected { color: white; border-bottom: 3px solid white; }"));
    // Leaving drops the session's answers without asking, so the keyboard
    // reaches Back only by Tab, never as the screen opens.
    connect(appBar, &ui::AppBar::backClicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this))
            nav->pop();
    });
    auto *titleBox = new QWidget;
    titleBox->setObjectName(QStringLiteral("questionTitle"));
    auto *titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    auto *level = new QLabel(classLevelLabel(m_args.classLevel));
    level->setTextFormat(Qt::PlainText);
    level->setObjectName(QStringLiteral("titleClassLevel"));
    level->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    line->addWidget(level);
    // The year is optional; without one the title line goes straight from the class level to the
    // mode badge.
    if (m_args.examYear) {
        auto *year = new QLabel(QString::number(*m_args.examYear));
        year->setObjectName(QStringLiteral("titleYearChip"));
        year->setStyleSheet(QStringLiteral("background: #FFC107; color: #3E2723; border-radius: 8px; padding: 1px 8px; "
                                           "font-size: 12px; font-weight: 600;"));
        line->addWidget(year);
    }
    // Whatever is not "study" gets the exam badge, whereas the SUBMIT bar asks for "exam" itself.
    // A third mode would therefore show the exam badge without a way to submit.
    const bool study = m_args.mode == u"study";
    auto *badge = new QLabel(study ? QStringLiteral("STUDY MODE") : QStringLiteral("EXAM MODE"));
    badge->setObjectName(QStringLiteral("modeBadge"));
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 1px 8px; "
                                        "font-size: 11px; font-weight: 700;")
                             .arg(study ? QStringLiteral("#1E88E5") : QStringLiteral("#FB8C00")));
    line->addWidget(badge);
    line->addStretch(1);
    titles->addLayout(line);
    auto *category = new QLabel(examCategoryLabel(m_args.examCategory));
    category->setTextFormat(Qt::PlainText);
    category->setObjectName(QStringLiteral("titleCategory"));
    category->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 180); font-size: 13px;"));
    titles->addWidget(category);
    appBar->setTitleWidget(titleBox);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("subjectTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    // Together with the 220 pixel limit of the style sheet above, this cuts a long subject name
    // with dots at its end instead of letting one tab fill the bar.
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setDrawBase(false);
    // currentSubject turns a tab's number into a key by keyAt, so the tabs must be added in the
    // order of the keys. QTabBar makes the first added tab current and signals it, which is why
    // currentChanged is connected only after this loop: its slot redraws, and the widgets redraw
    // needs are not built yet.
    for (const auto &[key, questions] : m_args.questionsBySubject.entries()) {
        // A subject without questions, or whose first question has no name, is labelled with its
        // key, so its tab can still be told from the others.
        const QVariant name = questions.isEmpty() ? QVariant() : questions.first().value(QStringLiteral("subject_name"));
        m_tabs->addTab(ui::plainButtonText(name.isNull() ? key : name.toString()));
    }
    // Switching tabs settles at once here, so every change is a settled one.
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { onSubjectTabChanged(); });
    appBar->setFoot(m_tabs);
    return appBar;
}

QWidget *QuestionScreen::buildStatusBar()
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#statusBar { background: white; border-bottom: 1px solid #E0E0E0; }"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    m_answeredChip = statusChip(QStringLiteral("answeredChip"), QStringLiteral("quiz"), row);
    row->addStretch(1);
    // The time chip and the time bar further down are made under the same condition. redraw tests
    // only m_timeChip before it uses both, so neither may be made without the other.
    if (countsDown()) {
        m_timeChip = statusChip(QStringLiteral("timeChip"), QStringLiteral("timer"), row);
        row->addStretch(1);
    }
    auto *book = headerIconButton(QStringLiteral("instructionsButton"), QStringLiteral("menu_book"), QStringLiteral("Instructions"));
    connect(book, &QToolButton::clicked, this, [this] { setInstructionsShown(true); });
    auto *calc = headerIconButton(QStringLiteral("calculatorButton"), QStringLiteral("calculate"), QStringLiteral("Calculator"));
    connect(calc, &QToolButton::clicked, this, [this] { setCalculatorShown(true); });
    row->addWidget(book);
    row->addWidget(calc);
    column->addLayout(row);
    if (countsDown()) {
        m_timeBar = new QProgressBar;
        m_timeBar->setObjectName(QStringLiteral("timeProgress"));
        m_timeBar->setTextVisible(false);
        m_timeBar->setFixedHeight(4);
        // The bar counts in thousandths of the time limit, so it moves finely whatever the limit
        // is.
        m_timeBar->setRange(0, 1000);
        column->addWidget(m_timeBar);
    }
    return bar;
}

// Builds the panel once, hidden; setInstructionsShown opens and closes it. The card lies freely in
// the layer and is placed by placeOverlays, which finds it by its object name.
QWidget *QuestionScreen::buildInstructionsPanel()
{
    QWidget *layer = scrim(QStringLiteral("instructionsOverlay"), m_body);
    auto *card = new QFrame(layer);
    card->setObjectName(QStringLiteral("instructionsCard"));
    card->setStyleSheet(QStringLiteral("QFrame#instructionsCard { background: white; border-radius: 16px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 16, 20, 16);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Instructions"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: #311B92;"));
    auto *subtitle = new QLabel(QStringLiteral("Quick guide"));
    subtitle->setStyleSheet(QStringLiteral("color: #757575;"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addWidget(ui::materialIconLabel(QStringLiteral("menu_book"), ui::colors::kPrimary, 24), 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("instructionsClose"));
    close->setIcon(ui::materialIcon(QStringLiteral("close"), ui::colors::kGrey700, 20));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { setInstructionsShown(false); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    static const Tip tips[] = {
        {"visibility", "Read each question carefully"},
        {"chevron_left", "Use Prev/Next to navigate"},
        {"bookmark_border", "Bookmark questions to review later"},
        {"calculate", "Use calculator for quick calculations"},
    };
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("tipList"));
    auto *rows = new QVBoxLayout(list);
    // The lambda keeps only the pointer to the rows, which is enough because it is used solely
    // within this method.
    auto addTip = [rows](const QString &icon, const QString &text) {
        auto *row = new QHBoxLayout;
        auto *glyph = ui::materialIconLabel(icon, QColor(0x51, 0x2D, 0xA8), 20);
        auto *label = new ui::WrapLabel(text);
        label->setObjectName(QStringLiteral("tipRow"));
        row->addWidget(glyph, 0, Qt::AlignTop);
        row->addWidget(label, 1);
        rows->addLayout(row);
    };
    for (const Tip &tip : tips)
        addTip(QString::fromUtf8(tip.icon), QString::fromUtf8(tip.text));
    // One more tip depends on the session. The time limit is asked first, so a study session with
    // a limit gets the timer tip and not the feedback one; an exam without a limit gets neither.
    if (countsDown())
        addTip(QStringLiteral("timer"), QStringLiteral("Submit before timer reaches zero"));
    else if (m_args.mode == u"study")
        addTip(QStringLiteral("check_circle"), QStringLiteral("Get instant feedback on your answers"));
    rows->addStretch(1);
    scroll->setWidget(list);
    // Must come after setWidget, which switches the filling of the background on for the widget it
    // takes. Done earlier, the list would cover the white card with its own colour.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    auto *gotIt = new QPushButton(QStringLiteral("Got it"));
    // Both panel setters look this button up by name to give it the keyboard and use the result
    // without a null test, so a new name has to be changed there too.
    gotIt->setObjectName(QStringLiteral("instructionsGotIt"));
    connect(gotIt, &QPushButton::clicked, this, [this] { setInstructionsShown(false); });
    column->addWidget(gotIt);
    return layer;
}

QWidget *QuestionScreen::buildCalculatorPanel()
{
    QWidget *layer = scrim(QStringLiteral("calculatorOverlay"), m_body);
    m_calculatorCard = new QFrame(layer);
    m_calculatorCard->setObjectName(QStringLiteral("calculatorCard"));
    m_calculatorCard->setStyleSheet(QStringLiteral("QFrame#calculatorCard { background: white; border-radius: 16px; }"));
    auto *column = new QVBoxLayout(m_calculatorCard);
    // Margins and spacing stay at zero because placeOverlays takes the card's height as header
    // plus calculator; a gap added here would be missing from that sum and squeeze the keys.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("calculatorHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#calculatorHeader { background: %1; border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; } QLabel, QToolButton { color: white; "
                                         "border: none; font-weight: 700; }")
                              .arg(ui::colors::kPrimary.name()));
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 8, 8);
    row->addWidget(ui::materialIconLabel(QStringLiteral("calculate"), Qt::white, 20));
    row->addWidget(new QLabel(QStringLiteral("Calculator")), 1);
    auto *close = new QToolButton;
    // setCalculatorShown finds the button by this name when the panel opens, without a null test.
    close->setObjectName(QStringLiteral("calculatorClose"));
    close->setIcon(ui::materialIcon(QStringLiteral("close"), Qt::white, 18));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] { setCalculatorShown(false); });
    row->addWidget(close);
    // The header has to be the first item of the column, as placeOverlays reads its height through
    // itemAt(0).
    column->addWidget(header);
    m_calculator = new CalculatorDialog;
    // Key presses go to the screen, which holds the display text and hands it back through redraw.
    connect(m_calculator, &CalculatorDialog::keyPressed, this, &QuestionScreen::onCalculatorKey);
    column->addWidget(m_calculator);
    return layer;
}

// Gives a null string when there is no tab, since the tab bar then reports -1. Callers test isNull
// rather than isEmpty, so a subject whose key is an empty text would still count as one.
QString QuestionScreen::currentSubject() const
{
    const int i = m_tabs ? m_tabs->currentIndex() : 0;
    return i >= 0 && i < m_args.questionsBySubject.size() ? m_args.questionsBySubject.keyAt(i) : QString();
}

int QuestionScreen::currentIndex() const
{
    return m_currentIndexBySubject.value(currentSubject(), 0);
}

// An unknown subject gives an empty list, so callers can ask for its size without a test of their
// own.
QList<SessionQuestion> QuestionScreen::currentList() const
{
    const QString subject = currentSubject();
    return subject.isNull() ? QList<SessionQuestion>() : m_args.questionsBySubject.value(subject);
}

// The one place where the index is checked against the list. An empty subject or an index beyond
// the end gives nullopt, and redraw then shows the "No questions available" label.
std::optional<SessionQuestion> QuestionScreen::currentQuestion() const
{
    const QList<SessionQuestion> list = currentList();
    const int index = currentIndex();
    if (index < 0 || index >= list.size())
        return std::nullopt;
    return list.at(index);
}

// Starting a single-shot timer that is already running begins its second anew, so calling this
// twice still leaves one tick pending.
void QuestionScreen::startCountdown()
{
    m_countdown->start();
}

void QuestionScreen::onCountdownTick()
{
    // Without a time limit there is no zero to reach: only SUBMIT ends it.
    if (!countsDown() || m_submitting || m_submitted)
        return;
    // Each tick arms the next one itself. With 1 second left the tick brings it to 0, shows "0h 0m
    // 0s" and arms once more; the tick after that finds 0 and submits. So zero stays visible for a
    // second before the session ends. No tick is armed after submitting; submitSession does that
    // itself if saving fails with time left.
    if (m_remainingSeconds > 0) {
        --m_remainingSeconds;
        redraw();
        startCountdown();
    } else if (m_remainingSeconds == 0) {
        submitSession();
    }
}

void QuestionScreen::selectOption(qint64 questionId, const QString &letter, const QString &correctOption)
{
    // A later choice for the same question replaces the earlier one, and in study mode its check
    // along with it. The letters must match exactly, case included, to count as correct.
    m_answers.insert(questionId, letter);
    if (m_args.mode == u"study")
        m_studyChecks.insert(questionId, letter == correctOption);
    redraw();
}

void QuestionScreen::goToNextQuestion()
{
    const int index = currentIndex();
    // Indexes start at 0, so with 5 questions the step from 3 to 4 is the last. The size is
    // signed: an empty list gives 0 < -1, which is false, and nothing moves.
    if (index < currentList().size() - 1) {
        m_currentIndexBySubject.insert(currentSubject(), index + 1);
        redraw();
    }
}

void QuestionScreen::goToPreviousQuestion()
{
    const int index = currentIndex();
    if (index > 0) {
        m_currentIndexBySubject.insert(currentSubject(), index - 1);
        redraw();
    }
}

void QuestionScreen::jumpToQuestion(int index)
{
    // The index is stored unchecked. It comes from the grid cells, whose number rebuildGrid keeps
    // equal to the length of the current list.
    m_currentIndexBySubject.insert(currentSubject(), index);
    redraw();
}

void QuestionScreen::onSubjectTabChanged()
{
    const QString subject = currentSubject();
    // Coming back to a subject starts at its first question again rather than where the learner
    // left it; the answers are kept by question id and are not touched.
    if (!subject.isNull())
        m_currentIndexBySubject.insert(subject, 0);
    redraw();
}

QCoro::Task<void> QuestionScreen::submitSession()
{
    // A session is stored once: a second trigger while saving (SUBMIT and
    // the countdown's last tick) or after success changes nothing.
    if (m_submitting || m_submitted)
        co_return;
    // Set before the first suspension, so that a second call during the save already sees it.
    m_submitting = true;
    m_countdown->stop();
    redraw();

    // The learner may leave while the save is running, which destroys the screen. What the save
    // needs is therefore copied into locals, which live in the coroutine's frame, and after the
    // wait no member may be touched before self is tested.
    QPointer<QuestionScreen> self(this);
    const qint64 sessionId = m_args.sessionId;
    const QHash<qint64, QString> answers = m_answers;
    const QList<SessionQuestion> questions = m_args.questionsBySubject.allQuestions();
    // The answers are all the learner has of the session: should its rows
    // have been lost from the store meanwhile, they are stored anew with it.
    RunningSessionSetup running;
    running.classLevel = m_args.classLevel;
    running.examCategory = m_args.examCategory;
    running.examYear = m_args.examYear;
    running.durationSeconds = m_args.durationSeconds;
    running.mode = m_args.mode;
    // Taken from m_startedAt because the start time in the arguments may be empty; the constructor
    // has put the current time there in that case.
    running.startedAt = m_startedAt;
    const auto saved = co_await saveAnswersAndScore(sessionId, answers, questions, running);
    if (!self)
        co_return;
    // Cleared before the redraw on failure, as the button stays disabled as long as this is set.
    m_submitting = false;
    if (!saved) {
        // Stays set from here on. It lets redraw enable SUBMIT at zero seconds even with questions
        // left unanswered, since the countdown no longer runs then to submit for the learner.
        m_saveFailed = true;
        // Nothing was stored; the answers stay and SUBMIT tries again, also
        // once the time is up. With time left the countdown goes on.
        if (countsDown() && m_remainingSeconds > 0)
            startCountdown();
        redraw();
        ui::showSnackBar(this, QString::fromUtf8("Failed to save your answers: ") + saved.error(), 4000,
                         ui::SnackBarHost::kFailureColor);
        co_return;
    }
    // From here on SUBMIT and the ticks do nothing. If the results cannot be opened, this is only
    // logged, as the answers are already stored.
    m_submitted = true;
    redraw();
    ui::SessionRouteArgs route;
    route.sessionId = int(sessionId);
    auto *nav = ui::Navigator::of(this);
    if (!nav || !nav->replaceNamed(QString::fromUtf8("/practice-results"), QVariant::fromValue(route)))
        logLine(QString::fromUtf8("Could not open the result of session %1").arg(sessionId));
}

void QuestionScreen::onCalculatorKey(const QString &label)
{
    // The new display text follows from the old one and the pressed key alone, so the screen needs
    // no other calculator state.
    m_calculatorDisplay = calculator::applyKey(m_calculatorDisplay, label);
    redraw();
}

// The parameters are taken by value because the coroutine outlives the call: references to the
// caller's strings would dangle once it suspends. The caller must have put the key into
// m_pendingImageIds, as this method does not check for a look-up under way.
QCoro::Task<void> QuestionScreen::lookUpImage(QString key, QString fileName)
{
    QPointer<QuestionScreen> self(this);
    const std::optional<QString> path = co_await localQuestionImagePath(fileName);
    if (!self)
        co_return;
    // The result is recorded even when no file was found. Such an entry reads the same as a
    // missing one, and it is m_pendingImageIds that keeps it from being looked up again.
    m_localImagePaths.insert(key, path);
    redraw();
}

// Finds the picture files of the whole session one after another, so that moving to a question
// later need not wait for its look-up. It only finds paths; decoding is left to the moment a
// question is shown. The list is a copy that stays valid across the waits.
QCoro::Task<void> QuestionScreen::preloadQuestionImages()
{
    QPointer<QuestionScreen> self(this);
    const QList<SessionQuestion> all = m_args.questionsBySubject.allQuestions();
    for (const SessionQuestion &q : all) {
        const QString value = q.value(QString::fromUtf8("question_image")).toString();
        if (value.isEmpty())
            continue;
        const QString key = q.value(QString::fromUtf8("id")).toString();
        // Skips ids that rebuildQuestionView has already taken on. Ids are never removed from this
        // set, so it means "looked up or being looked up". The key has to be the same text as
        // QString::number(id) there, or the two would miss each other's results.
        if (m_pendingImageIds.contains(key))
            continue;
        const std::optional<QString> path = co_await localQuestionImagePath(imageFileName(value));
        if (!self)
            co_return;
        m_localImagePaths.insert(key, path);
        m_pendingImageIds.insert(key);
    }
    // One redraw after the loop is enough, since only one question is on show.
    redraw();
}

void QuestionScreen::rebuildQuestionView()
{
    const std::optional<SessionQuestion> q = currentQuestion();
    if (!q)
        return;
    const qint64 id = q->value(QStringLiteral("id")).toLongLong();
    const QString key = QString::number(id);
    QuestionViewInput in;
    in.question = *q;
    in.index = currentIndex();
    in.subjectCount = int(currentList().size());
    in.studyMode = m_args.mode == u"study";
    // Asked with contains first, so that an unanswered question keeps an empty optional instead of
    // an empty letter.
    if (m_answers.contains(id))
        in.answer = m_answers.value(id);
    if (in.studyMode && m_studyChecks.contains(id))
        in.studyCheck = m_studyChecks.value(id);

    // The picture: looked up once in the local folder, never over the network.
    const QString value = q->value(QStringLiteral("question_image")).toString();
    bool startLookUp = false;
    if (!value.isEmpty()) {
        // Gives nullopt both for an id without an entry and for one whose file was not found. The
        // pending set tells them apart: only an id missing from it starts a look-up.
        const std::optional<QString> path = m_localImagePaths.value(key);
        if (!path) {
            if (!m_pendingImageIds.contains(key)) {
                m_pendingImageIds.insert(key);
                startLookUp = true;
                in.image.kind = QuestionImageState::Placeholder;
            }
        } else if (QFileInfo::exists(*path)) {
            // Decoded once on the thread pool; the box spins until then, and
            // the decoding's end redraws whichever question is shown by then.
            const std::optional<QImage> picture =
                questions::PictureCache::instance().picture(*path, kQuestionPictureSide, kQuestionPictureBox);
            // An empty optional means the decoding is not finished. The path is passed on in that
            // case as well, because the signature must end with it for the constructor's decoded
            // handler to recognise the question.
            if (picture)
                in.image = {QuestionImageState::Picture, *path, *picture};
            else
                in.image = {QuestionImageState::Placeholder, *path, {}};
        }
    }
    // Started only once this view is in place: a look-up that answers at once
    // (an empty file name) redraws inside the call, and that newer view must
    // not be covered again by this one's placeholder.
    const auto lookUpLater = qScopeGuard([&] {
        // Runs on the early return below too. The captured key and value are declared before the
        // guard and so are destroyed after it has run.
        if (startLookUp)
            lookUpImage(key, imageFileName(value));
    });

    // Joins what the view depends on; the question itself stands in as subject and index. The
    // third question of a subject with key "bio", not answered yet, gives a text that begins
    // "bio|2|-|-1". Something new shown in the view must be added here, or a change of it would
    // not be drawn. The path has to stay last for the decoded handler.
    const QString signature = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                  .arg(currentSubject())
                                  .arg(in.index)
                                  .arg(in.answer.value_or(QStringLiteral("-")))
                                  .arg(in.studyCheck ? int(*in.studyCheck) : -1)
                                  .arg(int(in.image.kind))
                                  .arg(in.image.picture.isNull())
                                  .arg(in.image.path);
    // Without this the countdown would rebuild the view every second, losing the scroll position
    // and costing a full layout. The second test makes sure the first view is built.
    if (signature == m_viewSignature && m_questionScroll->widget())
        return;
    // The keyboard stays where it was in the view (the option just chosen,
    // Next), or, where that control cannot take it now, goes to the nearest.
    const ui::FocusKeeper::Spot focusSpot = ui::FocusKeeper::focusSpot(m_questionScroll);
    m_viewSignature = signature;
    QuestionViewActions actions;
    // Id and correct letter are captured by value, because the view calls this long after the
    // question copy in this method is gone.
    actions.select = [this, id, correct = q->value(QStringLiteral("correct_option")).toString()](const QString &letter) {
        selectOption(id, letter, correct);
    };
    actions.previous = [this] { goToPreviousQuestion(); };
    actions.next = [this] { goToNextQuestion(); };
    auto *view = new QuestionView(in, actions);
    // The old view has to be taken out first: setWidget deletes the widget it replaces at once,
    // perhaps in the middle of the press that led here.
    if (QWidget *old = m_questionScroll->takeWidget())
        retire(old);
    m_questionScroll->setWidget(view);
    view->setAutoFillBackground(false); // the page colour shows between the cards
    // A negative place means the keyboard was not in the old view, and it is then left where it
    // is.
    if (focusSpot.place >= 0)
        ui::FocusKeeper::focusSpotIn(m_questionScroll, focusSpot);
}

// Runs once, on the first redraw that shows the grid, so a screen that stays narrow never pays for
// it. It makes the frame, position label and legend; the cells come from rebuildGrid.
void QuestionScreen::buildGridCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("questionGrid"));
    card->setStyleSheet(QStringLiteral("QFrame#questionGrid { background: white; border: 1px solid #E0E0E0; "
                                       "border-radius: 12px; }"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Questions"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; color: #311B92;"));
    m_gridPosition = new QLabel;
    m_gridPosition->setObjectName(QStringLiteral("gridPosition"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_gridPosition);
    column->addLayout(header);
    auto *cells = new QWidget;
    m_gridFlow = new ui::FlowLayout(6, 6, cells);
    column->addWidget(cells);
    auto *legend = new QHBoxLayout;
    // These colours repeat those of the cells in rebuildGrid: the current cell's background and
    // the borders of answered and pending ones. Change both together, or the legend no longer
    // fits.
    for (const auto &[colour, label] : {std::pair{"#7B1FA2", "Current"}, std::pair{"#43A047", "Answered"},
                                        std::pair{"#BDBDBD", "Pending"}}) {
        auto *square = new QLabel;
        square->setFixedSize(12, 12);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(QLatin1String(colour)));
        legend->addWidget(square);
        auto *text = new QLabel(QString::fromLatin1(label));
        text->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
        legend->addWidget(text);
        legend->addSpacing(6);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    auto *holder = static_cast<QVBoxLayout *>(m_gridPanel->layout());
    holder->addWidget(card);
    // Takes up the spare height, so the card keeps to the top of the panel.
    holder->addStretch(1);
    m_gridCard = card;
}

void QuestionScreen::rebuildGrid()
{
    const QList<SessionQuestion> list = currentList();
    const int current = currentIndex();
    // One letter per question follows the position: g for answered, r for answered wrongly in
    // study mode, p for pending. Subject "bio" at index 1, with its first question answered, the
    // second open and the third wrong, gives "bio|1gpr". In an exam no checks are stored, so the
    // default of true makes answered questions g and nothing reveals a mistake.
    QString signature = currentSubject() + QLatin1Char('|') + QString::number(current);
    for (const SessionQuestion &q : list) {
        const qint64 id = q.value(QStringLiteral("id")).toLongLong();
        signature += m_answers.contains(id) ? (m_studyChecks.value(id, true) ? u'g' : u'r') : u'p';
    }
    if (signature == m_gridSignature)
        return;
    m_gridSignature = signature;
    if (!m_gridCard)
        buildGridCard();
    m_gridCard->setVisible(!list.isEmpty());
    m_gridPosition->setText(QStringLiteral("%1 of %2").arg(current + 1).arg(list.size()));
    // The cells stay from one redraw to the next, and across subjects: only
    // the count and the looks that changed are touched, since every new or
    // restyled button costs a style sheet of its own.
    while (m_gridButtons.size() > list.size())
        retire(m_gridButtons.takeLast());
    // Cells are added and removed at the end only, so the number captured by a cell stays its
    // position. It is not tied to a subject: jumpToQuestion applies it to whichever subject is
    // current, which lets the cells be reused across tabs.
    while (m_gridButtons.size() < list.size()) {
        const int i = int(m_gridButtons.size());
        auto *cell = new QPushButton(QString::number(i + 1));
        cell->setObjectName(QStringLiteral("gridCell_%1").arg(i + 1));
        cell->setFixedSize(38, 38);
        connect(cell, &QPushButton::clicked, this, [this, i] { jumpToQuestion(i); });
        m_gridFlow->addWidget(cell);
        // A child added to a parent already on screen stays hidden until it is shown.
        cell->show();
        m_gridButtons << cell;
    }
    const bool study = m_args.mode == u"study";
    for (int i = 0; i < list.size(); ++i) {
        const qint64 id = list.at(i).value(QStringLiteral("id")).toLongLong();
        // The first match wins: the current question looks current whether it is answered or not,
        // and its green or red appears only once the learner moves on.
        QString look;
        if (i == current)
            look = QStringLiteral("background: #7B1FA2; border: 3px solid #4A148C; color: white;");
        else if (!m_answers.contains(id))
            look = QStringLiteral("background: #F5F5F5; border: 1px solid #BDBDBD; color: #424242;");
        else if (study && !m_studyChecks.value(id, true))
            look = QStringLiteral("background: #FFEBEE; border: 1px solid #E53935; color: #B71C1C;");
        else
            look = QStringLiteral("background: #E8F5E9; border: 1px solid #43A047; color: #1B5E20;");
        const QString sheet = QStringLiteral("QPushButton { %1 border-radius: 6px; padding: 0; font-weight: 600; }").arg(look);
        if (m_gridButtons.at(i)->styleSheet() != sheet)
            m_gridButtons.at(i)->setStyleSheet(sheet);
    }
}

void QuestionScreen::redraw()
{
    // The width of the whole window decides, and 900 itself still counts as narrow. The grid is
    // not kept up while it is hidden; the resize that brings it back redraws and catches up.
    const bool wide = window()->width() > 900;
    const bool hasQuestion = currentQuestion().has_value();
    const int total = totalQuestionCount();

    m_answeredChip->setText(QStringLiteral("%1/%2").arg(answeredCount()).arg(total));
    if (m_timeChip) {
        // With a limit of 1800 seconds and 450 left, the bar below gets 450 * 1000 / 1800 = 250, a
        // quarter of its range. Multiplying comes first, since 450 / 1800 in whole numbers would
        // be 0.
        m_timeChip->setText(formatDuration(m_remainingSeconds));
        // A zero duration has nothing to divide: the bar shows empty.
        m_timeBar->setValue(m_args.durationSeconds > 0 ? m_remainingSeconds * 1000 / m_args.durationSeconds : 0);
    }

    m_noQuestions->setVisible(!hasQuestion);
    m_content->setVisible(hasQuestion);
    m_gridPanel->setVisible(hasQuestion && wide);
    if (hasQuestion) {
        rebuildQuestionView();
        if (wide)
            rebuildGrid();
    }

    if (m_submit) {
        // Once the time is up and a save has failed, SUBMIT is the only way
        // left to store whatever was answered; before that, time running out
        // submits on its own and SUBMIT waits for every answer.
        const bool ready = allQuestionsAnswered() || (countsDown() && m_remainingSeconds == 0 && m_saveFailed);
        m_submit->setEnabled(ready && !m_submitting && !m_submitted);
        // Until the button is ready it shows the progress, such as "12/40", in place of its name.
        m_submit->setText(ready ? QStringLiteral("SUBMIT") : QStringLiteral("%1/%2").arg(answeredCount()).arg(total));
        const QString look = m_submit->isEnabled()
            ? QStringLiteral("QPushButton { background: #43A047; color: white; font-weight: 700; "
                             "font-size: 16px; border-radius: 8px; }")
            : QStringLiteral("QPushButton { background: #BDBDBD; color: white; font-weight: 700; "
                             "font-size: 16px; border-radius: 8px; }");
        // The countdown redraws every second; setting a style sheet polishes
        // the button again even when nothing changed.
        if (m_submit->styleSheet() != look)
            m_submit->setStyleSheet(look);
    }

    // Panel texts and visibility are set from the members on each redraw, so the setters only
    // change a flag and call this method. placeOverlays has to come last because it lays out only
    // the panels that are visible.
    m_calculator->setDisplay(m_calculatorDisplay);
    m_instructions->setVisible(m_showInstructions);
    m_calculatorOverlay->setVisible(m_showCalculator);
    placeOverlays();
}

void QuestionScreen::placeOverlays()
{
    const QRect area = m_body->rect();
    m_instructions->setGeometry(area);
    m_calculatorOverlay->setGeometry(area);
    if (m_instructions->isVisible()) {
        auto *card = m_instructions->findChild<QFrame *>(QStringLiteral("instructionsCard"));
        const int width = int(window()->width() * 0.9);
        // At most 450 high, and in a low body 24 less than its height: a body of 400 gives 376,
        // centred with 12 above and below.
        const int height = qMin(450, area.height() - 24);
        card->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
        m_instructions->raise();
    }
    if (m_calculatorOverlay->isVisible()) {
        // A fifth of the window, held between 250 and 300: a window of 1000 gives 200 and so 250,
        // one of 1400 gives 280, one of 1600 gives 320 and so 300.
        const int width = qBound(250, int(window()->width() * 0.2), 300);
        m_calculatorCard->setFixedWidth(width);
        m_calculator->fitWidth(width);
        const int height = m_calculatorCard->layout()->itemAt(0)->sizeHint().height() + m_calculator->heightAtWidth(width);
        // When the card is taller than the body, its top stays at 0, so the header with the close
        // button remains in reach and the lower end is cut off instead.
        m_calculatorCard->setGeometry((area.width() - width) / 2, qMax(0, (area.height() - height) / 2), width, height);
        // Drops the sizes the layouts remember from an earlier width, then lays the card out at
        // once rather than with a later event.
        m_calculator->layout()->invalidate();
        m_calculatorCard->layout()->invalidate();
        m_calculatorCard->layout()->activate();
        m_calculatorOverlay->raise();
    }
}

bool QuestionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The body already has its new size when this event arrives, so rect() in placeOverlays is up
    // to date. The event is only observed; passing it to the base class lets the body handle it
    // too.
    if (watched == m_body && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void QuestionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Crossing the width limit shows or hides the grid; otherwise the signatures keep this cheap
    // while the window is dragged.
    redraw();
}

void QuestionScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets this event each time it is shown, but the pictures need only one pass. The
    // timer is bound to the screen, so the pass is dropped should the screen be gone before it
    // fires.
    if (!m_preloadArranged) {
        m_preloadArranged = true;
        // Right after the first frame.
        QTimer::singleShot(0, this, [this] { preloadQuestionImages(); });
    }
}

// Passes over disabled tiles and gives null when there is no view yet or no tile can be chosen,
// which leaves the keyboard on the screen itself.
QWidget *QuestionScreen::firstOption() const
{
    QWidget *view = m_questionScroll ? m_questionScroll->widget() : nullptr;
    if (!view)
        return nullptr;
    for (auto *tile : view->findChildren<OptionTile *>()) {
        if (tile->isEnabled())
            return tile;
    }
    return nullptr;
}

void QuestionScreen::focusInEvent(QFocusEvent *event)
{
    // setFocus without a reason arrives as OtherFocusReason, while Tab, a click or a return to the
    // window bring reasons of their own and so do not move the keyboard to an option.
    QWidget::focusInEvent(event);
    // The screen itself gets the keyboard as it opens: the work starts at the
    // first option; with none, the keyboard stays here, where no key leaves.
    if (event->reason() != Qt::OtherFocusReason)
        return;
    if (QWidget *option = firstOption())
        option->setFocus(Qt::OtherFocusReason);
}

void QuestionScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape does what a panel's close button does, the calculator first as
    // it lies over the instructions.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Returning after the first match closes one panel per press: with both open, the first
        // Escape closes the calculator and the second the instructions. With none open the key
        // goes on to the base class.
        if (m_showCalculator) {
            setCalculatorShown(false);
            return;
        }
        if (m_showInstructions) {
            setInstructionsShown(false);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void QuestionScreen::setInstructionsShown(bool shown)
{
    if (m_showInstructions == shown)
        return;
    // Read before redraw, because hiding the panel takes the keyboard away from a control inside
    // it and restoreFocusAfterPanel could no longer tell where it was.
    QWidget *focused = QApplication::focusWidget();
    // Recorded only when no panel is open yet. With the calculator already shown, the holder would
    // be a control of that panel, and the place to return to in the question would be lost.
    if (shown && !m_showCalculator)
        m_focusBeforePanel = ui::FocusKeeper::keyboardHolder(window());
    m_showInstructions = shown;
    redraw();
    if (shown) {
        // Follows redraw, since a hidden button cannot take the keyboard. Under an open calculator
        // the keyboard is left alone, as the instructions lie beneath it.
        if (!m_showCalculator)
            m_instructions->findChild<QWidget *>(QStringLiteral("instructionsGotIt"))->setFocus(Qt::OtherFocusReason);
    } else if (!m_showCalculator) {
        restoreFocusAfterPanel(focused, m_instructions);
    }
}

void QuestionScreen::setCalculatorShown(bool shown)
{
    if (m_showCalculator == shown)
        return;
    QWidget *focused = QApplication::focusWidget();
    if (shown && !m_showInstructions)
        m_focusBeforePanel = ui::FocusKeeper::keyboardHolder(window());
    m_showCalculator = shown;
    // Closing ends the calculation: the next opening starts from an empty text. It is cleared
    // before redraw, which passes it to the calculator.
    if (!shown)
        m_calculatorDisplay.clear();
    redraw();
    if (shown) {
        m_calculatorCard->findChild<QWidget *>(QStringLiteral("calculatorClose"))->setFocus(Qt::OtherFocusReason);
    } else if (m_showInstructions) {
        // The instructions are still open beneath, so the keyboard goes to them and
        // m_focusBeforePanel is kept for when they close as well.
        m_instructions->findChild<QWidget *>(QStringLiteral("instructionsGotIt"))->setFocus(Qt::OtherFocusReason);
    } else {
        restoreFocusAfterPanel(focused, m_calculatorOverlay);
    }
}

// The keyboard goes back to what held it before the panels opened, unless the
// learner has since moved it to something still shown outside the panel.
void QuestionScreen::restoreFocusAfterPanel(QWidget *focused, const QWidget *panel)
{
    // With nothing focused, or a control of the closing panel, the keyboard goes back to the
    // remembered holder. A focused control that has meanwhile been hidden counts as lost too.
    if (focused && !panel->isAncestorOf(focused) && focused->isVisible())
        return;
    ui::FocusKeeper::giveKeyboardBack(m_focusBeforePanel);
}

} // namespace tavimo::practice
