// Costs of the TeX typesetter: loading the script, the first and the usual
// conversion, drawing a formula already in memory, and the memory it holds.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_tex_typesetter
#include "questions/question_text.h"
#include "questions/tex_engine.h"
#include "questions/tex_typesetter.h"
#include "questions/tex_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tavimo::questions;

namespace {

// Formulas of the kind exam questions carry.
const QStringList kExamFormulas = {
    u"x^2+3x-4=0"_qs,
    u"\\frac{1}{2}"_qs,
    u"\\sqrt{b^2-4ac}"_qs,
    u"\\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}"_qs,
    u"\\sum_{i=1}^{n} i"_qs,
    u"\\int_0^1 x^2\\,dx"_qs,
    u"\\lim_{x\\to 0}\\frac{\\sin x}{x}"_qs,
    u"\\alpha+\\beta=90^\\circ"_qs,
    u"\\theta = 30^\\circ"_qs,
    u"\\log_{10} 1000 = 3"_qs,
    u"\\begin{pmatrix}1&2\\\\3&4\\end{pmatrix}"_qs,
    u"\\text{speed} = \\frac{\\text{distance}}{\\text{time}}"_qs,
    u"\\left(\\frac{a}{b}\\right)^2"_qs,
    u"H_2SO_4"_qs,
    u"\\ce{2H2 + O2 -> 2H2O}"_qs,
    u"y = mx + c"_qs,
};

// Finds the resident memory of this process in kB, or -1 when the file or the line is not there.
// From "VmRSS:   51200 kB" it cuts the six-character label, trims the spaces and takes the first
// word, 51200.
long residentKb()
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Takes a copy, so sorting leaves the caller's samples in their order. An even count yields the
// upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Memory the engine holds: right after loading, and after 300 conversions.
void BM_ResidentMemory(benchmark::State &state)
{
    // Taken before the engine exists, as both differences below are measured from here. Being
    // registered first, this benchmark runs before warmEngine adds an engine that stays in memory.
    const long before = residentKb();
    TexEngine engine;
    const long loaded = residentKb();
    // Every k makes a different formula, so no conversion repeats an earlier one. For k = 2 it is
    // x_{2}^2+\frac{2}{3}=\sqrt{6}; the first arg fills both places of %1.
    for (int k = 0; k < 300; ++k)
        engine.convert(QStringLiteral("x_{%1}^2+\\frac{%1}{%2}=\\sqrt{%3}").arg(k).arg(k + 1).arg(3 * k));
    // The loop only satisfies the library; the results are the counters, not the reported time.
    for (auto _ : state)
        benchmark::DoNotOptimize(residentKb());
    state.counters["loaded_MB"] = double(loaded - before) / 1024.0;
    state.counters["after_300_MB"] = double(residentKb() - before) / 1024.0;
    state.counters["process_MB"] = double(residentKb()) / 1024.0;
}
// More iterations would add nothing, since loading and converting happen once, outside the loop.
BENCHMARK(BM_ResidentMemory)->Iterations(1);

void BM_BundleLoad(benchmark::State &state)
{
    for (auto _ : state) {
        auto engine = std::make_unique<TexEngine>();
        if (!engine->isReady())
            state.SkipWithError(qPrintable(engine->loadError()));
        // Destroying the engine is kept out of the load time.
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BundleLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FirstConversion(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs a new engine, as only its first conversion is wanted. Creating and
        // destroying it happen with the clock stopped.
        auto engine = std::make_unique<TexEngine>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(engine->convert(kExamFormulas.first()));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstConversion)->Unit(benchmark::kMillisecond)->Iterations(3);

// One engine shared by the benchmarks that want the usual cost rather than the first. It is made
// on the first call and converts the 16 formulas three times, 48 conversions; later calls return
// it at once.
TexEngine &warmEngine()
{
    static TexEngine engine;
    // A static initialised by a lambda runs the warm-up exactly once. It must stand after the
    // engine, which it uses.
    static bool warmed = [] {
        for (int round = 0; round < 3; ++round) {
            for (const QString &tex : kExamFormulas)
                engine.convert(tex);
        }
        return true;
    }();
    Q_UNUSED(warmed);
    return engine;
}

// One iteration converts every formula of the list; the counter is the
// median over the formulas of each one's median time.
void BM_ConversionMedian(benchmark::State &state)
{
    TexEngine &engine = warmEngine();
    std::vector<std::vector<double>> times(kExamFormulas.size());
    for (auto _ : state) {
        for (int i = 0; i < kExamFormulas.size(); ++i) {
            // The library times only the whole pass, so each formula gets a timer of its own.
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(engine.convert(kExamFormulas[i]));
            times[i].push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    // Every formula has 20 samples, one for each iteration, and contributes a single median, so a
    // stray slow conversion barely shows. The position in medians matches the one in
    // kExamFormulas, which is how the label finds its formula.
    std::vector<double> medians;
    for (const auto &t : times)
        medians.push_back(median(t));
    const auto slowest = std::max_element(medians.begin(), medians.end()) - medians.begin();
    state.SetLabel(("slowest: " + kExamFormulas[int(slowest)]).toStdString());
    state.counters["median_ms"] = median(medians);
    state.counters["slowest_ms"] = *std::max_element(medians.begin(), medians.end());
    state.counters["fastest_ms"] = *std::min_element(medians.begin(), medians.end());
}
BENCHMARK(BM_ConversionMedian)->Unit(benchmark::kMillisecond)->Iterations(20);

// Turning a converted formula into a picture in a new style.
void BM_DrawSvg(benchmark::State &state)
{
    // Converted before the loop, so that only the drawing is timed.
    const TexSvg svg = warmEngine().convert(u"\\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}"_qs);
    const TexStyle style{Qt::black, 18, QFont::Normal};
    for (auto _ : state)
        benchmark::DoNotOptimize(renderTexSvg(svg, style, 1.0));
}
BENCHMARK(BM_DrawSvg)->Unit(benchmark::kMicrosecond);

// A question text whose formula is in memory: build the view and paint it.
void BM_CachedRedraw(benchmark::State &state)
{
    const QString text = u"Solve $\\frac{-b \\pm \\sqrt{b^2-4ac}}{2a}$ for x"_qs;
    {
        // This first view brings the formula into memory and is gone before the timing starts.
        // Events have to be processed for it to leave the Waiting state.
        QuestionText first(text);
        auto *math = first.findChild<TexView *>();
        while (math->state() == TexView::State::Waiting)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QPixmap canvas(600, 120);
    for (auto _ : state) {
        QuestionText view(text);
        view.resize(600, view.heightForWidth(600));
        // A new view must be Drawn straight away, without any events processed. Otherwise the
        // formula did not come from memory and the time would mean something else.
        if (view.findChild<TexView *>()->state() != TexView::State::Drawn)
            state.SkipWithError("the formula was not in memory");
        view.render(&canvas);
    }
}
BENCHMARK(BM_CachedRedraw)->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char **argv)
{
    // Comes first because the widgets and pixmaps of the benchmarks need an application object.
    // The platform is not set here but taken from the environment.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
