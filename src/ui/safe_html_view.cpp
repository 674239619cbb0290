#include "ui/safe_html_view.h"

#include "ui/document_layout/settled_layout.h"
#include "ui/html_sanitizer.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QCoreApplication>
#include <QMutex>
#include <QScrollBar>
#include <QResizeEvent>
#include <QThread>

#include <chrono>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

QTextOption wrapping()
{
    QTextOption option;
    // A word wider than the line breaks where it must, without anything
    // put into the text.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

namespace {

// Set once the application ends: the body being laid out is left at its
// next step, so that the process is not kept waiting for it.
std::atomic<bool> quitting{false};

// The thread's processor time, by which a body is timed: what the body
// itself took, whatever else the machine runs meanwhile.
qint64 threadNanoseconds()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
#else
    // Where the system keeps no such clock, the wall clock's time stands for it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

// Characters of the top level a step lays out at least: a few milliseconds
// of ordinary text. Qt lays out at least a screenful more at each.
constexpr int kStepCharacters = 2'000;

// After the last block or table laid out whole, everything goes and the cut
// note stands in its place, as when the forecast cut the body.
void cutAt(QTextDocument *document, int position, const QTextBlockFormat &paragraph)
{
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.movePosition(QTextCursor::End);
    if (!cursor.block().text().isEmpty() || cursor.currentTable() || cursor.currentFrame() != document->rootFrame())
        cursor.insertBlock(paragraph, QTextCharFormat());
    // The block left where the cut began may be an item of a list.
    if (QTextList *list = cursor.currentList())
        list->remove(cursor.block());
    cursor.setBlockFormat(paragraph);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    cursor.insertText(kCutNote, italic);
}

} // namespace

ArticleDocument layOutArticle(const QString &clean, const ArticleStyle &style, const std::function<bool()> &givenUp,
                              qint64 nanoseconds)
{
    const qint64 start = threadNanoseconds();
    auto made = std::make_unique<RefusingDocument>();
    made->setUndoRedoEnabled(false);
    made->setDocumentMargin(0);
    made->setDefaultFont(style.font);
    made->setDefaultTextOption(wrapping());
    made->setHtml(clean);
    if (givenUp())
        return {};
    QTextBlockFormat blocks;
    blocks.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    // Preformatted lines wrap as the view narrows, rather than running
    // out of sight at its edge.
    blocks.setNonBreakableLines(false);
    QTextCursor all(made.get());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(blocks);
    // Before anything is laid out, so that no picture ever reaches the
    // layout's own image handler.
    giveSettledLayout(made.get())->registerHandler(QTextFormat::ImageObject, new RefusedImage(made.get()));
    made->setTextWidth(style.width);
    beginSettling(made.get());
    bool cut = false;
    while (!settleStep(made.get(), kStepCharacters)) {
        if (givenUp())
            return {};
        // A forecast that fell short costs this body no more than its time.
        if (threadNanoseconds() - start > nanoseconds) {
            if (const int rest = firstUnsettled(made.get()); rest >= 0) {
                cutAt(made.get(), rest, blocks);
                cut = true;
            }
            break;
        }
    }
    finishSettling(made.get());
    return {made.release(), cut};
}

struct SafeHtmlView::Shared {
    // The view's width, 0 while it is not shown.
    std::atomic<int> width{0};
    // The body the view wants now; a job for another is abandoned.
    std::atomic<quint64> request{0};
    // The width the body asked for was last laid out at, -1 before any.
    std::atomic<int> laid{-1};
};

// One body made into a document and laid out at the view's width. The font
// goes as words: the laying-out thread makes its own from them, sharing
// nothing with the window's, which Qt would touch from both threads at once.
struct SafeHtmlView::Job {
    QString html;
    bool clean = false;
    // The body shown already, laid out again at another width.
    bool relayout = false;
    QString font;
    QStringList families;
    qreal lineHeight = 1;
    std::shared_ptr<Shared> shared;
    // Asked for once the body is no longer wanted; the reading stops at once,
    // and the building and laying out at their next step.
    std::stop_token stop;
    QThread *window = nullptr;
    quint64 request = 0;
    // Read on the window's thread only.
    QPointer<SafeHtmlView> view;
    // The result, the window thread's once laid out.
    QTextDocument *document = nullptr;
    int laidWidth = 0;

    bool abandoned() const
    {
        return quitting.load() || stop.stop_requested() || shared->request.load() != request;
    }

    // On the laying-out thread. False when the view has no width yet (or
    // was hidden meanwhile): the job keeps the clean body and waits for one.
    bool run()
    {
        // A relayout asked for while another ran may find the view back at
        // the width that one took; a view hidden meanwhile asks again once
        // shown.
        if (relayout && (shared->laid.load() == shared->width.load() || shared->width.load() <= 0))
            return true;
        if (abandoned())
            return true;
        if (!clean) {
            html = sanitizeHtml(html, stop).html;
            clean = true;
        }
        const int width = shared->width.load();
        if (abandoned() || (width <= 0 && relayout))
            return true;
        if (width <= 0)
            return false;
        QFont own;
        own.fromString(font);
        own.setFamilies(families);
        const ArticleDocument made = layOutArticle(html, {own, lineHeight, width}, [this] {
            return abandoned() || shared->width.load() <= 0;
        });
        if (!made.document)
            return abandoned() || relayout;
        laidWidth = width;
        shared->laid.store(laidWidth);
        made.document->moveToThread(window);
        document = made.document;
        return true;
    }
};

// The one thread that lays out the bodies of every article view, made at the
// first body and kept until the application ends, and its queue. It lays
// out one body at a time; each view has at most one layout running and one
// waiting, the newest taking the waiting one's place, so that however often
// a window is resized, the layouts stay one behind the other and the
// memory they take is handed back as they end. The one thread keeps one
// memory arena and one font cache for all the layouts it makes.
class SafeHtmlView::Worker final : public QObject {
public:
    static Worker &instance()
    {
        static Worker *worker = [] {
            auto *made = new Worker;
            // A layout still running when the application ends is left at
            // its next step and waited for: the thread must not outlive the
            // fonts and the application it lays out with.
            qAddPostRoutine([] { instance().finish(); });
            return made;
        }();
        return *worker;
    }

    void submit(const std::shared_ptr<Job> &job)
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_finished)
                return;
            // A view's body waiting for a width is no longer wanted either.
            m_parked.removeIf([&job](const std::shared_ptr<Job> &parked) { return parked->shared == job->shared; });
            bool replaced = false;
            for (std::shared_ptr<Job> &waiting : m_waiting) {
                if (waiting->shared == job->shared) {
                    waiting = job;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                m_waiting << job;
            m_most = std::max(m_most, countLocked(job->shared.get()));
            if (replaced)
                return;
        }
        QMetaObject::invokeMethod(m_runner, [this] { work(); }, Qt::QueuedConnection);
    }

    // The view now has a width: a body read meanwhile is laid out at it.
    void widthCame(const Shared *owner)
    {
        {
            QMutexLocker lock(&m_mutex);
            auto parked = std::find_if(m_parked.begin(), m_parked.end(),
                                       [owner](const std::shared_ptr<Job> &job) { return job->shared.get() == owner; });
            if (parked == m_parked.end())
                return;
            m_waiting << *parked;
            m_parked.erase(parked);
        }
        QMetaObject::invokeMethod(m_runner, [this] { work(); }, Qt::QueuedConnection);
    }

    // A view went or took another body: what it left is cleared away.
    void forget()
    {
        QMutexLocker lock(&m_mutex);
        if (!m_finished)
            QMetaObject::invokeMethod(m_runner, [this] { work(); }, Qt::QueuedConnection);
    }

    // The layouts of one view running or waiting, and whether one is laid
    // out but not yet in the view.
    int count(const Shared *owner) const
    {
        QMutexLocker lock(&m_mutex);
        return countLocked(owner);
    }
    bool undelivered(const Shared *owner) const
    {
        QMutexLocker lock(&m_mutex);
        return std::any_of(m_done.begin(), m_done.end(),
                           [owner](const std::shared_ptr<Job> &job) { return job->shared.get() == owner; });
    }
    int most() const
    {
        QMutexLocker lock(&m_mutex);
        return m_most;
    }

private:
    Worker()
    {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("ArticleLayout"));
        m_runner = new QObject;
        m_runner->moveToThread(m_thread);
        m_thread->start();
    }

    // The layouts still wanted of one view, running, waiting or waiting for
    // a width.
    int countLocked(const Shared *owner) const
    {
        const auto wanted = [owner](const std::shared_ptr<Job> &job) {
            return job && job->shared.get() == owner && !job->abandoned();
        };
        int count = wanted(m_running);
        for (const auto *list : {&m_waiting, &m_parked})
            count += int(std::count_if(list->begin(), list->end(), wanted));
        return count;
    }

    // On the laying-out thread: one job, the abandoned ones cleared away.
    void work()
    {
        std::shared_ptr<Job> job;
        {
            QMutexLocker lock(&m_mutex);
            for (auto *list : {&m_waiting, &m_parked})
                list->removeIf([](const std::shared_ptr<Job> &waiting) { return waiting->abandoned(); });
            if (!m_waiting.isEmpty()) {
                job = m_waiting.takeFirst();
                m_running = job;
            }
        }
        if (!job)
            return;
        const bool ended = job->run();
        // Read before the window's thread may take the document.
        const bool laidOut = job->document != nullptr;
        {
            QMutexLocker lock(&m_mutex);
            m_running.reset();
            // A width that came while the job looked for one is not missed.
            if (!ended && job->shared->width.load() > 0) {
                m_waiting.prepend(job);
                QMetaObject::invokeMethod(m_runner, [this] { work(); }, Qt::QueuedConnection);
            } else if (!ended) {
                m_parked << job;
            } else if (laidOut) {
                m_done << job;
            }
        }
        if (laidOut)
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    }

    // On the laying-out thread, once the layouts are over and the documents
    // they replaced are gone: the memory they freed goes back to the system,
    // rather than stay with the process after a burst of them.
    void giveMemoryBack()
    {
        {
            QMutexLocker lock(&m_mutex);
            if (m_running || !m_waiting.isEmpty() || !m_done.isEmpty())
                return;
        }
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }

    // On the window's thread: each layout to its view, if still wanted.
    void deliver()
    {
        QList<std::shared_ptr<Job>> done;
        {
            QMutexLocker lock(&m_mutex);
            done.swap(m_done);
        }
        for (const std::shared_ptr<Job> &job : done) {
            SafeHtmlView *view = job->view;
            if (view && !job->abandoned())
                view->adopt(*job);
            delete std::exchange(job->document, nullptr);
        }
        QMetaObject::invokeMethod(m_runner, [this] { giveMemoryBack(); }, Qt::QueuedConnection);
    }

    void finish()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_finished = true;
        }
        // The body being laid out is left at its next step.
        quitting.store(true);
        m_thread->quit();
        m_thread->wait();
        // The thread has ended: what it left is no one else's.
        for (auto *list : {&m_waiting, &m_parked, &m_done})
            for (const std::shared_ptr<Job> &job : std::exchange(*list, {}))
                delete std::exchange(job->document, nullptr);
        delete m_runner;
        delete m_thread;
    }

    QThread *m_thread = nullptr;
    // Lives on the laying-out thread: the work is posted to it.
    QObject *m_runner = nullptr;
    mutable QMutex m_mutex;
    std::shared_ptr<Job> m_running;
    // Not started yet, at most one per view.
    QList<std::shared_ptr<Job>> m_waiting;
    // Read, waiting for their view to have a width.
    QList<std::shared_ptr<Job>> m_parked;
    // Laid out, not yet handed to the window's thread.
    QList<std::shared_ptr<Job>> m_done;
    int m_most = 0;
    bool m_finished = false;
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
    if (m_request != 0)
        Worker::instance().forget();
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
    m_shared->laid.store(-1);
    start(html, false);
}

int SafeHtmlView::wantedWidth() const
{
    return isVisible() ? viewport()->width() : 0;
}

bool SafeHtmlView::isSettled() const
{
    return m_shown && ui::isSettled(document()) && m_laidWidth == wantedWidth() &&
           document()->thread() == thread() && layoutsOnTheirWay() == 0 &&
           !Worker::instance().undelivered(m_shared.get());
}

int SafeHtmlView::layoutsOnTheirWay() const
{
    return m_request == 0 ? 0 : Worker::instance().count(m_shared.get());
}

int SafeHtmlView::mostLayoutsOnTheirWay()
{
    return Worker::instance().most();
}

void SafeHtmlView::start(const QString &html, bool clean)
{
    m_shared->width.store(wantedWidth());
    auto job = std::make_shared<Job>();
    job->html = html;
    job->clean = clean;
    job->relayout = clean;
    job->font = m_font.toString();
    job->families = m_font.families();
    job->lineHeight = m_lineHeight;
    job->shared = m_shared;
    job->window = thread();
    job->request = m_request;
    job->stop = m_stop.get_token();
    job->view = this;
    Worker::instance().submit(job);
}

void SafeHtmlView::adopt(Job &job)
{
    auto *built = static_cast<RefusingDocument *>(std::exchange(job.document, nullptr));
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
    // The view's width changed while this layout was made; a layout already
    // on its way reads the newest width when it starts.
    widthChanged();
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
    // The view's own height follows its text (fitHeight) and never asks for
    // a layout.
    if (event->size().width() != event->oldSize().width())
        widthChanged();
    fitHeight();
}

void SafeHtmlView::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    widthChanged();
}

void SafeHtmlView::hideEvent(QHideEvent *event)
{
    QTextBrowser::hideEvent(event);
    // A body being laid out for a hidden view is left at its next step, and
    // laid out once the view is shown again.
    m_shared->width.store(0);
}

void SafeHtmlView::widthChanged()
{
    const int width = wantedWidth();
    m_shared->width.store(width);
    if (width <= 0 || m_request == 0)
        return;
    // A body read before the view had a width is laid out now.
    if (!m_shown) {
        Worker::instance().widthCame(m_shared.get());
        return;
    }
    // Laid out again away from the window; until then the old layout shows.
    // A layout waiting for this view gives its place to this one.
    if (m_laidWidth != width)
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
