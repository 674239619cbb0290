#pragma once

#include "questions/question_text.h"
#include "questions/tex_typesetter.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tavimo::questions {

// The least width a formula wider than the page asks for.
inline constexpr int kMinFormulaWidth = 48;

// The styles of what a formula shows when it is not drawn: the plain text
// (the text's own style with the default weight and no line limit), the
// parser's message, and the note under a formula shown as text.
QuestionTextStyle formulaFallbackStyle(const QuestionTextStyle &textStyle);
QuestionTextStyle formulaErrorStyle(const QuestionTextStyle &textStyle);
QuestionTextStyle formulaNoteStyle(const QuestionTextStyle &textStyle);

// One TeX expression typeset in display style, in a line of its own that
// scrolls sideways when the formula is wider than the page. Until it arrives it
// shows `plainText`, which also stays when the typesetter cannot be loaded;
// an expression the parser rejects shows the parser's message as selectable
// text instead, and one too long or too slow to typeset shows `plainText`
// with a note saying so.
class TexView : public QWidget {
    Q_OBJECT
public:
    enum class State { Waiting, Drawn, ParseError, PlainText };

    // `plainText` is shown in `textStyle` but with the default weight and no
    // line limit.
    TexView(const QString &tex, const QuestionTextStyle &textStyle, const QString &plainText,
            QWidget *parent = nullptr);

    const QString &tex() const { return m_tex; }
    State state() const { return m_state; }
    QString message() const { return m_message; }

private:
    void present(const TypesetFormula &formula);
    void replaceContent(QWidget *content);

    const QString m_tex;
    const QuestionTextStyle m_textStyle;
    const QString m_plainText;
    const TexStyle m_style;
    qreal m_dpr = 1.0;
    QString m_key;
    State m_state = State::Waiting;
    QString m_message;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    QMetaObject::Connection m_waiting;
};

} // namespace tavimo::questions
