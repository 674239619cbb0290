#include "ui/document_layout/settled_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <private/qtextdocumentlayout_p.h>
#include <private/qtextengine_p.h>

#include <algorithm>

namespace tavimo::ui {
namespace {

class SettledLayout final : public QTextDocumentLayout {
public:
    explicit SettledLayout(QTextDocument *document) : QTextDocumentLayout(document) {}

    // Qt's layout goes on lazily from where it stopped, a top-level block
    // or table at a time, whenever a position further on is asked for.
    void begin()
    {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        m_state = State::LayingOut;
        QTextDocumentLayout::documentChanged(0, 0, document()->characterCount());
        m_reached = 0;
    }

    bool step(int characters)
    {
        if (m_state != State::LayingOut)
            return true;
        if (layoutStatus() >= 100)
            return true;
        const int last = document()->characterCount() - 1;
        m_reached = std::min(last, m_reached + std::max(characters, 1));
        // Asking where a block stands lays out everything before its end.
        blockBoundingRect(document()->findBlock(m_reached));
        return layoutStatus() >= 100;
    }

    void finish()
    {
        m_state = State::LayingOut;
        documentSize();
        m_state = State::Settled;
    }

    bool isSettled() const { return m_state == State::Settled; }

protected:
    void documentChanged(int from, int oldLength, int length) override
    {
        if (m_state == State::LayingOut)
            QTextDocumentLayout::documentChanged(from, oldLength, length);
    }
    // Until settled, Qt would go on laying out from a timer, unasked;
    // here the caller runs every step.
    void timerEvent(QTimerEvent *event) override
    {
        if (m_state == State::Settled)
            QTextDocumentLayout::timerEvent(event);
    }

private:
    enum class State { Waiting, LayingOut, Settled };
    State m_state = State::Waiting;
    int m_reached = 0;
};

SettledLayout *settledLayout(const QTextDocument *document)
{
    return dynamic_cast<SettledLayout *>(document->documentLayout());
}

// Whether the top-level item has lines: a table is laid out whole, so its
// last block tells.
bool laidOut(const QTextBlock &block)
{
    return block.isValid() && block.layout() && block.layout()->lineCount() > 0;
}

} // namespace

QAbstractTextDocumentLayout *giveSettledLayout(QTextDocument *document)
{
    auto *layout = new SettledLayout(document);
    document->setDocumentLayout(layout);
    return layout;
}

void beginSettling(QTextDocument *document)
{
    if (SettledLayout *layout = settledLayout(document))
        layout->begin();
}

bool settleStep(QTextDocument *document, int characters)
{
    SettledLayout *layout = settledLayout(document);
    return !layout || layout->step(characters);
}

int firstUnsettled(const QTextDocument *document)
{
    const QTextFrame *root = document->rootFrame();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *frame = it.currentFrame()) {
            if (!laidOut(document->findBlock(frame->lastPosition())))
                return frame->firstPosition() - 1;
        } else if (!laidOut(it.currentBlock())) {
            return it.currentBlock().position();
        }
    }
    return -1;
}

void finishSettling(QTextDocument *document)
{
    SettledLayout *layout = settledLayout(document);
    if (!layout)
        return;
    layout->finish();
    // Without this the window's thread would paint with a font engine of the
    // laying-out thread's font cache, which that thread may drop.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        if (QTextLayout *lines = block.layout())
            lines->engine()->resetFontEngineCache();
}

bool isSettled(const QTextDocument *document)
{
    const auto *layout = dynamic_cast<const SettledLayout *>(document->documentLayout());
    return layout && layout->isSettled();
}

} // namespace tavimo::ui
