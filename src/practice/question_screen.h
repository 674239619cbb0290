#pragma once

#include "practice/practice_types.h"
#include "ui/focus_keeper.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTimer;

namespace tavimo::ui {
class FlowLayout;
}

namespace tavimo::practice {

class CalculatorDialog;

// The screen on which a learner takes one practice session: exam mode with a
// countdown and SUBMIT, or study mode with immediate feedback.
class QuestionScreen : public QWidget {
    Q_OBJECT
public:
    explicit QuestionScreen(PracticeSessionArgs args, QWidget *parent = nullptr);
    ~QuestionScreen() override;

    // Derived values.
    std::optional<SessionQuestion> currentQuestion() const;
    int answeredCount() const { return int(m_answers.size()); }
    int totalQuestionCount() const { return m_args.questionsBySubject.totalCount(); }
    bool allQuestionsAnswered() const { return answeredCount() == totalQuestionCount(); }

    // State, readable for tests.
    const PracticeSessionArgs &args() const { return m_args; }
    int remainingSeconds() const { return m_remainingSeconds; }
    const QHash<qint64, QString> &answers() const { return m_answers; }
    const QString &calculatorDisplay() const { return m_calculatorDisplay; }

    void startCountdown();
    void onCountdownTick();
    void selectOption(qint64 questionId, const QString &letter, const QString &correctOption);
    void goToNextQuestion();
    void goToPreviousQuestion();
    void jumpToQuestion(int index);
    void onSubjectTabChanged();
    QCoro::Task<void> submitSession();
    void onCalculatorKey(const QString &label);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Exam mode with a time limit: the countdown runs and ends the session.
    bool countsDown() const { return m_args.mode == u"exam" && m_args.timed; }
    // The question's first option that can be chosen, else nullptr.
    QWidget *firstOption() const;
    // Opens or closes a panel, taking the keyboard into it and back out.
    void setInstructionsShown(bool shown);
    void setCalculatorShown(bool shown);
    void restoreFocusAfterPanel(QWidget *focused, const QWidget *panel);
    QString currentSubject() const;
    int currentIndex() const;
    QList<SessionQuestion> currentList() const;
    void redraw();
    void rebuildQuestionView();
    void rebuildGrid();
    void buildGridCard();
    void placeOverlays();
    QCoro::Task<void> lookUpImage(QString key, QString fileName);
    QCoro::Task<void> preloadQuestionImages();

    QWidget *buildAppBar();
    QWidget *buildStatusBar();
    QWidget *buildInstructionsPanel();
    QWidget *buildCalculatorPanel();

    const PracticeSessionArgs m_args;
    // When the session was first stored (for a resumed one too), for a
    // session that must be stored anew; the opening's time when not known.
    const QString m_startedAt;
    int m_remainingSeconds = 0;
    QHash<qint64, QString> m_answers;
    QHash<qint64, bool> m_studyChecks;
    QHash<QString, int> m_currentIndexBySubject;
    QHash<QString, std::optional<QString>> m_localImagePaths;
    QSet<QString> m_pendingImageIds;
    bool m_showInstructions = false;
    bool m_showCalculator = false;
    QString m_calculatorDisplay;
    // A submission is saving; a submitted session is never saved again.
    bool m_submitting = false;
    bool m_submitted = false;
    // A save failed: once the time is up, SUBMIT retries it.
    bool m_saveFailed = false;
    bool m_preloadArranged = false;
    QString m_viewSignature;
    QString m_gridSignature;

    QTimer *m_countdown;
    QTabBar *m_tabs = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_answeredChip = nullptr;
    QLabel *m_timeChip = nullptr;
    QProgressBar *m_timeBar = nullptr;
    QLabel *m_noQuestions = nullptr;
    QWidget *m_content = nullptr;
    QScrollArea *m_questionScroll = nullptr;
    QWidget *m_gridPanel = nullptr;
    QWidget *m_gridCard = nullptr;
    QLabel *m_gridPosition = nullptr;
    ui::FlowLayout *m_gridFlow = nullptr;
    QList<QPushButton *> m_gridButtons;
    QPushButton *m_submit = nullptr;
    QWidget *m_instructions = nullptr;
    QWidget *m_calculatorOverlay = nullptr;
    QWidget *m_calculatorCard = nullptr;
    // What had the keyboard before a panel opened.
    ui::FocusKeeper::Holder m_focusBeforePanel;
    CalculatorDialog *m_calculator = nullptr;
};

// Seconds as "0h 30m 0s".
QString formatDuration(int seconds);

} // namespace tavimo::practice
