/*
 * Shows the form for a practice session, loads the lists it offers, and opens the question screen
 * once a session has been created. Handlers of the controls write the choice into member fields
 * and then call redraw(), which brings the widgets in line with those fields. The subjects are
 * queried when the screen is built, the exam years whenever a class level is picked. Database work
 * runs in coroutines, which check after each wait that the screen still exists before they touch
 * it.
 */
#include "practice/practice_setup_screen.h"

#include "database/app_database.h"
#include "platform/logging.h"
#include "ui/app_bar.h"
#include "ui/busy_indicator.h"
#include "questions/class_levels.h"
#include "ui/flow_layout.h"
#include "ui/side_column_host.h"
#include "practice/practice_engine.h"
#include "practice/question_screen.h"
#include "practice/setup_widgets.h"
#include "ui/app_theme.h"
#include "ui/material_icons.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavimo::practice {

using questions::isExternalExamLevel;
namespace {

// One entry of a drop-down: the value goes into the item data and on into the queries, the label
// is what the user reads.
struct Choice {
    const char *value;
    const char *label;
};

const Choice kClassLevels[] = {
    {"junior_certificate", "Junior Certificate Examination (JSS1–JSS3)"},
    {"jamb", "JAMB (UTME)"},
    {"waec", "WAEC (WASSCE)"},
    {"neco", "NECO (SSCE)"},
    {"jss1", "JSS 1"},
    {"jss2", "JSS 2"},
    {"jss3", "JSS 3"},
};

// Every box of the form (drop-downs, the questions field, the notes in
// place of a list) has this one height, so that the rows line up.
constexpr int kFieldHeight = 40;

// The style is bound to the object name, so the border and background stay on the card itself and
// do not spread to frames inside it. Two cards with different names can therefore be nested or
// restyled on their own.
QFrame *card(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E0E0; "
                                        "border-radius: 12px; }")
                             .arg(name));
    return frame;
}

QLabel *boxedNote(const QString &text, const QString &name)
{
    auto *note = new ui::WrapLabel(text);
    note->setObjectName(name);
    note->setMinimumHeight(kFieldHeight);
    note->setStyleSheet(QStringLiteral("background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; "
                                       "padding: 0 12px; color: #616161;"));
    return note;
}

// Stacks a label, its field and an optional hint. The layout hands all of them to the new box as
// children, so they are deleted along with it.
QWidget *labelled(QWidget *label, QWidget *field, QWidget *below = nullptr)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label);
    column->addWidget(field);
    if (below)
        column->addWidget(below);
    return box;
}

// The drop-downs and the text field in the form's own look rather than the
// desktop's grey controls.
QString fieldSheet()
{
    // The first placeholder serves both the focus border and the selected text of the open list;
    // the second is the path of the arrow image.
    return QStringLiteral("QComboBox, QLineEdit { background: white; color: #212121; border: 1px solid #D6D6D6; "
                          "border-radius: 8px; padding: 0 12px; font-size: 14px; }"
                          "QComboBox:hover, QLineEdit:hover { border-color: #9E9E9E; }"
                          "QComboBox:focus, QLineEdit:focus, QComboBox:on { border-color: %1; }"
                          "QComboBox::drop-down { border: none; width: 32px; }"
                          "QComboBox::down-arrow { image: url(%2); width: 20px; height: 20px; }"
                          "QComboBox QAbstractItemView { background: white; color: #212121; border: 1px solid #E0E0E0; "
                          "outline: none; selection-background-color: #EDE7F6; selection-color: %1; padding: 4px; }")
        .arg(ui::colors::kPrimary.name(), ui::materialIconPath(QStringLiteral("expand_more")));
}

QLabel *smallGrey(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    return label;
}

} // namespace

// The order at the end matters: buildForm() creates the widgets that redraw() writes to without a
// null check, and the subject query comes last because it ends in a redraw of its own.
PracticeSetupScreen::PracticeSetupScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("practiceSetupScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *appBar = new ui::AppBar(QStringLiteral("Setup Practice Session"), ui::colors::kPrimary, Qt::white);
    connect(appBar, &ui::AppBar::backClicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this))
            nav->pop();
    });
    outer->addWidget(appBar);

    // Wide windows show the promotion column beside the form.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("setupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_formColumn = new QWidget;
    m_formColumn->setObjectName(QStringLiteral("setupFormColumn"));
    m_formColumn->setStyleSheet(QStringLiteral("QWidget#setupFormColumn { background: #F5F3FA; }"));
    auto *column = new QVBoxLayout(m_formColumn);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    buildForm(column);
    // Takes up the spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
    scroll->setWidget(m_formColumn);
    outer->addWidget(new ui::SideColumnHost(scroll, 1200), 1);

    redraw();
    loadSubjectsWithQuestions();
}

// Creates the widgets once and wires their signals; nothing is rebuilt later except the subject
// chips and the entries of the year list. Texts, pages and visibility that depend on the state are
// left to redraw().
void PracticeSetupScreen::buildForm(QVBoxLayout *column)
{
    auto *header = card(QStringLiteral("setupHeaderCard"));
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 16, 20, 16);
    auto *headline = new QLabel(QStringLiteral("Configure your practice session"));
    headline->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #311B92;"));
    auto *subline = new QLabel(QStringLiteral("Pick your subjects, choose a class level, and start when ready."));
    subline->setStyleSheet(QStringLiteral("color: #616161;"));
    headerColumn->addWidget(headline);
    headerColumn->addWidget(subline);
    column->addWidget(header);

    auto *form = card(QStringLiteral("setupFormCard"));
    // setStyleSheet() replaces what was there, so the card's own sheet is put in front of the
    // field rules to keep its border.
    form->setStyleSheet(form->styleSheet() + fieldSheet());
    auto *fields = new QVBoxLayout(form);
    fields->setContentsMargins(20, 20, 20, 20);
    fields->setSpacing(18);

    // Subjects.
    auto *subjectsHeader = new QHBoxLayout;
    subjectsHeader->addWidget(new SectionLabel(QStringLiteral("Subjects"), true));
    subjectsHeader->addStretch(1);
    m_selectedCount = new QLabel;
    m_selectedCount->setObjectName(QStringLiteral("selectedCount"));
    QSizePolicy countRoom = m_selectedCount->sizePolicy();
    // The count keeps its room while hidden, so the header row does not shift when the first
    // subject is picked.
    countRoom.setRetainSizeWhenHidden(true);
    m_selectedCount->setSizePolicy(countRoom);
    m_selectedCount->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(ui::colors::kPrimary.name()));
    subjectsHeader->addWidget(m_selectedCount);
    fields->addLayout(subjectsHeader);
    // The order of the pages is fixed: 0 is the busy indicator, 1 the chips, 2 the note. redraw()
    // picks them by these numbers, and the year area below follows the same order.
    m_subjectsArea = new QStackedWidget;
    m_subjectsArea->setObjectName(QStringLiteral("subjectsArea"));
    auto *loading = new QWidget;
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    auto *subjectsBusy = new ui::BusyIndicator(nullptr, 20, 3, ui::colors::kPrimary);
    subjectsBusy->setObjectName(QStringLiteral("subjectsBusy"));
    loadingRow->addWidget(subjectsBusy);
    loadingRow->addStretch(1);
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("subjectChips"));
    new ui::FlowLayout(8, 8, m_chips);
    m_subjectsArea->addWidget(loading);
    m_subjectsArea->addWidget(m_chips);
    m_subjectsArea->addWidget(
        boxedNote(QStringLiteral("No subjects have questions yet. Please sync your data."), QStringLiteral("noSubjectsNote")));
    fields->addWidget(m_subjectsArea);

    // Class level and practice mode.
    // Rows of two equal columns; a hidden row takes no room at all.
    auto *grid = new QVBoxLayout;
    grid->setSpacing(18);
    // Adds a row of two equal halves and returns it, so that the caller can hide the row as a
    // whole. Without a right widget an empty one fills the place, which keeps the left field at
    // half width.
    auto twoColumns = [grid](QWidget *left, QWidget *right) {
        auto *row = new QWidget;
        auto *columns = new QHBoxLayout(row);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(24);
        columns->addWidget(left, 1, Qt::AlignTop);
        columns->addWidget(right ? right : new QWidget, 1, Qt::AlignTop);
        grid->addWidget(row);
        return row;
    };
    QWidget *classBox = nullptr;
    m_classCombo = new QComboBox;
    m_classCombo->setObjectName(QStringLiteral("classLevelCombo"));
    m_classCombo->setFixedHeight(kFieldHeight);
    m_classCombo->setPlaceholderText(QStringLiteral("Select class"));
    for (const Choice &c : kClassLevels)
        m_classCombo->addItem(QString::fromUtf8(c.label), QString::fromUtf8(c.value));
    // A combo box selects its first entry when items are added; index -1 undoes that, so the
    // placeholder shows until the user chooses.
    m_classCombo->setCurrentIndex(-1);
    // activated comes only from a choice by the user, not from setCurrentIndex(). That is why
    // redraw() can set the index without setting off another load.
    connect(m_classCombo, &QComboBox::activated, this, &PracticeSetupScreen::chooseClassLevel);
    classBox = labelled(new SectionLabel(QStringLiteral("Class Level"), true), m_classCombo);

    auto *modes = new QWidget;
    auto *modeColumn = new QVBoxLayout(modes);
    modeColumn->setContentsMargins(0, 0, 0, 0);
    m_examOption = new PracticeModeOption(QStringLiteral("Exam (timed)"), QStringLiteral("exam"));
    m_examOption->setObjectName(QStringLiteral("modeExam"));
    m_practiceOption = new PracticeModeOption(QStringLiteral("Practice (untimed)"), QStringLiteral("practice"));
    m_practiceOption->setObjectName(QStringLiteral("modePractice"));
    // The two options do not know each other. Each reports its value here, and redraw() then gives
    // both the same group value, which lets the other one drop its mark.
    for (PracticeModeOption *option : {m_examOption, m_practiceOption}) {
        modeColumn->addWidget(option);
        connect(option, &PracticeModeOption::changed, this, [this](const QString &value) {
            m_practiceMode = value;
            redraw();
        });
    }
    twoColumns(classBox, labelled(new SectionLabel(QStringLiteral("Practice Mode"), false), modes));

    // Examination year, for the external examinations only.
    m_yearArea = new QStackedWidget;
    auto *yearLoading = new QWidget;
    auto *yearLoadingRow = new QHBoxLayout(yearLoading);
    yearLoadingRow->setContentsMargins(0, 0, 0, 0);
    auto *yearBusy = new ui::BusyIndicator(nullptr, 20, 3, ui::colors::kPrimary);
    yearBusy->setObjectName(QStringLiteral("yearsBusy"));
    yearLoadingRow->addWidget(yearBusy);
    yearLoadingRow->addStretch(1);
    m_yearCombo = new QComboBox;
    m_yearCombo->setObjectName(QStringLiteral("examYearCombo"));
    m_yearCombo->setFixedHeight(kFieldHeight);
    m_yearCombo->setPlaceholderText(QStringLiteral("Any year (mixed)"));
    connect(m_yearCombo, &QComboBox::activated, this, [this](int index) {
        const QVariant year = m_yearCombo->itemData(index);
        // The "Any year (mixed)" entry carries a null value, which becomes an empty optional; the
        // other entries carry the year as a number.
        m_examYear = year.isNull() ? std::nullopt : std::optional<int>(year.toInt());
        redraw();
    });
    m_yearArea->addWidget(yearLoading);
    m_yearArea->addWidget(m_yearCombo);
    m_yearArea->addWidget(
        boxedNote(QStringLiteral("No years with questions for this exam yet."), QStringLiteral("noYearsNote")));
    // Keeps the stack from growing taller than its pages ask for.
    m_yearArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_yearSection = labelled(new SectionLabel(QStringLiteral("Exam Year"), false), m_yearArea,
                             smallGrey(QStringLiteral("Only years that have questions are listed.")));
    m_yearSection->setObjectName(QStringLiteral("examYearSection"));
    // Shown only for an external examination; hidden, it takes no room.
    m_yearRow = twoColumns(m_yearSection, nullptr);

    // Questions per subject and time limit.
    m_questionsEdit = new QLineEdit(QString::number(m_questionsPerSubject));
    m_questionsEdit->setObjectName(QStringLiteral("questionsPerSubjectEdit"));
    m_questionsEdit->setFixedHeight(kFieldHeight);
    // Text that is not a whole number, such as an empty field or "12a", counts as 20. redraw()
    // leaves this field alone, so what the user is typing is not overwritten by the fallback.
    connect(m_questionsEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int n = text.toInt(&ok);
        m_questionsPerSubject = ok ? n : 20;
        redraw();
    });
    QWidget *questionsBox = labelled(new SectionLabel(QStringLiteral("Questions per Subject"), true), m_questionsEdit,
                                     smallGrey(QStringLiteral("Total = per-subject × subjects selected")));
    auto *time = new QWidget;
    auto *timeRow = new QHBoxLayout(time);
    timeRow->setContentsMargins(0, 0, 0, 0);
    m_hoursCombo = new QComboBox;
    m_hoursCombo->setObjectName(QStringLiteral("hoursCombo"));
    m_hoursCombo->setFixedHeight(kFieldHeight);
    // The number is stored as item data beside its label, so the handler and redraw() work with
    // the value and not with the position in the list.
    for (int h : {0, 1, 2, 3})
        m_hoursCombo->addItem(QStringLiteral("%1 hrs").arg(h), h);
    m_minutesCombo = new QComboBox;
    m_minutesCombo->setObjectName(QStringLiteral("minutesCombo"));
    m_minutesCombo->setFixedHeight(kFieldHeight);
    for (int m : {0, 15, 30, 45, 60})
        m_minutesCombo->addItem(QStringLiteral("%1 mins").arg(m), m);
    connect(m_hoursCombo, &QComboBox::activated, this, [this](int index) {
        m_hours = index < 0 ? 0 : m_hoursCombo->itemData(index).toInt();
        redraw();
    });
    connect(m_minutesCombo, &QComboBox::activated, this, [this](int index) {
        m_minutes = index < 0 ? 0 : m_minutesCombo->itemData(index).toInt();
        redraw();
    });
    timeRow->addWidget(m_hoursCombo, 1);
    timeRow->addWidget(m_minutesCombo, 1);
    twoColumns(questionsBox, labelled(new SectionLabel(QStringLiteral("Time Limit"), false), time));
    fields->addLayout(grid);

    // Actions.
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *nav = ui::Navigator::of(this))
            nav->pop();
    });
    actions->addWidget(cancel);
    m_start = new QPushButton;
    m_start->setObjectName(QStringLiteral("startPracticeButton"));
    // Holds the width while a start is running, when the label and the arrow are taken away.
    m_start->setMinimumWidth(170);
    m_start->setLayoutDirection(Qt::RightToLeft); // the arrow after the label
    m_start->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; }"
                                          "QPushButton:disabled { background: %2; }")
                               .arg(ui::colors::kPrimary.name(), ui::colors::kPrimary.lighter(140).name()));
    // A layout inside the button places the busy indicator in its middle, over the spot where the
    // label stands otherwise.
    auto *startRow = new QHBoxLayout(m_start);
    startRow->setContentsMargins(0, 0, 0, 0);
    m_startBusy = new ui::BusyIndicator(nullptr, 18, 2.5, Qt::white);
    m_startBusy->setObjectName(QStringLiteral("startBusy"));
    startRow->addWidget(m_startBusy, 0, Qt::AlignCenter);
    connect(m_start, &QPushButton::clicked, this, [this] { startPractice(); });
    actions->addWidget(m_start);
    fields->addLayout(actions);
    column->addWidget(form);
}

void PracticeSetupScreen::showSetupMessage(const QString &text)
{
    ui::showSnackBar(this, text, 4000);
}

// Started without being awaited: a QCoro task begins at once and goes on when the returned object
// is dropped. On failure the error is logged and the subject list stays as it was, so an empty one
// leads to the note.
QCoro::Task<void> PracticeSetupScreen::loadSubjectsWithQuestions()
{
    QPointer<PracticeSetupScreen> self(this);
    // EXISTS tests for an active question without joining, so a subject with many questions is
    // still returned once.
    const auto rows = co_await db::AppDatabase::rawQuery(QString::fromUtf8(
        "SELECT s.id, s.name, s.category FROM subjects s WHERE s.is_active = 1 AND EXISTS ("
        "SELECT 1 FROM likely_questions q WHERE q.subject_id = s.id AND q.is_active = 1) "
        "ORDER BY s.sort_order, s.name"));
    if (!rows)
        logLine(QString::fromUtf8("Failed to load subjects: ") + rows.error());
    // The user may have left the screen during the query, and then no member may be touched.
    if (!self)
        co_return;
    if (rows)
        m_subjects = *rows;
    // Cleared after a failure as well, or the busy indicator would turn forever.
    m_loadingSubjects = false;
    rebuildSubjectChips();
    redraw();
}

// Brings the year list in line with the class level as it is on entry. m_yearRequest numbers the
// calls, so that of several overlapping queries only the newest changes the form. Levels that are
// not external exams need no query and just empty the list.
QCoro::Task<void> PracticeSetupScreen::loadExamYears()
{
    QPointer<PracticeSetupScreen> self(this);
    const QString level = m_classLevel.value_or(QString());
    if (!isExternalExamLevel(level)) {
        // A year list still on its way belongs to the earlier level.
        ++m_yearRequest;
        m_loadingYears = false;
        m_examYears.clear();
        m_examYear.reset();
        rebuildYearChoices();
        redraw();
        co_return;
    }
    // For example, picking JAMB starts request 1 and picking WAEC soon after starts request 2.
    // When the JAMB years arrive, 1 no longer equals 2 and they are dropped, whichever answer
    // comes first.
    const int request = ++m_yearRequest;
    m_loadingYears = true;
    redraw();
    QVariantList params;
    params << level;
    const auto rows = co_await db::AppDatabase::rawQuery(
        QString::fromUtf8("SELECT DISTINCT exam_year FROM likely_questions WHERE exam_year IS NOT NULL "
                          "AND is_active = 1 AND class_level = ? ORDER BY exam_year DESC"),
        params);
    if (!rows)
        logLine(QString::fromUtf8("Failed to load years: ") + rows.error());
    // A list that arrives after the level changed again is dropped: the
    // newer request brings the right one.
    if (!self || request != m_yearRequest)
        co_return;
    m_examYears.clear();
    if (rows) {
        for (const db::Row &row : *rows)
            m_examYears << row.value(QString::fromUtf8("exam_year")).toInt();
    }
    // A year chosen under the earlier level is kept if the new list has it too, and otherwise
    // falls back to any year.
    if (m_examYear && !m_examYears.contains(*m_examYear))
        m_examYear.reset();
    m_loadingYears = false;
    rebuildYearChoices();
    redraw();
}

// Checks the choices, has the session created and hands over to the question screen.
// createPracticeSession() expects a subject and a class level, so both are checked before it is
// called.
QCoro::Task<void> PracticeSetupScreen::startPractice()
{
    // Ignores a second click while a start is waiting, which would otherwise create a second
    // session.
    if (m_starting)
        co_return;
    if (m_selectedSubjectIds.isEmpty()) {
        showSetupMessage(QString::fromUtf8("Please select at least one subject"));
        co_return;
    }
    if (!m_classLevel) {
        showSetupMessage(QString::fromUtf8("Please select a class level"));
        co_return;
    }
    // Set only after the checks, so a refused start leaves the button usable.
    m_starting = true;
    redraw();

    QPointer<PracticeSetupScreen> self(this);
    // The choices are copied before the wait. What the user changes in the form meanwhile has no
    // effect on the session being created.
    PracticeSetupChoices choices;
    choices.selectedSubjectIds = m_selectedSubjectIds;
    choices.classLevel = m_classLevel;
    choices.examYear = m_examYear;
    choices.questionsPerSubject = m_questionsPerSubject;
    choices.practiceMode = m_practiceMode;
    choices.hours = m_hours;
    choices.minutes = m_minutes;
    choices.subjects = m_subjects;
    const auto started = co_await createPracticeSession(choices);
    // Logged before the check of the screen, so that a failure is on record even when the user has
    // already left.
    if (!started) {
        logLine(QString::fromUtf8("Practice setup error: ") + started.error());
        logLine(QString::fromUtf8("Stack trace: not available"));
    }
    if (!self)
        co_return;
    // Reset ahead of the two failure branches, whose redraw() then brings the button back for
    // another try.
    m_starting = false;
    if (!started) {
        redraw();
        showSetupMessage(QString::fromUtf8("Failed to start practice: ") + started.error());
        co_return;
    }
    // The call worked but found no question for any subject. Nothing was stored, so the user can
    // change the form and start again.
    if (!started->has_value()) {
        redraw();
        showSetupMessage(QString::fromUtf8("No questions available for the selected subjects and class level."));
        co_return;
    }
    if (auto *nav = ui::Navigator::of(this))
        nav->replace(new QuestionScreen(**started));
}

// removeOne() returns false when the id was not in the list, and only then is it added. The list
// thus stays free of duplicates and in the order of selection: picking 3, then 7, then 3 twice
// more gives 7, 3.
void PracticeSetupScreen::toggleSubject(qint64 id)
{
    if (!m_selectedSubjectIds.removeOne(id))
        m_selectedSubjectIds.append(id);
    redraw();
}

// The level has to be stored first, since loadExamYears() reads it from the member. Switching
// between two external exams keeps the chosen year for now; loadExamYears() decides about it once
// the new list is there.
void PracticeSetupScreen::chooseClassLevel(int index)
{
    m_classLevel = m_classCombo->itemData(index).toString();
    if (!isExternalExamLevel(*m_classLevel)) {
        m_examYear.reset();
        m_examYears.clear();
        rebuildYearChoices();
    }
    redraw();
    loadExamYears();
}

void PracticeSetupScreen::rebuildSubjectChips()
{
    // Deleting a chip also takes it out of the layout, so the old views need no removal by hand.
    qDeleteAll(m_chipViews);
    m_chipViews.clear();
    for (const db::Row &subject : std::as_const(m_subjects)) {
        const qint64 id = subject.value(QStringLiteral("id")).toLongLong();
        auto *chip = new SubjectChip(subject.value(QStringLiteral("name")).toString(), m_chips);
        // redraw() reads the id back from this name, so the prefix must keep its single underscore
        // right before the number.
        chip->setObjectName(QStringLiteral("subjectChip_%1").arg(id));
        connect(chip, &SubjectChip::clicked, this, [this, id] { toggleSubject(id); });
        m_chips->layout()->addWidget(chip);
        m_chipViews << chip;
    }
}

// Refills the drop-down from m_examYears. Clearing loses the current index, so callers follow up
// with redraw(), which selects the right entry again.
void PracticeSetupScreen::rebuildYearChoices()
{
    m_yearCombo->clear();
    if (m_examYears.isEmpty())
        return;
    // Comes first, so that index 0 means no particular year; redraw() relies on this.
    m_yearCombo->addItem(QStringLiteral("Any year (mixed)"), QVariant());
    for (int year : std::as_const(m_examYears))
        m_yearCombo->addItem(QString::number(year), year);
}

// Writes the state of the form to its widgets and changes no state itself, so it can be called
// after any change, however small. A change to a field shows on screen only after this has run.
void PracticeSetupScreen::redraw()
{
    m_selectedCount->setVisible(!m_selectedSubjectIds.isEmpty());
    m_selectedCount->setText(QStringLiteral("%1 selected").arg(m_selectedSubjectIds.size()));
    // Loading is tested before emptiness, since the list is empty during the first load too and
    // the note would show too early.
    m_subjectsArea->setCurrentIndex(m_loadingSubjects ? 0 : (m_subjects.isEmpty() ? 2 : 1));
    for (SubjectChip *chip : std::as_const(m_chipViews)) {
        // Takes what follows the underscore: "subjectChip_12" gives 12.
        const qint64 id = chip->objectName().section(u'_', 1).toLongLong();
        chip->setSelected(m_selectedSubjectIds.contains(id));
    }

    // Index -1 brings back the placeholder while no level is chosen.
    const int classIndex = m_classLevel ? m_classCombo->findData(*m_classLevel) : -1;
    m_classCombo->setCurrentIndex(classIndex);
    m_examOption->setGroupValue(m_practiceMode);
    m_practiceOption->setGroupValue(m_practiceMode);

    m_yearRow->setVisible(isExternalExamLevel(m_classLevel.value_or(QString())));
    m_yearArea->setCurrentIndex(m_loadingYears ? 0 : (m_examYears.isEmpty() ? 2 : 1));
    // With the years 2023 and 2021 listed and 2021 chosen, the index is 2, because "Any year"
    // stands at 0. Without a chosen year it is 0, and with no list at all -1.
    m_yearCombo->setCurrentIndex(m_examYears.isEmpty() ? -1
                                 : m_examYear        ? m_yearCombo->findData(*m_examYear)
                                                     : 0);

    // The values are looked up by item data: 30 minutes is the third entry and gives index 2.
    m_hoursCombo->setCurrentIndex(m_hoursCombo->findData(m_hours));
    m_minutesCombo->setCurrentIndex(m_minutesCombo->findData(m_minutes));

    // While a start runs, the button is disabled and shows the busy indicator alone, without label
    // or arrow.
    m_start->setEnabled(!m_starting);
    m_start->setText(m_starting ? QString() : QStringLiteral("Start Practice"));
    m_start->setIcon(m_starting ? QIcon() : ui::materialIcon(QStringLiteral("arrow_forward"), Qt::white, 18));
    m_startBusy->setVisible(m_starting);
}

void PracticeSetupScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The width of the whole window decides, not that of the form: 1500 gives side margins of 40,
    // while exactly 1400 still gives 24. The top and bottom margins stay the same.
    const int margin = window()->width() > 1400 ? 40 : 24;
    m_formColumn->layout()->setContentsMargins(margin, 24, margin, 24);
}

} // namespace tavimo::practice
