#pragma once

#include "practice/practice_types.h"

#include <QFrame>
#include <QImage>

#include <functional>
#include <optional>

namespace tavimo::practice {

// Question pictures are read at most 600 pixels on their long side and
// shown fitted into the box of the question card.
inline constexpr int kQuestionPictureSide = 600;
inline constexpr QSize kQuestionPictureBox{600, 142};

// What the question view shows of its picture: a spinner while the file is
// looked up or decoded, then the decoded picture (null when the file holds no
// picture).
struct QuestionImageState {
    enum Kind { Nothing, Placeholder, Picture } kind = Nothing;
    QString path;
    QImage picture;
};

// Everything the question view of the question screen is built from.
struct QuestionViewInput {
    SessionQuestion question;
    int index = 0;        // within its subject
    int subjectCount = 0; // questions of the subject
    bool studyMode = false;
    std::optional<QString> answer;
    std::optional<bool> studyCheck;
    QuestionImageState image;
};

struct QuestionViewActions {
    std::function<void(const QString &letter)> select;
    std::function<void()> previous;
    std::function<void()> next;
};

// The current question: a card with its chips, passage or instruction,
// picture, text and study feedback, the options card and the Prev/Next card.
// Built afresh whenever what it shows changes.
class QuestionView : public QWidget {
    Q_OBJECT
public:
    QuestionView(const QuestionViewInput &input, QuestionViewActions actions, QWidget *parent = nullptr);
};

// One option: a radio mark and its label; a press, or Space or Enter while
// it has the keyboard, selects it unless the option is locked.
class OptionTile : public QFrame {
    Q_OBJECT
public:
    OptionTile(const QString &letter, const QString &text, bool selected, QWidget *parent = nullptr);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace tavimo::practice
