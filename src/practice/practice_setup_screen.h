/*
 * Declares a form widget whose choices live in plain members, readable through const getters,
 * while loading and starting are coroutines. State and view pointers sit in separate blocks, so
 * the getters answer without touching a child widget. The chip, option and control types are only
 * forward-declared, which is enough for pointers; code that calls into them needs their full
 * headers.
 */
#pragma once

#include "database/row.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tavimo::ui {
class BusyIndicator;
}

namespace tavimo::practice {

class PracticeModeOption;
class SubjectChip;

// The form on which the learner sets up a practice session: subjects, class
// level, mode, examination year, questions per subject and time limit. Start
// replaces this screen by the question screen of the new session.
class PracticeSetupScreen : public QWidget {
    Q_OBJECT
public:
    explicit PracticeSetupScreen(QWidget *parent = nullptr);

    // Each of these three coroutines can hand control back to its caller at a suspension, so a
    // return does not mean the work is done; co_await the task to know that.
    QCoro::Task<void> loadSubjectsWithQuestions();
    QCoro::Task<void> loadExamYears();
    QCoro::Task<void> startPractice();
    void showSetupMessage(const QString &text);

    // The state of the form, readable for tests.
    const QList<qint64> &selectedSubjectIds() const { return m_selectedSubjectIds; }
    const std::optional<QString> &classLevel() const { return m_classLevel; }
    const std::optional<int> &examYear() const { return m_examYear; }
    int questionsPerSubject() const { return m_questionsPerSubject; }
    const QString &practiceMode() const { return m_practiceMode; }
    bool starting() const { return m_starting; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm(QVBoxLayout *column);
    void toggleSubject(qint64 id);
    void chooseClassLevel(int index);
    void redraw();
    void rebuildSubjectChips();
    void rebuildYearChoices();

    // State.
    QList<qint64> m_selectedSubjectIds;
    std::optional<QString> m_classLevel;
    std::optional<int> m_examYear;
    int m_questionsPerSubject = 20;
    // Same default as PracticeSessionArgs::mode, which takes "exam" or "study".
    QString m_practiceMode = QStringLiteral("exam");
    int m_hours = 0;
    // With m_hours at 0 the initial limit is 30 * 60 = 1800 seconds.
    int m_minutes = 30;
    bool m_starting = false;
    // Starts true, unlike m_loadingYears, so a fresh screen already counts as loading its
    // subjects.
    bool m_loadingSubjects = true;
    bool m_loadingYears = false;
    db::Rows m_subjects;
    QList<int> m_examYears;
    int m_yearRequest = 0;

    // Views.
    QWidget *m_formColumn = nullptr;
    QLabel *m_selectedCount = nullptr;
    QStackedWidget *m_subjectsArea = nullptr;
    QWidget *m_chips = nullptr;
    QList<SubjectChip *> m_chipViews;
    QComboBox *m_classCombo = nullptr;
    PracticeModeOption *m_examOption = nullptr;
    PracticeModeOption *m_practiceOption = nullptr;
    QWidget *m_yearSection = nullptr;
    QWidget *m_yearRow = nullptr;
    QStackedWidget *m_yearArea = nullptr;
    QComboBox *m_yearCombo = nullptr;
    QLineEdit *m_questionsEdit = nullptr;
    QComboBox *m_hoursCombo = nullptr;
    QComboBox *m_minutesCombo = nullptr;
    QPushButton *m_start = nullptr;
    ui::BusyIndicator *m_startBusy = nullptr;
};

} // namespace tavimo::practice
