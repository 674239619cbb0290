#include "questions/question_bank_grid.h"

#include <QApplication>

namespace tavimo::questions {

namespace {
// How long the view and the keyboard stay still before a card is built
// ahead: shorter than the gap between two presses of a held key, so that
// walking with Tab still gets a card built between presses.
constexpr int kAheadPauseMs = 20;
} // namespace

QuestionBankGrid::QuestionBankGrid(int cellHeight, int spacing, QWidget *parent)
    : QWidget(parent), m_cellHeight(cellHeight), m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateHeight();
    m_aheadTimer.setSingleShot(true);
    m_aheadTimer.setInterval(kAheadPauseMs);
    connect(&m_aheadTimer, &QTimer::timeout, this, &QuestionBankGrid::buildAhead);
    // Every move of the keyboard puts building ahead off again, wherever the
    // keyboard went: a key held down keeps its turns for itself.
    connect(qApp, &QApplication::focusChanged, this, &QuestionBankGrid::postponeBuildingAhead);
}

void QuestionBankGrid::reset(int count, Builder builder)
{
    for (QWidget *card : std::as_const(m_cards)) {
        if (card)
            card->deleteLater();
    }
    m_cards = QList<QWidget *>(count, nullptr);
    m_builder = std::move(builder);
    updateHeight();
}

void QuestionBankGrid::setColumns(int columns)
{
    columns = qMax(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    updateHeight();
    place();
}

int QuestionBankGrid::builtCount() const
{
    return int(std::count_if(m_cards.cbegin(), m_cards.cend(), [](QWidget *card) { return card != nullptr; }));
}

QRect QuestionBankGrid::cellRect(int index) const
{
    const int column = index % m_columns;
    const int row = index / m_columns;
    const int cellWidth = (width() - (m_columns - 1) * m_spacing) / m_columns;
    return {column * (cellWidth + m_spacing), row * (m_cellHeight + m_spacing), cellWidth, m_cellHeight};
}

void QuestionBankGrid::buildVisible(const QRect &visible)
{
    for (int i = 0; i < m_cards.size(); ++i) {
        if (cellRect(i).intersects(visible))
            buildLazyItem(i);
    }
    m_ahead = visible.adjusted(0, -visible.height(), 0, visible.height());
    m_aheadTimer.start();
}

void QuestionBankGrid::postponeBuildingAhead()
{
    if (m_aheadTimer.isActive())
        m_aheadTimer.start();
}

void QuestionBankGrid::buildAhead()
{
    for (int i = 0; i < m_cards.size(); ++i) {
        if (!m_cards[i] && cellRect(i).intersects(m_ahead)) {
            buildLazyItem(i);
            m_aheadTimer.start();
            return;
        }
    }
}

void QuestionBankGrid::buildLazyItem(int index)
{
    if (!m_builder || index < 0 || index >= m_cards.size() || m_cards[index])
        return;
    QWidget *card = m_builder(index, this);
    card->setGeometry(cellRect(index));
    card->show();
    m_cards[index] = card;
}

void QuestionBankGrid::place()
{
    for (int i = 0; i < m_cards.size(); ++i) {
        if (m_cards[i])
            m_cards[i]->setGeometry(cellRect(i));
    }
}

void QuestionBankGrid::updateHeight()
{
    const int rows = (int(m_cards.size()) + m_columns - 1) / m_columns;
    setFixedHeight(rows == 0 ? 0 : rows * m_cellHeight + (rows - 1) * m_spacing);
}

void QuestionBankGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace tavimo::questions
