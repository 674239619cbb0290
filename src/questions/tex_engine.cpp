#include "questions/tex_engine.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <cmath>
#include <malloc.h>

namespace tavimo::questions {

QString TexEngine::defaultBundlePath()
{
    return QStringLiteral(":/mathjax/tex2svg.js");
}

namespace {

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The script's compiler warns about the minified code's own style (names
// used before their declaration), twenty lines at every load.
void quietCompiler(QLoggingCategory *category)
{
    if (previousFilter)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        category->setEnabled(QtWarningMsg, false);
}

} // namespace

TexEngine::TexEngine(const QString &bundlePath)
{
    static const bool quiet = [] {
        previousFilter = QLoggingCategory::installFilter(quietCompiler);
        return true;
    }();
    Q_UNUSED(quiet);
    QFile file(bundlePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadError = QStringLiteral("cannot open ") + bundlePath;
        return;
    }
    const QJSValue result = m_engine.evaluate(QString::fromUtf8(file.readAll()), bundlePath);
    if (result.isError()) {
        m_loadError = result.toString() + QStringLiteral(" at line ")
            + result.property(QStringLiteral("lineNumber")).toString();
        return;
    }
    const QJSValue bundle = m_engine.globalObject().property(QStringLiteral("TavimoTex"));
    const QJSValue convert = bundle.property(QStringLiteral("tex2svg"));
    if (!convert.isCallable()) {
        m_loadError = QStringLiteral("the TeX script defines no tex2svg");
        return;
    }
    // newQObject() hands ownership to the script by default, and its garbage
    // collector would then delete a member of this object.
    QJSEngine::setObjectOwnership(&m_measurer, QJSEngine::CppOwnership);
    bundle.property(QStringLiteral("setTextMeasurer"))
        .call({m_engine.newQObject(&m_measurer).property(QStringLiteral("measure"))});
    m_convert = convert;
    // Compiling the script leaves tens of megabytes of freed heap behind.
    m_engine.collectGarbage();
    malloc_trim(0);
}

ConversionWatchdog::ConversionWatchdog(QJSEngine *engine) : m_engine(engine), m_thread([this] { watch(); }) {}

ConversionWatchdog::~ConversionWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ConversionWatchdog::setClock(SteadyNow now)
{
    std::lock_guard lock(m_mutex);
    m_now = now ? std::move(now) : SteadyNow(&std::chrono::steady_clock::now);
}

void ConversionWatchdog::arm(std::chrono::milliseconds budget)
{
    if (budget.count() <= 0) {
        // No time at all: stopped before it starts, however fast the machine.
        m_engine->setInterrupted(true);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_deadline = m_now() + budget;
    }
    m_changed.notify_all();
}

void ConversionWatchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_deadline.reset();
}

void ConversionWatchdog::watch()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_deadline) {
            m_changed.wait(lock);
            continue;
        }
        const auto now = m_now();
        if (now >= *m_deadline) {
            // The engine accepts this call from any thread.
            m_engine->setInterrupted(true);
            m_deadline.reset();
            continue;
        }
        // The clock may be set rather than run (tests move it), so it is read
        // again every little while, not only at the deadline.
        m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(*m_deadline - now, 50ms));
    }
}

TexSvg TexEngine::convert(const QString &tex, bool display, std::chrono::milliseconds budget)
{
    TexSvg out;
    m_watchdog.arm(budget);
    const QJSValue result = m_convert.call({QJSValue(tex), QJSValue(display)});
    m_watchdog.disarm();
    if (m_engine.isInterrupted()) {
        m_engine.setInterrupted(false);
        out.timedOut = true;
        return out;
    }
    if (result.isError()) {
        out.error = result.toString();
        return out;
    }
    out.error = result.property(QStringLiteral("error")).toString();
    if (!out.error.isEmpty())
        return out;
    out.svg = result.property(QStringLiteral("svg")).toString().toUtf8();
    // The outer viewBox is "minX minY width height" in 1/1000 em, with minY
    // the negated height above the baseline. QtSvg ignores the "ex" sizes
    // MathJax gives, so the sizes come from here.
    static const QRegularExpression viewBox(
        QStringLiteral(R"re(viewBox="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)")re"));
    const QRegularExpressionMatch m = viewBox.match(QString::fromLatin1(out.svg.left(512)));
    if (m.hasMatch()) {
        out.ascentEm = -m.captured(2).toDouble() / 1000.0;
        out.widthEm = m.captured(3).toDouble() / 1000.0;
        out.heightEm = m.captured(4).toDouble() / 1000.0;
    }
    return out;
}

double TexTextMeasurer::measure(const QString &text, const QString &family, bool bold, bool italic,
                                double fontSize)
{
    const QString key = family + QLatin1Char(bold ? 'B' : '-') + QLatin1Char(italic ? 'I' : '-');
    auto it = m_metrics.find(key);
    if (it == m_metrics.end()) {
        QFont font(family);
        font.setPixelSize(100);
        font.setBold(bold);
        font.setItalic(italic);
        it = m_metrics.insert(key, QFontMetricsF(font));
    }
    return it->horizontalAdvance(text) * fontSize / 100.0;
}

namespace {

QByteArray styledSvg(const QByteArray &svg, const TexStyle &style)
{
    QByteArray out = svg;
    out.replace("currentColor", style.color.name(QColor::HexRgb).toLatin1());
    if (style.fontWeight > QFont::Normal) {
        // Heavier weights stroke the outlines: 12/1000 em for every 100 units.
        const int width = (style.fontWeight - QFont::Normal) * 12 / 100;
        out.replace("stroke-width=\"0\"", "stroke-width=\"" + QByteArray::number(width) + "\"");
    } else {
        // QtSvg strokes <text> with a hairline when stroke-width is 0, which
        // makes it look bold.
        out.replace("<text ", "<text stroke=\"none\" ");
    }
    return out;
}

} // namespace

QImage renderTexSvg(const TexSvg &svg, const TexStyle &style, qreal dpr)
{
    qreal width = svg.widthEm * style.fontSize;
    qreal height = svg.heightEm * style.fontSize;
    const qreal largestSide = qMax(width, height) * dpr;
    if (largestSide > kMaxFormulaSidePixels) {
        const qreal shrink = kMaxFormulaSidePixels / largestSide;
        width *= shrink;
        height *= shrink;
    }
    QImage image(QSize(qMax(1, int(std::ceil(width * dpr))), qMax(1, int(std::ceil(height * dpr)))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(styledSvg(svg.svg, style));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(style.color.alphaF());
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

} // namespace tavimo::questions
