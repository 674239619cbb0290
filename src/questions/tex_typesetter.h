#pragma once

#include "questions/tex_engine.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QThread>

#include <chrono>
#include <functional>
#include <optional>

namespace tavimo::questions {

// A formula ready to show, or why it cannot be shown.
struct TypesetFormula {
    enum class Kind {
        Drawn,       // `picture` holds it
        ParseError,  // `message` holds the parser's message
        Unavailable, // the typesetter could not be loaded; `message` says why
        PlainText,   // too long or too slow to typeset: shown as text, `message` says why
    };
    Kind kind = Kind::Unavailable;
    QPixmap picture; // logical size = the formula's size in its style
    qreal ascent = 0; // logical pixels of `picture` above the formula's baseline
    QString message;
};

class TexWorker;

// Typesets TeX in display style on one worker thread and keeps the results in
// memory, keyed by expression and style. Every call is made on the GUI thread
// and none of them waits: a formula not typeset yet is queued and announced
// by typeset() when it is ready. The first requests wait on the worker for
// the script to load, never on the GUI thread.
class TexTypesetter : public QObject {
    Q_OBJECT
public:
    // Longer expressions are not typeset at all: their conversion time grows
    // faster than their length, and one of them would hold up every other
    // formula behind it on the one worker.
    static constexpr qsizetype kMaxTexLength = 2000;
    static const QString &tooLongMessage();
    static const QString &tooSlowMessage();

    static TexTypesetter &instance();
    ~TexTypesetter() override;

    // How long one conversion may run before it is given up (tests shorten it;
    // zero gives every conversion up).
    void setTimeBudget(std::chrono::milliseconds budget);
    // The clock that times each conversion's budget and the wait after a
    // give-up (tests move it); none sets the steady clock back. It is read on
    // the worker's threads too.
    using SteadyNow = TexEngine::SteadyNow;
    void setClock(SteadyNow now);
    // The script the engine is loaded from (tests give their own); empty is
    // the bundled one. A change loads the engine anew for the next formula.
    void setScript(const QString &path);

    // Starts loading the script on the worker and readies the parser with
    // one expression. Later calls do nothing.
    void warmUp();

    static QString cacheKey(const QString &tex, const TexStyle &style, qreal dpr);

    // The formula when it is in memory; otherwise queues it (once per key)
    // and answers nothing.
    std::optional<TypesetFormula> request(const QString &tex, const TexStyle &style, qreal dpr);
    std::optional<TypesetFormula> cached(const QString &tex, const TexStyle &style, qreal dpr) const;

    int pendingCount() const { return int(m_pending.size()); }

signals:
    void typeset(const QString &key);

private:
    TexTypesetter();
    void stop();
    void store(const QString &key, const TypesetFormula &formula);
    void noteGiveUp(const QString &key);
    bool waitsAfterGiveUp(const QString &key) const;
    static TypesetFormula tooSlowFormula();

    QThread m_thread;
    TexWorker *m_worker = nullptr;
    QCache<QString, TypesetFormula> m_formulas;
    // The formula announced last, also when the cache would not take it:
    // the views waiting for it read it while typeset() is emitted.
    std::optional<std::pair<QString, TypesetFormula>> m_arrived;
    QSet<QString> m_pending;
    // Formulas whose last conversions were given up, and when they may be
    // tried again. A give-up is not kept with the formulas: a brief slowdown
    // of a busy machine must not leave a sound formula as text for the rest
    // of the run. The next showing tries once more at once; one that gives
    // up again waits a while, so a formula built to exhaust the machine does
    // not hold the worker at every redraw.
    struct GiveUp {
        int times = 0;
        std::chrono::steady_clock::time_point retryAt;
    };
    QHash<QString, GiveUp> m_gaveUp;
    bool m_warmedUp = false;
    std::chrono::milliseconds m_timeBudget = TexEngine::kDefaultTimeBudget;
    SteadyNow m_now = &std::chrono::steady_clock::now;
    QString m_script;
};

} // namespace tavimo::questions
