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

// MathJax running in Qt's JavaScript engine, and the step that draws its SVG.
// The engine is slow to load and not thread-safe: TexTypesetter keeps one on
// a worker thread.
namespace tavimo::questions {

// One expression as MathJax typeset it, drawn in "currentColor".
struct TexSvg {
    QByteArray svg;
    QString error;        // the parser's message; svg is empty then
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

class TexEngine {
public:
    // The bundle is built from the pinned MathJax packages with the project
    // and compiled in as a resource.
    static QString defaultBundlePath();

    explicit TexEngine(const QString &bundlePath = defaultBundlePath());
    TexEngine(const TexEngine &) = delete;
    TexEngine &operator=(const TexEngine &) = delete;

    bool isReady() const { return m_convert.isCallable(); }
    QString loadError() const { return m_loadError; }

    // Display style when `display` is set. Needs isReady().
    TexSvg convert(const QString &tex, bool display = true);

private:
    QJSEngine m_engine;
    QJSValue m_convert;
    QString m_loadError;
    TexTextMeasurer m_measurer;
};

// Draws `svg` at `dpr` device pixels per logical pixel; the image carries
// that ratio, so its logical size is the formula's size in `style`.
QImage renderTexSvg(const TexSvg &svg, const TexStyle &style, qreal dpr = 1.0);

} // namespace tavimo::questions
