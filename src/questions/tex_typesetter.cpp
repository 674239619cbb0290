/*
 * Turns TeX into pictures on a worker thread and caches the results for the GUI thread. A request
 * is answered at once from the cache or by a refusal; otherwise it is queued to the worker, which
 * loads the engine if needed, converts the TeX to SVG and renders it in the wanted style. The
 * result comes back through a queued signal, is stored under a key built from style and TeX, and
 * is announced by that key. Formulas that ran out of time are kept apart with a growing pause
 * before the next try. Once stopped, the typesetter queues no more work.
 */
#include "questions/tex_typesetter.h"

#include "platform/logging.h"

#include <QCache>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <memory>

namespace tavimo::questions {

// Lives on the worker thread; owns the engine and the SVG of every expression
// it has converted, so a formula needed in another style is only redrawn.
class TexWorker : public QObject {
    Q_OBJECT
public:
    // Cheap when the engine for this script exists, so each job calls it first. An engine that
    // failed to load is kept as well, so its error is reported once and not on every formula.
    void load(const QString &script)
    {
        const QString path = script.isEmpty() ? TexEngine::defaultBundlePath() : script;
        if (path != m_script) {
            // Another script draws its own pictures.
            m_engine.reset();
            // The SVG cache is keyed by TeX alone, so entries from the previous script would
            // otherwise be taken for this one's.
            m_svgs.clear();
            m_script = path;
        }
        if (m_engine)
            return;
        QElapsedTimer timer;
        timer.start();
        m_engine = std::make_unique<TexEngine>(path);
        emit loaded(timer.elapsed(), m_engine->loadError());
    }

    // Emits done exactly once on every path; the typesetter's pending set relies on that, since a
    // key left in it would block later requests for the same formula.
    void typeset(const QString &key, const QString &tex, const TexStyle &style, qreal dpr,
                 std::chrono::milliseconds budget, const TexEngine::SteadyNow &now, const QString &script)
    {
        load(script);
        QImage image;
        qreal ascent = 0;
        TexSvg svg;
        if (m_engine->isReady()) {
            m_engine->setClock(now);
            svg = convert(tex, budget);
            if (svg.timedOut) {
                emit done(key, image, 0, TexTypesetter::tooSlowMessage(), true, true);
                // An interrupted script may have left its own state half
                // changed: the next formula gets a freshly loaded engine.
                m_engine.reset();
                return;
            }
            if (svg.error.isEmpty()) {
                image = renderTexSvg(svg, style, dpr);
                // The picture may have been scaled down: the baseline keeps
                // its place in it.
                const qreal above = svg.heightEm > 0 ? std::clamp(svg.ascentEm / svg.heightEm, 0.0, 1.0) : 1.0;
                // With an ascent of 0.75 em in a height of 1 em, a picture 40 units high gets its
                // baseline 30 units below its top. A height of zero puts the baseline at the
                // bottom edge.
                ascent = image.deviceIndependentSize().height() * above;
            }
        }
        // When the engine did not load, the image is still null and the load error takes the place
        // of a parser message.
        emit done(key, image, ascent, m_engine->isReady() ? svg.error : m_engine->loadError(), m_engine->isReady(),
                  false);
    }

    void prepare(const QString &tex, const QString &script)
    {
        load(script);
        if (m_engine->isReady())
            convert(tex, TexEngine::kDefaultTimeBudget);
    }

signals:
    void loaded(qint64 milliseconds, const QString &error);
    void done(const QString &key, const QImage &image, qreal ascent, const QString &message, bool engineReady,
              bool gaveUp);

private:
    // Parser errors are cached like good results, but a timeout is not, because a later try may
    // succeed. An SVG of 3000 characters costs 2 + 1 = 3; the added one keeps short entries from
    // being free.
    TexSvg convert(const QString &tex, std::chrono::milliseconds budget)
    {
        if (const TexSvg *known = m_svgs.object(tex))
            return *known;
        TexSvg svg = m_engine->convert(tex, true, budget);
        if (!svg.timedOut)
            m_svgs.insert(tex, new TexSvg(svg), int(svg.svg.size() / 1024) + 1);
        // Returns the local copy, not the cached one: QCache deletes an object immediately if its
        // cost exceeds the whole limit.
        return svg;
    }

    std::unique_ptr<TexEngine> m_engine;
    QString m_script;
    QCache<QString, TexSvg> m_svgs{8 * 1024}; // kilobytes of SVG text
};

TexTypesetter &TexTypesetter::instance()
{
    // Deliberately not deleted; the post routine ends the thread instead. The object belongs to
    // the thread of the first caller, which must be the GUI thread because pixmaps are made in its
    // slots.
    static TexTypesetter *typesetter = [] {
        auto *created = new TexTypesetter;
        // Stop the worker while the application (and its fonts) still exist.
        qAddPostRoutine([] { instance().stop(); });
        return created;
    }();
    return *typesetter;
}

TexTypesetter::TexTypesetter() : m_formulas(32 * 1024) // kilobytes of pictures
{
    qRegisterMetaType<TexStyle>();

    m_thread.setObjectName(QStringLiteral("TeX typesetter"));
    m_worker = new TexWorker;
    // Calls queued with the worker as context now run on its thread, and its signals reach this
    // object as queued calls.
    m_worker->moveToThread(&m_thread);
    // The engine is torn down on its own thread, so closing the window does
    // not wait for it.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &TexWorker::loaded, this, [this](qint64 ms, const QString &error) {
        if (error.isEmpty())
            logLine(QStringLiteral("TeX typesetter loaded in %1 ms").arg(ms));
        else
            logLine(QStringLiteral("TeX typesetter could not be loaded: ") + error);
    });
    connect(m_worker, &TexWorker::done, this,
            [this](const QString &key, const QImage &image, qreal ascent, const QString &message, bool engineReady,
                   bool gaveUp) {
                TypesetFormula formula;
                formula.message = message;
                // The give-up is tested first because it arrives with a ready engine and a
                // message, and would otherwise pass for a parse error.
                if (gaveUp) {
                    formula.kind = TypesetFormula::Kind::PlainText;
                } else if (!engineReady) {
                    formula.kind = TypesetFormula::Kind::Unavailable;
                } else if (!message.isEmpty()) {
                    formula.kind = TypesetFormula::Kind::ParseError;
                } else {
                    formula.kind = TypesetFormula::Kind::Drawn;
                    formula.picture = QPixmap::fromImage(image);
                    formula.ascent = ascent;
                }
                // Removed before the signal goes out, so a listener can request the same formula
                // again from its slot.
                m_pending.remove(key);
                if (gaveUp) {
                    noteGiveUp(key);
                } else {
                    m_gaveUp.remove(key);
                    store(key, formula);
                }
                // Keeps the result available to cached() while listeners run. The cache alone
                // would not do: a give-up is not stored there, and a picture costing more than the
                // limit is dropped on insertion.
                m_arrived = std::pair(key, formula);
                emit typeset(key);
                m_arrived.reset();
            });
    m_thread.start();
}

TexTypesetter::~TexTypesetter()
{
    stop();
}

void TexTypesetter::stop()
{
    if (!m_thread.isRunning())
        return;
    // With no worker, later requests and warm-ups do nothing. The object itself is deleted when
    // the thread finishes.
    m_worker = nullptr;
    m_thread.quit();
    m_thread.wait();
}

void TexTypesetter::warmUp()
{
    if (m_warmedUp || !m_worker)
        return;
    m_warmedUp = true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, script = m_script] { worker->prepare(QStringLiteral("\\text{}"), script); },
        Qt::QueuedConnection);
}

// The TeX comes last because it may itself contain the separator. Black at size 12, weight 400 and
// ratio 2 gives "#ff000000|12|400|2|x^2" for x^2.
QString TexTypesetter::cacheKey(const QString &tex, const TexStyle &style, qreal dpr)
{
    return style.color.name(QColor::HexArgb) + u'|' + QString::number(style.fontSize) + u'|'
        + QString::number(int(style.fontWeight)) + u'|' + QString::number(dpr) + u'|' + tex;
}

// Only looks up and queues nothing. An empty answer means the formula has no result yet or may be
// tried again.
std::optional<TypesetFormula> TexTypesetter::cached(const QString &tex, const TexStyle &style,
                                                     qreal dpr) const
{
    if (tex.size() > kMaxTexLength) {
        TypesetFormula formula;
        formula.kind = TypesetFormula::Kind::PlainText;
        formula.message = tooLongMessage();
        return formula;
    }
    const QString key = cacheKey(tex, style, dpr);
    if (const TypesetFormula *formula = m_formulas.object(key))
        return *formula;
    if (m_arrived && m_arrived->first == key)
        return m_arrived->second;
    if (waitsAfterGiveUp(key))
        return tooSlowFormula();
    return std::nullopt;
}

const QString &TexTypesetter::tooLongMessage()
{
    static const QString message = QStringLiteral("This formula is too long to typeset; it is shown as text.");
    return message;
}

const QString &TexTypesetter::tooSlowMessage()
{
    static const QString message = QStringLiteral("This formula took too long to typeset; it is shown as text.");
    return message;
}

void TexTypesetter::setTimeBudget(std::chrono::milliseconds budget)
{
    m_timeBudget = budget;
}

// An empty function restores the steady clock. The clock is also copied into each job, so it gets
// used on the worker thread too.
void TexTypesetter::setClock(SteadyNow now)
{
    m_now = now ? std::move(now) : SteadyNow(&std::chrono::steady_clock::now);
}

void TexTypesetter::setScript(const QString &path)
{
    if (path == m_script)
        return;
    m_script = path;
    // Pictures drawn and give-ups met with the other script are not this one's.
    m_formulas.clear();
    m_gaveUp.clear();
}

// An empty answer means the result will be announced by the typeset signal, unless the typesetter
// has been stopped. Requests for a key already pending share the one job.
std::optional<TypesetFormula> TexTypesetter::request(const QString &tex, const TexStyle &style, qreal dpr)
{
    if (tex.size() > kMaxTexLength)
        return cached(tex, style, dpr);
    const QString key = cacheKey(tex, style, dpr);
    if (const TypesetFormula *formula = m_formulas.object(key))
        return *formula;
    if (waitsAfterGiveUp(key))
        return tooSlowFormula();
    if (!m_worker || m_pending.contains(key))
        return std::nullopt;
    m_pending.insert(key);
    // Everything is captured by value, so a job keeps the budget, clock and script in force when
    // it was requested.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, key, tex, style, dpr, budget = m_timeBudget, now = m_now, script = m_script] {
            worker->typeset(key, tex, style, dpr, budget, now, script);
        },
        Qt::QueuedConnection);
    return std::nullopt;
}

TypesetFormula TexTypesetter::tooSlowFormula()
{
    TypesetFormula formula;
    formula.kind = TypesetFormula::Kind::PlainText;
    formula.message = tooSlowMessage();
    return formula;
}

void TexTypesetter::noteGiveUp(const QString &key)
{
    // Distinct formulas give up at most once per time budget, so this stays
    // small; a flood of them only lets some be tried again sooner.
    if (m_gaveUp.size() >= 4096)
        m_gaveUp.clear();
    // The count covers give-ups in a row, since any other result removes the entry.
    GiveUp &giveUp = m_gaveUp[key];
    ++giveUp.times;
    // One minute after the second give-up in a row, doubling up to 16.
    const std::chrono::minutes pause{giveUp.times < 2 ? 0 : 1 << std::min(giveUp.times - 2, 4)};
    // Give-ups one to six pause for 0, 1, 2, 4, 8 and 16 minutes, and later ones stay at 16.
    giveUp.retryAt = m_now() + pause;
}

// The strict comparison lets a formula be retried straight after its first give-up, whose pause is
// zero. An expired entry stays, so another give-up continues the count.
bool TexTypesetter::waitsAfterGiveUp(const QString &key) const
{
    const auto giveUp = m_gaveUp.constFind(key);
    return giveUp != m_gaveUp.cend() && m_now() < giveUp->retryAt;
}

void TexTypesetter::store(const QString &key, const TypesetFormula &formula)
{
    // Counts four bytes per pixel, widened first so the product cannot overflow an int. A 200 by
    // 50 picture is 40000 bytes and costs 39 + 1 = 40; a result without a picture costs 1.
    const qint64 bytes = qint64(formula.picture.width()) * formula.picture.height() * 4;
    m_formulas.insert(key, new TypesetFormula(formula), int(bytes / 1024) + 1);
}

} // namespace tavimo::questions

#include "tex_typesetter.moc"
