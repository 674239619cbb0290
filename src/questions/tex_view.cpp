/*
 * Shows one TeX formula as a widget that changes its content as the formula's state changes. The
 * constructor asks the shared typesetter for the formula. An answer already in memory goes
 * straight to present(); otherwise the plain text is put up first and the view listens for the
 * typeset() signal that carries its key. present() turns the result into a scrolling picture line,
 * a selectable parser message, or plain text with a note, and hands it to replaceContent(), which
 * keeps a single content widget in the layout. The style helpers derive the fallback, error and
 * note looks from the text's own style.
 */
#include "questions/tex_view.h"

#include "questions/text_block.h"
#include "ui/app_theme.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavimo::questions {
namespace {

const QColor kErrorColor{0xC6, 0x28, 0x28};

// A wrapping label that asks for the width of its text on one line, so that
// a flow gives it a line of its own only when it needs one.
class SelectableMessage : public QLabel {
public:
    using QLabel::QLabel;
    // Measures the message unwrapped, so a text 200 pixels wide asks for 201 and gets the height
    // that QLabel computes for that width.
    QSize sizeHint() const override
    {
        const int width = fontMetrics().horizontalAdvance(text()) + 1;
        return {width, heightForWidth(width)};
    }
};

// A drawn formula in a line of its own: as wide as the formula where there is
// room, and scrolled sideways within that line where the page is narrower, so
// that a very wide formula neither widens the page nor is cut off.
class FormulaLine : public QScrollArea {
public:
    // The scroll area takes ownership of the label through setWidget(). The label keeps its own
    // size because the area is not resizable, and that fixed size is what makes a narrow line
    // scroll instead of squeezing the picture.
    FormulaLine(QLabel *picture, QWidget *parent) : QScrollArea(parent), m_picture(picture)
    {
        setObjectName(QStringLiteral("mathLine"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
        setWidget(picture);
        // setWidget() turns the label's background filling on, so it can only be switched off
        // after that call.
        picture->setAutoFillBackground(false);
        picture->adjustSize();
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override { return {pictureSize().width(), heightForWidth(pictureSize().width())}; }
    QSize minimumSizeHint() const override
    {
        // A picture 300 pixels wide asks for at least 48 and one 30 wide for 30. At a reduced
        // width the height below already includes the scroll bar.
        const int width = qMin(pictureSize().width(), kMinFormulaWidth);
        return {width, heightForWidth(width)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Adds room for the scroll bar only when the picture does not fit. A picture of 300 by 40
    // needs 40 at width 300, and 40 plus the bar's height at width 200, so the bar never covers
    // the formula.
    int heightForWidth(int width) const override
    {
        const QSize picture = pictureSize();
        return picture.height() + (width < picture.width() ? horizontalScrollBar()->sizeHint().height() : 0);
    }

private:
    QSize pictureSize() const { return m_picture->sizeHint(); }

    QLabel *m_picture;
};

} // namespace

QuestionTextStyle formulaFallbackStyle(const QuestionTextStyle &textStyle)
{
    QuestionTextStyle style = textStyle;
    style.fontWeight = QFont::Normal;
    style.maxLines.reset();
    return style;
}

QuestionTextStyle formulaErrorStyle(const QuestionTextStyle &textStyle)
{
    QuestionTextStyle style = formulaFallbackStyle(textStyle);
    // A text size of 20 gives 17; the floor of 1 keeps tiny sizes positive.
    style.fontSize = qMax(1.0, textStyle.fontSize * 0.85);
    style.color = kErrorColor;
    return style;
}

// Built on the error style, so the note has the same reduced size and differs only in its colour.
QuestionTextStyle formulaNoteStyle(const QuestionTextStyle &textStyle)
{
    QuestionTextStyle style = formulaErrorStyle(textStyle);
    style.color = ui::colors::kGrey600;
    return style;
}

TexView::TexView(const QString &tex, const QuestionTextStyle &textStyle, const QString &plainText,
                 QWidget *parent)
    : QWidget(parent), m_tex(tex), m_textStyle(textStyle), m_plainText(plainText),
      m_style{textStyle.color, textStyle.fontSize, textStyle.fontWeight}
{
    setObjectName(QStringLiteral("mathText"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);

    // Pictures are drawn for the screen the view will most likely appear on.
    m_dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    TexTypesetter &typesetter = TexTypesetter::instance();
    // Must be made from the same expression, style and pixel ratio as the request, since the
    // signal handler recognises its formula by this key alone.
    m_key = TexTypesetter::cacheKey(tex, m_style, m_dpr);
    const auto formula = typesetter.request(tex, m_style, m_dpr);
    // Unavailable is held back here because present() adds no content for it: the plain text has
    // to be in place first.
    if (formula && formula->kind != TypesetFormula::Kind::Unavailable) {
        present(*formula);
        return;
    }
    auto *text = new TextBlock(plainText, formulaFallbackStyle(textStyle), this);
    text->setObjectName(QStringLiteral("mathPlainText"));
    replaceContent(text);
    if (formula) {
        present(*formula);
        return;
    }
    // The signal announces formulas of other views too, hence the key test. With this view as the
    // context object, the connection ends when the view is destroyed.
    m_waiting = connect(&typesetter, &TexTypesetter::typeset, this, [this](const QString &key) {
        if (key != m_key)
            return;
        if (const auto formula = TexTypesetter::instance().cached(m_tex, m_style, m_dpr))
            present(*formula);
    });
}

void TexView::present(const TypesetFormula &formula)
{
    // One result is final for a view. When the constructor presents at once there is no connection
    // yet, and disconnecting the empty handle does nothing.
    disconnect(m_waiting);
    m_message = formula.message;
    switch (formula.kind) {
    case TypesetFormula::Kind::Drawn: {
        m_state = State::Drawn;
        auto *picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("mathPicture"));
        picture->setPixmap(formula.picture);
        picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        replaceContent(new FormulaLine(picture, this));
        break;
    }
    case TypesetFormula::Kind::ParseError: {
        m_state = State::ParseError;
        auto *error = new SelectableMessage(formula.message, this);
        error->setObjectName(QStringLiteral("mathError"));
        // Keeps a message that contains characters such as < from being read as rich text.
        error->setTextFormat(Qt::PlainText);
        error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        error->setWordWrap(true);
        QFont font = error->font();
        // The same 0.85 factor as formulaErrorStyle(), rounded to whole pixels: 15 gives 12.75 and
        // so 13. QFont does not accept a pixel size of zero, hence the floor.
        font.setPixelSize(qMax(1, qRound(m_style.fontSize * 0.85)));
        error->setFont(font);
        QPalette palette = error->palette();
        palette.setColor(QPalette::WindowText, kErrorColor);
        error->setPalette(palette);
        replaceContent(error);
        break;
    }
    case TypesetFormula::Kind::Unavailable:
        // The plain text shown while waiting stays.
        m_state = State::PlainText;
        break;
    case TypesetFormula::Kind::PlainText: {
        m_state = State::PlainText;
        // The text and its note share one box because replaceContent() handles a single widget.
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *text = new TextBlock(m_plainText, formulaFallbackStyle(m_textStyle), box);
        text->setObjectName(QStringLiteral("mathPlainText"));
        auto *note = new TextBlock(formula.message, formulaNoteStyle(m_textStyle), box);
        note->setObjectName(QStringLiteral("mathNote"));
        column->addWidget(text);
        column->addWidget(note);
        replaceContent(box);
        break;
    }
    }
}

// The old widget leaves the layout and is hidden at once, while its deletion waits for the event
// loop, so the two are not shown together in between. updateGeometry() then tells the parent
// layout that the size hint has changed.
void TexView::replaceContent(QWidget *content)
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content->hide();
    }
    m_content = content;
    m_layout->addWidget(content);
    updateGeometry();
}

} // namespace tavimo::questions
