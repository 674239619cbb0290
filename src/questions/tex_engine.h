#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// MathJax running in Qt's JavaScript engine, and the step that draws its SVG.
// The engine is slow to load and not thread-safe: TexTypesetter keeps one on
// a worker thread.
namespace tavimo::questions {

// One expression as MathJax typeset it, drawn in "currentColor".
struct TexSvg {
    QByteArray svg;
    QString error;        // the parser's message; svg is empty then
    bool timedOut = false; // the conversion ran past its time budget; svg is empty
    double widthEm = 0;
    double heightEm = 0;  // height above plus depth below the baseline
    double ascentEm = 0;  // height above the baseline
};

// The look applied when the SVG is drawn; the SVG itself does not depend on it.
struct TexStyle {
    QColor color = Qt::black;
    qreal fontSize = 16;  // logical pixels per em
    QFont::Weight fontWeight = QFont::Normal;
    bool operator==(const TexStyle &) const = default;
};

// Measures characters that the TeX fonts lack, for MathJax (called from JS).
class TexTextMeasurer : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE double measure(const QString &text, const QString &family, bool bold, bool italic,
                               double fontSize);

private:
    QHash<QString, QFontMetricsF> m_metrics;
};

// Interrupts the script engine when a conversion runs past its budget. The
// engine runs on the typesetter's thread, which is busy inside the script
// then, so the clock has to run on a thread of its own.
class ConversionWatchdog {
public:
    using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

    explicit ConversionWatchdog(QJSEngine *engine);
    ~ConversionWatchdog();
    ConversionWatchdog(const ConversionWatchdog &) = delete;
    ConversionWatchdog &operator=(const ConversionWatchdog &) = delete;

    // The clock the budget is counted on; none is the steady clock.
    void setClock(SteadyNow now);
    void arm(std::chrono::milliseconds budget);
    void disarm();

private:
    void watch();

    QJSEngine *m_engine;
    SteadyNow m_now = &std::chrono::steady_clock::now;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_stopping = false;
    std::thread m_thread;
};

class TexEngine {
public:
    using SteadyNow = ConversionWatchdog::SteadyNow;

    // Ordinary formulas take milliseconds; a conversion still running after
    // this long is a formula built to exhaust the machine.
    static constexpr std::chrono::milliseconds kDefaultTimeBudget{2000};

    // The bundle is built from the pinned MathJax packages with the project
    // and compiled in as a resource.
    static QString defaultBundlePath();

    explicit TexEngine(const QString &bundlePath = defaultBundlePath());
    TexEngine(const TexEngine &) = delete;
    TexEngine &operator=(const TexEngine &) = delete;

    bool isReady() const { return m_convert.isCallable(); }
    QString loadError() const { return m_loadError; }

    // Display style when `display` is set. Needs isReady(). A conversion
    // still running after `budget` is stopped and answers `timedOut`; with a
    // budget of zero it never starts and answers so at once.
    TexSvg convert(const QString &tex, bool display = true, std::chrono::milliseconds budget = kDefaultTimeBudget);
    // The clock that times the budget; none is the steady clock.
    void setClock(SteadyNow now) { m_watchdog.setClock(std::move(now)); }

private:
    QJSEngine m_engine;
    QJSValue m_convert;
    QString m_loadError;
    TexTextMeasurer m_measurer;
    ConversionWatchdog m_watchdog{&m_engine};
};

// No side of a drawn formula is larger than this many device pixels: a
// larger one is scaled down to fit, so that a formula such as a huge \rule
// cannot ask for gigabytes of picture.
inline constexpr int kMaxFormulaSidePixels = 2048;

// Draws `svg` at `dpr` device pixels per logical pixel; the image carries
// that ratio, so its logical size is the formula's size in `style`, scaled
// down where a side would pass kMaxFormulaSidePixels.
QImage renderTexSvg(const TexSvg &svg, const TexStyle &style, qreal dpr = 1.0);

} // namespace tavimo::questions
