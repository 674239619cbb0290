#include "ui/document_layout/settled_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <private/qtextdocumentlayout_p.h>
#include <private/qtextengine_p.h>

namespace tavimo::ui {
namespace {

class SettledLayout final : public QTextDocumentLayout {
public:
    explicit SettledLayout(QTextDocument *document) : QTextDocumentLayout(document) {}

    void layOut()
    {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            block.layout()->setCacheEnabled(true);
        m_state = State::LayingOut;
        QTextDocumentLayout::documentChanged(0, 0, document()->characterCount());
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

private:
    enum class State { Waiting, LayingOut, Settled };
    State m_state = State::Waiting;
};

} // namespace

QAbstractTextDocumentLayout *giveSettledLayout(QTextDocument *document)
{
    auto *layout = new SettledLayout(document);
    document->setDocumentLayout(layout);
    return layout;
}

void settle(QTextDocument *document)
{
    auto *layout = dynamic_cast<SettledLayout *>(document->documentLayout());
    if (!layout)
        return;
    layout->layOut();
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
