/*
 * Shows a page for filtering and searching past exam questions and draws the matches as a grid of
 * cards. The filter fields and the search box write into one shared state object and then call
 * refresh, which sets the widgets from that state. The filter choices are loaded once, at
 * construction, and a spinner page stands in until they arrive. A search fixes its query, waits
 * for the rows and hands them to the grid, which builds cards as their cells come into view. The
 * window's width decides margins, field arrangement and grid columns.
 */
#include "questions/question_bank_screen.h"

#include "platform/logging.h"
#include "questions/display_labels.h"
#include "ui/app_bar.h"
#include "ui/material_icons.h"
#include "questions/progress_ring.h"
#include "questions/question_bank_card.h"
#include "questions/question_bank_grid.h"
#include "ui/app_theme.h"
#include "ui/busy_indicator.h"
#include "ui/navigator.h"
#include "ui/side_column_host.h"
#include "ui/snack_bar.h"
#include "ui/wrap_label.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace tavimo::questions {
namespace {

// The gap goes to the grid, which uses it both between columns and between rows. The field spacing
// is shared by the filter block, the fields inside it and its two buttons. The snack bar time is
// in milliseconds.
constexpr int kCardSpacing = 14;
constexpr int kFieldSpacing = 12;
constexpr int kSnackMs = 4000;

// Plain text format keeps markup characters in a text from being read as rich text. That also
// covers labels whose text is set later, such as the result count.
QLabel *textLabel(const QString &text, const QString &name, const QString &style, QWidget *parent)
{
    auto *label = new ui::WrapLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

// The first entry of each combo box is added without data, so choosing "Any subject" gives
// nullopt, meaning no filter. An entry whose data is an empty string would still count as a
// choice, because only the validity of the data is tested.
std::optional<QString> textData(const QComboBox *combo)
{
    const QVariant data = combo->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toString();
}

} // namespace

// The state is a child of the screen and is destroyed with it. The order below matters: refresh
// touches widgets made by buildContent, and the loading coroutine ends by filling those same
// widgets, so both come after the whole page is built.
QuestionBankScreen::QuestionBankScreen(QWidget *parent) : QWidget(parent), m_state(new QuestionBankScreenState(this))
{
    setObjectName(QStringLiteral("questionBankScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFC));
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAppBar());

    // Page 0 is the spinner and page 1 the content. refresh picks between them by index, so they
    // must be added in this order.
    m_body = new QStackedWidget(this);
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ui::BusyIndicator(loading, 36, 3, ui::colors::kPrimary);
    spinner->setObjectName(QStringLiteral("filtersSpinner"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    // The content page appears once the first load is done, and the
    // promotion column stands beside it at any window width.
    m_body->addWidget(new ui::SideColumnHost(buildContent(), 0, ui::SideColumnHost::kColumnWidth, m_body));
    layout->addWidget(m_body, 1);

    // One step of 12 degrees each 30 ms makes a full turn in 30 steps, or 900 ms. The remainder
    // takes the angle from 348 back to 0.
    m_searchSpin.setInterval(30);
    connect(&m_searchSpin, &QTimer::timeout, this, [this] {
        m_searchTurn = (m_searchTurn + 12) % 360;
        updateSearchButton();
    });

    refresh();
    loadQuestionBankFilters();
}

QWidget *QuestionBankScreen::buildAppBar()
{
    auto *bar = new ui::AppBar(QStringLiteral("Past Questions"), Qt::white, bank::kTextDark, ui::AppBar::Back::Shown, this);
    // With no navigator around the screen, a click on the back button does nothing.
    connect(bar, &ui::AppBar::backClicked, this, [this] {
        if (ui::Navigator *navigator = ui::Navigator::of(this))
            navigator->pop();
    });
    QToolButton *clear = bar->addAction(QStringLiteral("clearFiltersAction"), QStringLiteral("refresh"),
                                        QStringLiteral("Clear filters"));
    connect(clear, &QToolButton::clicked, this, &QuestionBankScreen::clearQuestionBankFilters);
    return bar;
}

// Builds the scrolling page from top to bottom: header, filter block, count line, then the grid
// and the empty state, of which refresh shows at most one. m_scroll is set first because
// eventFilter reads it as soon as the filters are installed.
QWidget *QuestionBankScreen::buildContent()
{
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("bankScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so a wider window also widens the grid and its
    // cells.
    m_scroll->setWidgetResizable(true);
    // What cannot narrow further in a small window scrolls sideways inside
    // the page rather than being cut at its edge.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("bankContent"));
    content->setStyleSheet(QStringLiteral("#bankContent { background: #FAFAFC; }"));
    m_contentLayout = new QVBoxLayout(content);
    m_contentLayout->setSpacing(20);

    // Header: heading, line and search box.
    auto *header = new QWidget(content);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    headerLayout->addWidget(textLabel(QStringLiteral("Exam Question Bank"), QStringLiteral("bankHeading"),
                                      QStringLiteral("font-size: 26px; font-weight: 700; color: %1;")
                                          .arg(ui::colors::kPurple900.name()),
                                      header));
    headerLayout->addWidget(textLabel(QStringLiteral("Search across past questions by subject, class, or exam category."),
                                      QStringLiteral("bankSubheading"),
                                      QStringLiteral("font-size: 14px; color: %1;").arg(bank::kTextGrey.name()), header));
    headerLayout->addSpacing(10);
    m_searchBox = new QLineEdit(header);
    m_searchBox->setObjectName(QStringLiteral("bankSearchBox"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search questions..."));
    m_searchBox->addAction(ui::materialIcon(QStringLiteral("search"), bank::kTextGrey, 18), QLineEdit::LeadingPosition);
    m_searchClear = m_searchBox->addAction(ui::materialIcon(QStringLiteral("close"), bank::kTextGrey, 16), QLineEdit::TrailingPosition);
    m_searchClear->setObjectName(QStringLiteral("searchClearButton"));
    m_searchBox->setStyleSheet(QStringLiteral("QLineEdit { font-size: 14px; padding: 8px; border-radius: 8px; }"));
    // Typing stores the text and lets refresh show or hide the clear icon. It starts no search:
    // that waits for the Search button.
    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state->searchText = text;
        refresh();
    });
    // Clearing the box emits textChanged, whose handler calls refresh, and that hides this icon
    // again.
    connect(m_searchClear, &QAction::triggered, this, [this] {
        m_state->searchText.clear();
        m_searchBox->clear();
    });
    headerLayout->addWidget(m_searchBox, 0, Qt::AlignLeft);
    m_contentLayout->addWidget(header);

    m_contentLayout->addWidget(buildFilterBlock(content));

    // Count line.
    m_countRow = new QWidget(content);
    auto *countLayout = new QHBoxLayout(m_countRow);
    countLayout->setContentsMargins(0, 0, 0, 0);
    m_countLabel = textLabel(QString(), QStringLiteral("resultCount"),
                             QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(bank::kTextDark.name()),
                             m_countRow);
    countLayout->addWidget(m_countLabel);
    countLayout->addStretch(1);
    auto *clearLink = new QPushButton(QStringLiteral("Clear filters"), m_countRow);
    clearLink->setObjectName(QStringLiteral("clearFiltersLink"));
    clearLink->setCursor(Qt::PointingHandCursor);
    clearLink->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 4px;"
                                            " font-weight: 600; }"
                                            "QPushButton:hover { text-decoration: underline; background: transparent; }")
                                 .arg(ui::colors::kPrimary.name()));
    connect(clearLink, &QPushButton::clicked, this, &QuestionBankScreen::clearQuestionBankFilters);
    countLayout->addWidget(clearLink);
    m_contentLayout->addWidget(m_countRow);

    m_grid = new QuestionBankGrid(QuestionBankCard::kHeight, kCardSpacing, content);
    m_grid->setObjectName(QStringLiteral("resultsGrid"));
    // The grid can move, resize or appear without the scroll bar changing its value, for example
    // when a filter field above it is hidden. Watching its events lets eventFilter build the cards
    // that such a change brings into view.
    m_grid->installEventFilter(this);
    m_contentLayout->addWidget(m_grid);

    m_emptyState = buildEmptyState(content);
    // The stretch of 1 gives the empty state all the spare height while it is shown. Once it is
    // hidden, the spacer added after it takes that height, so the rows above stay at the top and
    // are not spread out.
    m_contentLayout->addWidget(m_emptyState, 1);
    m_contentLayout->addStretch(0);

    m_scroll->setWidget(content);
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &QuestionBankScreen::buildVisibleCards);
    return m_scroll;
}

// Makes the four combo boxes without entries, as the choices come later through fillFilterFields.
// Three of the fields go into a grid that arrangeFilterFields lays out again as the width changes.
// The year field stands below that grid, directly in the block's own layout, and applyWidth relies
// on that.
QWidget *QuestionBankScreen::buildFilterBlock(QWidget *parent)
{
    auto *block = new QFrame(parent);
    block->setObjectName(QStringLiteral("filterBlock"));
    // The selector names the block, so the border and the white background are not inherited by
    // the labels and fields inside it.
    block->setStyleSheet(QStringLiteral("#filterBlock { background: white; border: 1px solid %1; border-radius: 12px; }")
                             .arg(bank::kBorderGrey.name()));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(kFieldSpacing);
    auto *caption = new QWidget(block);
    auto *captionLayout = new QHBoxLayout(caption);
    captionLayout->setContentsMargins(0, 0, 0, 0);
    captionLayout->setSpacing(6);
    auto *tune = new QLabel(caption);
    tune->setPixmap(ui::materialPixmap(QStringLiteral("tune"), ui::colors::kPrimary, 16, devicePixelRatioF()));
    captionLayout->addWidget(tune);
    captionLayout->addWidget(textLabel(QStringLiteral("FILTERS"), QStringLiteral("filtersCaption"),
                                       QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;")
                                           .arg(ui::colors::kPrimary.name()),
                                       caption));
    captionLayout->addStretch(1);
    layout->addWidget(caption);

    auto makeCombo = [block](const QString &name) {
        auto *combo = new QComboBox(block);
        combo->setObjectName(name);
        // The preferred width comes from a length of 8 characters and not from the longest entry,
        // so a long subject name cannot force its column wider. Long names are cut with an
        // ellipsis in the open list as well.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (auto *view = qobject_cast<QListView *>(combo->view()))
            view->setTextElideMode(Qt::ElideRight);
        return combo;
    };
    m_categoryCombo = makeCombo(QStringLiteral("examCategoryField"));
    m_subjectCombo = makeCombo(QStringLiteral("subjectField"));
    m_levelCombo = makeCombo(QStringLiteral("classLevelField"));
    m_yearCombo = makeCombo(QStringLiteral("examYearField"));
    m_categoryField = buildFilterField(m_categoryCombo, QStringLiteral("category"), QStringLiteral("Exam Category"), block);
    m_subjectField = buildFilterField(m_subjectCombo, QStringLiteral("book"), QStringLiteral("Subject"), block);
    m_levelField = buildFilterField(m_levelCombo, QStringLiteral("school"), QStringLiteral("Class Level"), block);
    m_yearField = buildFilterField(m_yearCombo, QStringLiteral("calendar_today"), QStringLiteral("Exam Year"), block);

    m_fieldsHost = new QWidget(block);
    m_fieldsGrid = new QGridLayout(m_fieldsHost);
    m_fieldsGrid->setContentsMargins(0, 0, 0, 0);
    m_fieldsGrid->setSpacing(kFieldSpacing);
    layout->addWidget(m_fieldsHost);
    layout->addWidget(m_yearField, 0, Qt::AlignLeft);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(kFieldSpacing);
    m_searchButton = new QPushButton(QStringLiteral("Search"), block);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    m_searchButton->setCursor(Qt::PointingHandCursor);
    m_searchButton->setIconSize(QSize(18, 18));
    m_searchButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                                 " border-radius: 8px; padding: 10px 16px; font-weight: 600; font-size: 14px; }"
                                                 "QPushButton:hover { background: %2; }"
                                                 "QPushButton:disabled { background: %3; color: white; }")
                                      .arg(ui::colors::kPrimary.name(), ui::colors::kPurple700.name(),
                                           ui::colors::kPurple100.name()));
    connect(m_searchButton, &QPushButton::clicked, this, [this] { searchQuestionBank(); });
    buttons->addWidget(m_searchButton, 1);
    auto *reset = new QPushButton(ui::materialIcon(QStringLiteral("refresh"), ui::colors::kPrimary, 18), QStringLiteral("Reset"), block);
    reset->setObjectName(QStringLiteral("resetButton"));
    reset->setCursor(Qt::PointingHandCursor);
    reset->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1;"
                                        " border-radius: 8px; padding: 9px 18px; font-weight: 600; font-size: 14px; }"
                                        "QPushButton:hover { background: %2; }")
                             .arg(ui::colors::kPrimary.name(), ui::colors::kPurple50.name()));
    connect(reset, &QPushButton::clicked, this, &QuestionBankScreen::clearQuestionBankFilters);
    buttons->addWidget(reset);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // The four combo boxes must exist by now. They are still empty, so connecting them sets off no
    // handler.
    connectFilterFields();
    return block;
}

// Wraps a combo box and its caption in one box and returns the box. Callers place, show and hide
// that box, so the caption goes along with its field. The box is named after the field:
// "subjectField" gives "subjectFieldBox".
QWidget *QuestionBankScreen::buildFilterField(QComboBox *field, const QString &iconName, const QString &caption,
                                              QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(field->objectName() + QStringLiteral("Box"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(5);
    auto *iconLabel = new QLabel(box);
    iconLabel->setPixmap(ui::materialPixmap(iconName, bank::kTextGrey, 14, devicePixelRatioF()));
    captionRow->addWidget(iconLabel);
    captionRow->addWidget(textLabel(caption.toUpper(), QString(),
                                    QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 0.5px;")
                                        .arg(bank::kTextGrey.name()),
                                    box));
    captionRow->addStretch(1);
    layout->addLayout(captionRow);
    field->setParent(box);
    field->setStyleSheet(QStringLiteral("QComboBox { font-size: 14px; padding: 7px 10px; border-radius: 8px; }"
                                        "QComboBox::drop-down { border: none; width: 28px; }"
                                        "QComboBox::down-arrow { image: url(%1);"
                                        " width: 18px; height: 18px; }")
                            .arg(ui::materialIconPath(QStringLiteral("expand_more"))));
    layout->addWidget(field);
    return box;
}

// The equal stretches at the top and bottom keep the picture and texts in the middle of whatever
// height the page gives, which is at least 220 pixels.
QWidget *QuestionBankScreen::buildEmptyState(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("emptyState"));
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    empty->setMinimumHeight(220);
    auto *layout = new QVBoxLayout(empty);
    layout->addStretch(1);
    auto *picture = new QLabel(empty);
    picture->setPixmap(ui::materialPixmap(QStringLiteral("quiz"), QColor(0xD6, 0xD6, 0xD6), 72, devicePixelRatioF()));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    // The texts take the whole width and centre their lines: a wrapped label
    // placed at its preferred width is given too few lines' height, and then
    // cuts its text and lies over the one above.
    for (const auto &[text, name, style] :
         {std::tuple{QStringLiteral("No questions yet"), QStringLiteral("emptyTitle"),
                     QStringLiteral("font-size: 17px; font-weight: 600; color: %1;").arg(bank::kTextGrey.name())},
          std::tuple{QStringLiteral("Use the filters above to search"), QStringLiteral("emptyHint"),
                     QStringLiteral("font-size: 13px; color: #9E9E9E;")}}) {
        QLabel *label = textLabel(text, name, style, empty);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return empty;
}

// --- Filters ----------------------------------------------------------------

QCoro::Task<void> QuestionBankScreen::loadQuestionBankFilters()
{
    // The screen may be closed and destroyed during the wait. After co_await the pointer is
    // checked before any member is touched, since `this` would no longer be valid.
    QPointer<QuestionBankScreen> self(this);
    const QuestionBankFilters filters = co_await fetchQuestionBankFilters();
    if (!self)
        co_return;
    // An error is logged but does not end the loading. The lists are taken as they came, and the
    // spinner gives way to the page in either case. A field whose list is empty is then hidden,
    // and the search box can still be used.
    if (!filters.error.isEmpty())
        logLine(QString::fromUtf8("Error loading filter data: ") + filters.error);
    m_state->categories = filters.categories;
    m_state->subjects = filters.subjects;
    m_state->classLevels = filters.classLevels;
    m_state->years = filters.years;
    m_state->loadingFilters = false;
    fillFilterFields();
    refresh();
}

void QuestionBankScreen::fillFilterFields()
{
    // Clearing a combo box and adding its first entry both change the current index. Without the
    // blockers, each refill would run the handlers and write into the state while the lists are
    // half filled.
    const QSignalBlocker b1(m_categoryCombo), b2(m_subjectCombo), b3(m_levelCombo), b4(m_yearCombo);
    m_categoryCombo->clear();
    // This entry carries no data, which textData reads as no filter. It must stay at index 0,
    // because clearing the filters selects that index. The other three combo boxes follow the same
    // rule.
    m_categoryCombo->addItem(QStringLiteral("Any category"));
    for (const QString &category : std::as_const(m_state->categories))
        m_categoryCombo->addItem(examCategoryLabel(category), category);
    m_subjectCombo->clear();
    m_subjectCombo->addItem(QStringLiteral("Any subject"));
    // The second part of the pair is both the text shown and the value stored as the filter.
    for (const auto &subject : std::as_const(m_state->subjects))
        m_subjectCombo->addItem(subject.second, subject.second);
    m_levelCombo->clear();
    m_levelCombo->addItem(QStringLiteral("Any level"));
    for (const QString &level : std::as_const(m_state->classLevels))
        m_levelCombo->addItem(bankClassLevelLabel(level), level);
    m_yearCombo->clear();
    m_yearCombo->addItem(QStringLiteral("Any year"));
    for (const int year : std::as_const(m_state->years))
        m_yearCombo->addItem(QString::number(year), year);
    // Which fields appear depends on the lists just loaded, even if the width has not changed.
    // Forgetting the arrangement makes applyWidth see a difference and lay the fields out again.
    m_arrangement = Arrangement::Unset;
    applyWidth();
}

// Each handler copies its choice into the state and redraws. None of them starts a search, so the
// results on show stay as they are until the Search button is pressed.
void QuestionBankScreen::connectFilterFields()
{
    connect(m_categoryCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_state->examCategory = textData(m_categoryCombo);
        // Years belong to the external examinations only.
        if (!m_state->categoryHasYears()) {
            m_state->examYear.reset();
            // The year is dropped here so that a field which is now hidden cannot go on narrowing
            // the search. The blocker keeps the year's own handler from running and calling
            // refresh an extra time.
            const QSignalBlocker blocker(m_yearCombo);
            m_yearCombo->setCurrentIndex(0);
        }
        refresh();
    });
    connect(m_subjectCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_state->subject = textData(m_subjectCombo);
        refresh();
    });
    connect(m_levelCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_state->classLevel = textData(m_levelCombo);
        refresh();
    });
    connect(m_yearCombo, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant year = m_yearCombo->currentData();
        m_state->examYear = year.isValid() ? std::optional<int>(year.toInt()) : std::nullopt;
        refresh();
    });
}

// Lays out the fields that have choices, in the order category, level, subject, and hides the
// rest. It can run any number of times, as it first empties the grid.
void QuestionBankScreen::arrangeFilterFields(Arrangement arrangement)
{
    // The items only wrap the fields, which stay; the items themselves are ours.
    while (QLayoutItem *item = m_fieldsGrid->takeAt(0))
        delete item;
    // Three is the most columns an arrangement uses. A stretch left over from OneRow would keep
    // columns 1 and 2 wide when empty, and a stacked field would get about a third of the width.
    for (int column = 0; column < 3; ++column)
        m_fieldsGrid->setColumnStretch(column, 0);

    QList<QWidget *> fields;
    if (!m_state->categories.isEmpty())
        fields << m_categoryField;
    if (!m_state->classLevels.isEmpty())
        fields << m_levelField;
    if (!m_state->subjects.isEmpty())
        fields << m_subjectField;
    m_categoryField->setVisible(!m_state->categories.isEmpty());
    m_levelField->setVisible(!m_state->classLevels.isEmpty());
    m_subjectField->setVisible(!m_state->subjects.isEmpty());

    switch (arrangement) {
    case Arrangement::OneRow:
        for (int i = 0; i < fields.size(); ++i) {
            m_fieldsGrid->addWidget(fields[i], 0, i);
            m_fieldsGrid->setColumnStretch(i, 1);
        }
        break;
    case Arrangement::TwoAndOne: {
        // Exam Category and Class Level side by side, Subject below them.
        QList<QWidget *> top = fields;
        top.removeAll(m_subjectField);
        for (int i = 0; i < top.size(); ++i) {
            m_fieldsGrid->addWidget(top[i], 0, i);
            m_fieldsGrid->setColumnStretch(i, 1);
        }
        // The subject spans the columns used above it: two when category and level are both
        // present, one when just one of them is. With neither, it stands alone in column 0, which
        // then needs its own stretch.
        if (fields.contains(m_subjectField))
            m_fieldsGrid->addWidget(m_subjectField, 1, 0, 1, qMax(1, int(top.size())));
        if (top.isEmpty())
            m_fieldsGrid->setColumnStretch(0, 1);
        break;
    }
    case Arrangement::Stacked:
    case Arrangement::Unset:
        for (int i = 0; i < fields.size(); ++i)
            m_fieldsGrid->addWidget(fields[i], i, 0);
        m_fieldsGrid->setColumnStretch(0, 1);
        break;
    }
    // An empty host is hidden so that it takes no room or spacing in the block.
    m_fieldsHost->setVisible(!fields.isEmpty());
    m_arrangement = arrangement;
}

// --- Width rules ------------------------------------------------------------

void QuestionBankScreen::applyWidth()
{
    // The limits apply to the whole window, not to this page, which shares the window with the
    // side column. At 1200 the fields stand as TwoAndOne, the grid has two columns and the search
    // box fills the row. At 1400 the fields go into one row, while the wider margin begins at
    // 1401.
    const int w = window()->width();
    const int margin = w > 1400 ? 40 : 24;
    m_contentLayout->setContentsMargins(margin, 24, margin, 32);

    const Arrangement arrangement =
        w >= 1400 ? Arrangement::OneRow : (w >= 1100 ? Arrangement::TwoAndOne : Arrangement::Stacked);
    // The fields are laid out again only when the width crosses a limit or fillFilterFields has
    // reset the arrangement, and not on each pixel of a drag.
    if (arrangement != m_arrangement)
        arrangeFilterFields(arrangement);

    // A fixed width sets both the minimum and the maximum, so the other branch has to undo both.
    // An empty alignment lets the field fill the row, where AlignLeft would keep it at its
    // preferred width.
    if (w >= 1400) {
        m_yearField->setFixedWidth(300);
    } else {
        m_yearField->setMinimumWidth(0);
        m_yearField->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The cast holds because buildFilterBlock makes the year field a direct child of the block,
    // whose layout is a QVBoxLayout. The search box below depends on its header in the same way.
    auto *blockLayout = static_cast<QVBoxLayout *>(m_yearField->parentWidget()->layout());
    blockLayout->setAlignment(m_yearField, w >= 1400 ? Qt::AlignLeft : Qt::Alignment());

    auto *headerLayout = static_cast<QVBoxLayout *>(m_searchBox->parentWidget()->layout());
    if (w > 1200) {
        m_searchBox->setMaximumWidth(420);
        m_searchBox->setMinimumWidth(420);
        headerLayout->setAlignment(m_searchBox, Qt::AlignLeft);
    } else {
        m_searchBox->setMinimumWidth(0);
        m_searchBox->setMaximumWidth(QWIDGETSIZE_MAX);
        headerLayout->setAlignment(m_searchBox, Qt::Alignment());
    }

    m_grid->setColumns(w >= 1100 ? 2 : 1);
    // A change of columns moves cells to other rows, so some without a card may now be in view.
    buildVisibleCards();
}

void QuestionBankScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

// Builds cards when the grid or the viewport changes its place, size or visibility. The event is
// not consumed: it still reaches the watched widget, whose geometry is already the new one when a
// Resize or Move arrives.
bool QuestionBankScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_grid || watched == m_scroll->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        buildVisibleCards();
    return QWidget::eventFilter(watched, event);
}

// --- Drawing the state ------------------------------------------------------

void QuestionBankScreen::refresh()
{
    m_body->setCurrentIndex(m_state->loadingFilters ? 0 : 1);
    m_yearField->setVisible(!m_state->years.isEmpty() && m_state->categoryHasYears());
    m_searchClear->setVisible(!m_state->searchText.isEmpty());

    // The disabled button keeps a second search from starting while one is running.
    m_searchButton->setEnabled(!m_state->searching);
    // Starting a running timer again would restart its interval, and calls to refresh in quick
    // succession, as while typing, would hold up the spinner.
    if (m_state->searching && !m_searchSpin.isActive())
        m_searchSpin.start();
    else if (!m_state->searching)
        m_searchSpin.stop();
    updateSearchButton();

    const qsizetype count = m_state->results.size();
    m_countRow->setVisible(count > 0);
    // One match reads "1 result" and two read "2 results". The row is hidden at zero.
    m_countLabel->setText(QString::number(count) + QStringLiteral(" result") + (count == 1 ? QString() : QStringLiteral("s")));
    m_grid->setVisible(count > 0);
    // The empty state stays away during a search, so "No questions yet" does not appear while an
    // answer is awaited. Earlier results remain visible until the new ones replace them.
    m_emptyState->setVisible(count == 0 && !m_state->searching);
}

// Called by refresh and, while a search runs, by the spin timer, which redraws the ring at its new
// angle each time.
void QuestionBankScreen::updateSearchButton()
{
    if (!m_state->searching) {
        m_searchButton->setText(QStringLiteral("Search"));
        m_searchButton->setIcon(ui::materialIcon(QStringLiteral("search"), Qt::white, 18));
        return;
    }
    m_searchButton->setText(QStringLiteral("Searching..."));
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels and drawn in logical ones. At a ratio of 1.5 it is 27
    // pixels wide, and the ring is still painted in an 18 by 18 square.
    QPixmap frame(qRound(18 * ratio), qRound(18 * ratio));
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    paintProgressRing(painter, QRectF(0, 0, 18, 18), Qt::white, std::nullopt, m_searchTurn);
    painter.end();
    m_searchButton->setIcon(QIcon(frame));
}

// Hands the current results to the grid and builds the cards in view. The state must already hold
// the new results and the new searching flag.
void QuestionBankScreen::showResults()
{
    // The builder runs later, as cells are scrolled into view, so it keeps its own list. The
    // indexes then go on matching the grid's cells even after m_state->results has changed.
    const QList<QuestionBankRow> rows = m_state->results;
    QPointer<QuestionBankScreenState> state(m_state);
    m_grid->reset(int(rows.size()), [state, rows](int index, QWidget *parent) -> QWidget * {
        return buildQuestionBankCard(*state, rows.at(index), parent);
    });
    // refresh comes first because it makes the grid visible, and buildVisibleCards returns at once
    // for a hidden grid. adjustSize then gives the content its new height before the visible area
    // is measured.
    refresh();
    m_scroll->widget()->adjustSize();
    buildVisibleCards();
}

void QuestionBankScreen::buildVisibleCards()
{
    if (!m_grid || !m_grid->isVisible() || m_grid->count() == 0)
        return;
    QWidget *viewport = m_scroll->viewport();
    // The viewport's rectangle in the grid's own coordinates. If the grid starts 400 pixels down
    // the content and the page is scrolled by 1000, an 800 pixel high viewport covers 600 to 1400.
    // Cells that already have a card are skipped, so calling this often costs little.
    const QRect visible(m_grid->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    m_grid->buildVisible(visible);
}

// --- Search and clear -------------------------------------------------------

QCoro::Task<void> QuestionBankScreen::searchQuestionBank()
{
    // With no criterion at all, the search stops here with a hint, and the results on show are
    // left alone.
    if (m_state->criteria().isEmpty()) {
        ui::showSnackBar(this, QString::fromUtf8(kNeedCriterion), kSnackMs, ui::colors::kOrange);
        co_return;
    }
    m_state->searching = true;
    // Answers revealed in the earlier results are forgotten before the new search, and the signal
    // tells whatever listens to the state.
    m_state->revealedAnswerIds.clear();
    emit m_state->revealChanged();
    refresh();

    // Fixed before the wait: filter changes during the search do not touch it.
    const QuestionBankQuery query = buildQuestionBankQuery(m_state->criteria());
    QPointer<QuestionBankScreen> self(this);
    auto found = co_await runQuestionBankSearch(query);
    if (!self)
        co_return;
    if (!found) {
        logLine(QString::fromUtf8("Search error: ") + found.error());
        // After a failure the earlier results stay in the state, so refresh leaves their cards on
        // show and enables the button again.
        m_state->searching = false;
        refresh();
        ui::showSnackBar(this, QString::fromUtf8("Search error: ") + found.error(), kSnackMs, ui::SnackBarHost::kFailureColor);
        co_return;
    }
    const QList<QuestionBankRow> rows = std::move(found).value();
    // The call is not awaited. It receives the state through a QPointer, which becomes null if the
    // screen and its state are destroyed.
    loadQuestionBankImages(QPointer<QuestionBankScreenState>(m_state), rows);
    // Both fields are set before showResults, which reads the rows for the grid and, through
    // refresh, the flag for the button and the empty state.
    m_state->results = rows;
    m_state->searching = false;
    showResults();
    if (rows.isEmpty())
        ui::showSnackBar(this, QString::fromUtf8(kNothingFound), kSnackMs, ui::colors::kBlue);
}

// Puts the filters, the search text and the results back to nothing. The loaded lists of choices
// are kept, so the fields can be used again at once.
void QuestionBankScreen::clearQuestionBankFilters()
{
    m_state->examCategory.reset();
    m_state->subject.reset();
    m_state->classLevel.reset();
    m_state->examYear.reset();
    m_state->searchText.clear();
    {
        // The state was reset by hand above, so the widgets can follow in silence. Unblocked, each
        // one that changed would run its handler and its own refresh; the single call to
        // showResults at the end does that work once.
        const QSignalBlocker b1(m_categoryCombo), b2(m_subjectCombo), b3(m_levelCombo), b4(m_yearCombo),
            b5(m_searchBox);
        m_categoryCombo->setCurrentIndex(0);
        m_subjectCombo->setCurrentIndex(0);
        m_levelCombo->setCurrentIndex(0);
        m_yearCombo->setCurrentIndex(0);
        m_searchBox->clear();
    }
    m_state->results.clear();
    m_state->revealedAnswerIds.clear();
    // With no rows, the grid drops its cards and shrinks to zero height.
    showResults();
}

} // namespace tavimo::questions
