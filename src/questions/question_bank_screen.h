/*
 * Declares the page widget that joins the filter combo boxes, a search box and a result grid to
 * one QuestionBankScreenState. Loading the filter lists and searching are coroutines, so either
 * can finish after the call that began it has returned. The state object announces reveal and
 * picture changes by signal, but writing its plain fields, such as results or searching, emits
 * nothing, so whoever changes those must also see to the redraw.
 */
#pragma once

#include "questions/question_bank_state.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavimo::questions {

class QuestionBankGrid;

// The "Past Questions" page: filters and a search box over the stored
// questions, with their answers and explanations, outside any practice
// session. It reads the local store only.
class QuestionBankScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuestionBankScreen(QWidget *parent = nullptr);

    // Hands out the live object, not a copy, so a caller can change filters or results in place;
    // m_state has no initialiser here and must be set before the first call.
    QuestionBankScreenState &state() { return *m_state; }
    // Null until the grid has been created, because m_grid starts as nullptr.
    QuestionBankGrid *grid() const { return m_grid; }

    QCoro::Task<void> searchQuestionBank();
    void clearQuestionBankFilters();

    // Names of the snack-bar messages, for the screen and its tests.
    static constexpr const char *kNeedCriterion = "Please select at least one filter or enter a search term";
    static constexpr const char *kNothingFound = "No questions found matching your criteria";

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Unset equals none of the three real layouts, so while m_arrangement still holds it no layout
    // can be mistaken for the one in place.
    enum class Arrangement { Unset, Stacked, TwoAndOne, OneRow };

    QCoro::Task<void> loadQuestionBankFilters();
    QWidget *buildAppBar();
    QWidget *buildContent();
    QWidget *buildFilterBlock(QWidget *parent);
    QWidget *buildFilterField(QComboBox *field, const QString &iconName, const QString &caption, QWidget *parent);
    QWidget *buildEmptyState(QWidget *parent);
    void fillFilterFields();
    void connectFilterFields();
    void arrangeFilterFields(Arrangement arrangement);
    void applyWidth();
    void refresh();
    void showResults();
    void buildVisibleCards();
    void updateSearchButton();

    QuestionBankScreenState *m_state;

    QStackedWidget *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QAction *m_searchClear = nullptr;

    QComboBox *m_categoryCombo = nullptr;
    QComboBox *m_subjectCombo = nullptr;
    QComboBox *m_levelCombo = nullptr;
    QComboBox *m_yearCombo = nullptr;
    QWidget *m_categoryField = nullptr;
    QWidget *m_subjectField = nullptr;
    QWidget *m_levelField = nullptr;
    QWidget *m_yearField = nullptr;
    QWidget *m_fieldsHost = nullptr;
    QGridLayout *m_fieldsGrid = nullptr;
    Arrangement m_arrangement = Arrangement::Unset;

    QPushButton *m_searchButton = nullptr;
    QTimer m_searchSpin;
    int m_searchTurn = 0;

    QWidget *m_countRow = nullptr;
    QLabel *m_countLabel = nullptr;
    QuestionBankGrid *m_grid = nullptr;
    QWidget *m_emptyState = nullptr;
};

} // namespace tavimo::questions
