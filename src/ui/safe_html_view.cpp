#include "ui/safe_html_view.h"

#include "ui/html_sanitizer.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QCoreApplication>
#include <QMutex>
#include <QScrollBar>
#include <QThread>
#include <QWaitCondition>

#include <private/qtextdocumentlayout_p.h>
#include <private/qtextengine_p.h>

#include <cmath>
#include <utility>

namespace tavimo::ui {
namespace {

// The document itself would read "file:" addresses and decode "data:" ones
// when its view answers nothing, so it is asked here and gets the view's
// refusal, never its own fallback. What it is asked before it has a view
// (while it is built) is kept for the view.
class RefusingDocument final : public QTextDocument {
public:
    RefusingDocument()
    {
        // A process-wide provider must not answer for this document either.
        setResourceProvider([](const QUrl &) { return QVariant(); });
    }
    // Set on the window's thread, once the document is there.
    void setView(SafeHtmlView *view)
    {
        m_view = view;
        for (const QUrl &name : std::exchange(m_refused, {}))
            view->refuse(name);
    }
    void refuse(const QUrl &name)
    {
        if (m_view)
            m_view->refuse(name);
        else
            m_refused << name;
    }

protected:
    QVariant loadResource(int, const QUrl &name) override
    {
        refuse(name);
        return QVariant();
    }

private:
    QPointer<SafeHtmlView> m_view;
    QList<QUrl> m_refused;
};

// Takes the place of the layout's own image handler, which, when the
// document answers nothing for a picture, loads the picture's name as a
// path itself: a file of this computer, relative to the working folder, or a
// device that never answers. A picture here takes no room and draws nothing.
class RefusedImage final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit RefusedImage(QObject *parent) : QObject(parent) {}

    QSizeF intrinsicSize(QTextDocument *document, int, const QTextFormat &format) override
    {
        if (auto *refusing = dynamic_cast<RefusingDocument *>(document))
            refusing->refuse(QUrl(format.toImageFormat().name()));
        return {0, 0};
    }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};

// Qt's own document layout, which lays a whole document out again whenever
// anything touches it: the view it is given to, setting its page size,
// its text option, at every resize. Built and laid out away from the
// window's thread at one width, the document then stays as laid out:
// another width means another document, laid out away from the window too.
class SettledLayout final : public QTextDocumentLayout {
public:
    explicit SettledLayout(QTextDocument *document) : QTextDocumentLayout(document) {}

    // Lays the whole document out at its text width, keeping the glyphs of
    // every line: the window paints them without shaping any again.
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

QTextOption wrapping()
{
    QTextOption option;
    // A word wider than the line breaks where it must, without anything
    // put into the text.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Layouts still running when the application ends are waited for: each is
// bounded, and a thread must not outlive the fonts and the application it
// lays out with.
struct RunningLayouts {
    QMutex mutex;
    QWaitCondition done;
    int count = 0;
};
RunningLayouts &runningLayouts()
{
    static RunningLayouts *running = [] {
        auto *made = new RunningLayouts;
        qAddPostRoutine([] {
            RunningLayouts &all = runningLayouts();
            QMutexLocker lock(&all.mutex);
            while (all.count > 0)
                all.done.wait(&all.mutex);
        });
        return made;
    }();
    return *running;
}

} // namespace

struct SafeHtmlView::Shared {
    std::atomic<int> width{0};
    // The body the view wants now; a job for another is abandoned.
    std::atomic<quint64> request{0};
};

// One body made into a document and laid out on a thread of its own. A
// thread that lives for one layout only: the fonts it loads serve this
// document alone, and go with it to the window's thread, never shared with
// the next layout while the window paints with them.
struct SafeHtmlView::Job {
    QString html;
    bool clean = false;
    // The font as words: each thread makes its own from them, sharing
    // nothing with the window's or another layout's, which Qt would touch
    // from both threads at once.
    QString font;
    QStringList families;
    qreal lineHeight = 1;
    std::shared_ptr<Shared> shared;
    // Asked for once the body is no longer wanted; the reading stops at once,
    // and what is left undone is never started.
    std::stop_token stop;
    QThread *window = nullptr;
    quint64 request = 0;
    // Results, handed over when the thread ends.
    QTextDocument *document = nullptr;
    int laidWidth = 0;
    bool taken = false;

    bool abandoned() const { return stop.stop_requested() || shared->request.load() != request; }

    void run()
    {
        if (!clean) {
            html = sanitizeHtml(html, stop).html;
            clean = true;
        }
        if (abandoned())
            return;
        auto *built = new RefusingDocument;
        built->setUndoRedoEnabled(false);
        built->setDocumentMargin(0);
        QFont own;
        own.fromString(font);
        own.setFamilies(families);
        built->setDefaultFont(own);
        built->setDefaultTextOption(wrapping());
        built->setHtml(html);
        if (abandoned()) {
            delete built;
            return;
        }
        QTextBlockFormat blocks;
        blocks.setLineHeight(lineHeight * 100, QTextBlockFormat::ProportionalHeight);
        // Preformatted lines wrap as the view narrows, rather than running
        // out of sight at its edge.
        blocks.setNonBreakableLines(false);
        QTextCursor all(built);
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(blocks);
        // The latest width asked for, read once the body is ready; a view
        // not shown yet has none, and is waited for a while.
        for (int waited = 0; shared->width.load() <= 0 && waited < 5000 && !abandoned(); waited += 2)
            QThread::msleep(2);
        if (abandoned()) {
            delete built;
            return;
        }
        laidWidth = shared->width.load() > 0 ? shared->width.load() : 600;
        built->setTextWidth(laidWidth);
        // Before anything is laid out, so that no picture ever reaches the
        // layout's own handler.
        auto *layout = new SettledLayout(built);
        built->setDocumentLayout(layout);
        layout->registerHandler(QTextFormat::ImageObject, new RefusedImage(built));
        layout->layOut();
        // The layout remembers the last font it shaped each block with, a
        // font of this thread, which goes when the thread ends; the window
        // shapes and paints with its own.
        for (QTextBlock block = built->begin(); block.isValid(); block = block.next())
            if (QTextLayout *lines = block.layout())
                lines->engine()->resetFontEngineCache();
        built->moveToThread(window);
        document = built;
    }
};

SafeHtmlView::SafeHtmlView(QWidget *parent)
    : QTextBrowser(parent), m_shared(std::make_shared<Shared>())
{
    auto *empty = new RefusingDocument;
    empty->setParent(this);
    empty->documentLayout()->registerHandler(QTextFormat::ImageObject, new RefusedImage(empty));
    empty->setView(this);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setDocument(empty);
    // Links show as links; a click on one opens nothing.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
}

SafeHtmlView::~SafeHtmlView()
{
    m_stop.request_stop();
    m_shared->request.store(0);
}

void SafeHtmlView::showHtml(const QString &html, const QFont &font, const QColor &color, qreal lineHeight)
{
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
    m_font = font;
    m_lineHeight = lineHeight;
    m_refused.clear();
    m_refusedSet.clear();
    m_clean.clear();
    m_shown = false;
    m_laidWidth = -1;
    m_stop.request_stop();
    m_stop = std::stop_source();
    m_shared->request.store(++m_request);
    start(html, false);
}

int SafeHtmlView::wantedWidth() const
{
    return isVisible() ? viewport()->width() : 0;
}

bool SafeHtmlView::isSettled() const
{
    const auto *layout = dynamic_cast<const SettledLayout *>(document()->documentLayout());
    return m_shown && !m_running && layout && layout->isSettled() && m_laidWidth == wantedWidth() &&
           layout->thread() == thread();
}

void SafeHtmlView::start(const QString &html, bool clean)
{
    m_running = true;
    m_shared->width.store(wantedWidth());
    auto job = std::make_shared<Job>();
    job->html = html;
    job->clean = clean;
    job->font = m_font.toString();
    job->families = m_font.families();
    job->lineHeight = m_lineHeight;
    job->shared = m_shared;
    job->window = thread();
    job->request = m_request;
    job->stop = m_stop.get_token();
    {
        QMutexLocker lock(&runningLayouts().mutex);
        ++runningLayouts().count;
    }
    QThread *worker = QThread::create([job] {
        job->run();
        RunningLayouts &all = runningLayouts();
        QMutexLocker lock(&all.mutex);
        --all.count;
        all.done.wakeAll();
    });
    connect(worker, &QThread::finished, this, [this, job] {
        // A view given another body meanwhile shows nothing of this one.
        if (job->request != m_request || !job->document)
            return;
        job->taken = true;
        m_running = false;
        adopt(*job);
    });
    // Whatever became of the view, the thread and what it built go.
    connect(worker, &QThread::finished, worker, [worker, job] {
        if (!job->taken)
            delete job->document;
        worker->deleteLater();
    });
    worker->start();
}

void SafeHtmlView::adopt(Job &job)
{
    auto *built = static_cast<RefusingDocument *>(job.document);
    m_clean = job.html;
    m_laidWidth = job.laidWidth;
    built->setView(this);
    // The view's own earlier document, a child of it, goes with the change.
    QTextDocument *old = document();
    built->setParent(this);
    setDocument(built);
    if (old && old->parent() == this)
        delete old;
    fitHeight();
    const bool first = !m_shown;
    m_shown = true;
    if (first)
        emit shown();
    else
        emit relaidOut();
    // The view's width changed while this layout was made.
    if (m_laidWidth != wantedWidth() && wantedWidth() > 0)
        start(m_clean, true);
}

void SafeHtmlView::refuse(const QUrl &name)
{
    if (m_refusedSet.contains(name))
        return;
    m_refusedSet.insert(name);
    m_refused << name;
}

QVariant SafeHtmlView::loadResource(int, const QUrl &name)
{
    refuse(name);
    return QVariant();
}

QSize SafeHtmlView::sizeHint() const
{
    return {QTextBrowser::sizeHint().width(), height()};
}

QSize SafeHtmlView::minimumSizeHint() const
{
    return {0, height()};
}

void SafeHtmlView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    widthChanged();
    fitHeight();
}

void SafeHtmlView::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    widthChanged();
}

void SafeHtmlView::widthChanged()
{
    const int width = wantedWidth();
    m_shared->width.store(width);
    // Laid out again away from the window; until then the old layout shows.
    if (m_shown && !m_running && width > 0 && m_laidWidth != width)
        start(m_clean, true);
}

void SafeHtmlView::fitHeight()
{
    // The height follows the text as laid out; never a layout here.
    const QMargins margins = contentsMargins();
    const int scrollBar = horizontalScrollBar()->isVisibleTo(this) ? horizontalScrollBar()->sizeHint().height() : 0;
    const int wanted = int(std::ceil(document()->documentLayout()->documentSize().height())) + margins.top() +
                       margins.bottom() + scrollBar;
    if (wanted != height())
        setFixedHeight(wanted);
}

} // namespace tavimo::ui

#include "safe_html_view.moc"
