#include "questions/tex_flow.h"

#include "questions/tex_typesetter.h"
#include "questions/text_block.h"
#include "ui/flow_layout.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <memory>

namespace tavimo::questions {

namespace {

// A drawn formula wider than `width` is scaled down to it: the flow holds no
// widgets that could scroll it, and it must neither widen the page nor be cut.
QSize fittedFormulaSize(const QSize &formula, int width)
{
    if (width <= 0 || formula.width() <= width)
        return formula;
    return {width, qMax(1, qRound(qreal(formula.height()) * width / formula.width()))};
}

} // namespace

// One segment of the flow: a layout item without a widget, drawn by the flow.
class FlowPiece final : public QLayoutItem {
public:
    FlowPiece(const TexSegment &segment, const QuestionTextStyle &style, const QFont &font)
        : isMath(segment.isMath), text(segment.text), m_style(style), m_font(font)
    {
        if (isMath)
            showText(formulaFallbackStyle(style));
        else
            showText(style);
    }

    void present(const TypesetFormula &formula)
    {
        message = formula.message;
        switch (formula.kind) {
        case TypesetFormula::Kind::Drawn:
            state = TexView::State::Drawn;
            picture = formula.picture;
            m_shown.reset();
            m_note.reset();
            break;
        case TypesetFormula::Kind::ParseError:
            state = TexView::State::ParseError;
            m_shown = std::make_unique<WrappedText>(QList<UnderlineSpan>{{formula.message, false}},
                                                    formulaErrorStyle(m_style), m_font);
            break;
        case TypesetFormula::Kind::Unavailable:
            state = TexView::State::PlainText;
            break;
        case TypesetFormula::Kind::PlainText:
            state = TexView::State::PlainText;
            m_note = std::make_unique<WrappedText>(QList<UnderlineSpan>{{formula.message, false}},
                                                   formulaNoteStyle(m_style), m_font);
            break;
        }
    }

    void paint(QPainter &painter) const
    {
        if (state == TexView::State::Drawn) {
            const QSize size = fittedFormulaSize(pictureSize(), m_rect.width());
            if (size != pictureSize())
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(QRect(m_rect.topLeft(), size), picture);
            return;
        }
        m_shown->paint(painter, m_rect.topLeft(), m_rect.width());
        if (m_note)
            m_note->paint(painter, m_rect.topLeft() + QPoint(0, m_shown->heightForWidth(m_rect.width())),
                          m_rect.width());
    }

    QSize sizeHint() const override
    {
        if (state == TexView::State::Drawn)
            return pictureSize();
        const QSize shown = m_shown->naturalSize();
        if (!m_note)
            return shown;
        const QSize note = m_note->naturalSize();
        const int width = qMax(shown.width(), note.width());
        return {width, heightForWidth(width)};
    }
    QSize minimumSize() const override
    {
        if (state != TexView::State::Drawn)
            return m_shown->minimumSize();
        return fittedFormulaSize(pictureSize(), kMinFormulaWidth);
    }
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (state == TexView::State::Drawn)
            return fittedFormulaSize(pictureSize(), width).height();
        return m_shown->heightForWidth(width) + (m_note ? m_note->heightForWidth(width) : 0);
    }
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }

    const bool isMath;
    const QString text;
    TexView::State state = TexView::State::Waiting;
    QString message;
    QPixmap picture;

private:
    void showText(const QuestionTextStyle &style)
    {
        m_shown = std::make_unique<WrappedText>(QList<UnderlineSpan>{{text, false}}, style, m_font);
        if (!isMath)
            state = TexView::State::PlainText;
    }
    QSize pictureSize() const
    {
        const QSizeF size = picture.deviceIndependentSize();
        return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
    }

    const QuestionTextStyle m_style;
    const QFont m_font;
    std::unique_ptr<WrappedText> m_shown;
    std::unique_ptr<WrappedText> m_note;
    QRect m_rect;
};

TexFlow::TexFlow(const QList<TexSegment> &segments, const QuestionTextStyle &style, QWidget *parent)
    : QWidget(parent), m_style(style)
{
    setObjectName(QStringLiteral("texFlow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new ui::FlowLayout(kSpacing, kSpacing, this);

    // Pictures are drawn for the screen the view will most likely appear on.
    m_dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const TexStyle texStyle{style.color, style.fontSize, style.fontWeight};
    TexTypesetter &typesetter = TexTypesetter::instance();
    for (const TexSegment &segment : segments) {
        auto *piece = new FlowPiece(segment, style, font());
        m_pieces.append(piece);
        layout->addItem(piece);
        if (!segment.isMath)
            continue;
        if (const auto formula = typesetter.request(segment.text, texStyle, m_dpr))
            piece->present(*formula);
        else
            m_waiting[TexTypesetter::cacheKey(segment.text, texStyle, m_dpr)].append(piece);
    }
    // One connection for the whole flow, however many formulas it holds.
    if (!m_waiting.isEmpty())
        m_arrivals = connect(&typesetter, &TexTypesetter::typeset, this, &TexFlow::present);
}

void TexFlow::present(const QString &key)
{
    const auto waiting = m_waiting.find(key);
    if (waiting == m_waiting.end())
        return;
    const QList<FlowPiece *> pieces = waiting.value();
    const QString tex = pieces.first()->text;
    const auto formula =
        TexTypesetter::instance().cached(tex, TexStyle{m_style.color, m_style.fontSize, m_style.fontWeight}, m_dpr);
    if (!formula)
        return;
    m_waiting.erase(waiting);
    for (FlowPiece *piece : pieces)
        piece->present(*formula);
    if (m_waiting.isEmpty())
        disconnect(m_arrivals);
    // Arrivals come one by one; the layout request they post is coalesced,
    // so a flow of thousands of formulas is laid out again once per turn.
    layout()->invalidate();
    updateGeometry();
    update();
}

bool TexFlow::isMath(int index) const
{
    return m_pieces.at(index)->isMath;
}

QString TexFlow::pieceText(int index) const
{
    return m_pieces.at(index)->text;
}

TexView::State TexFlow::state(int index) const
{
    return m_pieces.at(index)->state;
}

QString TexFlow::message(int index) const
{
    return m_pieces.at(index)->message;
}

QRect TexFlow::pieceGeometry(int index) const
{
    return m_pieces.at(index)->geometry();
}

int TexFlow::waitingCount() const
{
    int waiting = 0;
    for (const FlowPiece *piece : m_pieces)
        waiting += piece->state == TexView::State::Waiting ? 1 : 0;
    return waiting;
}

void TexFlow::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    for (const FlowPiece *piece : m_pieces) {
        if (piece->geometry().intersects(area))
            piece->paint(painter);
    }
}

} // namespace tavimo::questions
