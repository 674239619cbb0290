// Reading passages built to exhaust the window: the question bank's Full View
// of a question whose passage holds 20,000 or 100,000 short paragraphs, a few
// very long ones (of words, or of one word each), or one paragraph of
// thousands of typeset formulas, measured from opening to the first painted
// frame, with the memory it takes. Goal: within 100 ms and a few megabytes for passages
// of words. A paragraph that is one word of 20,000 letters costs more: its
// text is broken anywhere, once for every width the dialog tries.

#include "questions/question_bank_detail.h"
#include "questions/question_bank_state.h"
#include "questions/question_text.h"
#include "questions/tex_typesetter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <cstdio>

using namespace tavimo::questions;

namespace {

// Resident memory of the process in megabytes.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();

    // The formulas are typeset before the clock starts: what is measured is
    // laying them out and drawing them with their text.
    {
        QuestionText x(u"$x$ and $y^2$"_qs);
        while (TexTypesetter::instance().pendingCount() > 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    const QList<std::pair<const char *, QString>> cases = {
        {"3 paragraphs (warm-up)", u"Read the passage.\n\nOne.\n\nTwo."_qs},
        {"20,000 paragraphs", u"Read the passage.\n\n"_qs + u"Short line.\n\n"_qs.repeated(20'000)},
        {"100,000 paragraphs", u"Read the passage.\n\n"_qs + u"Short line.\n\n"_qs.repeated(100'000)},
        {"50 paragraphs of 4,000 words", u"Passage\n\n"_qs + (u"word "_qs.repeated(4'000) + u"\n\n"_qs).repeated(50)},
        {"50 paragraphs of 20,000 letters", u"Passage\n\n"_qs + (QString(20'000, u'w') + u"\n\n"_qs).repeated(50)},
        {"4,000 formulas in one paragraph", u"Passage\n\n"_qs + u"$x$ "_qs.repeated(4'000)},
        {"1,300 formulas among words", u"Passage\n\n"_qs + u"then $y^2$ and "_qs.repeated(1'300)},
    };
    std::printf("%-36s %10s %12s %8s\n", "passage", "open (ms)", "memory (MB)", "texts");
    for (const auto &[name, instruction] : cases) {
        QuestionBankRow row;
        row.id = 1;
        row.instruction = instruction;
        row.question_text = u"Which word fits?"_qs;
        QuestionBankScreenState state;
        const double before = residentMegabytes();
        QElapsedTimer timer;
        timer.start();
        auto *dialog = new QuestionBankDetailDialog(state, row, true);
        tavimo::ui::openDialog(&window, dialog);
        dialog->repaint();
        QApplication::processEvents();
        const qint64 ms = timer.elapsed();
        const double grown = residentMegabytes() - before;
        std::printf("%-36s %10lld %12.1f %8lld\n", name, static_cast<long long>(ms), grown,
                    static_cast<long long>(dialog->findChildren<QuestionText *>().size()));
        delete dialog;
        QApplication::processEvents();
    }
    return 0;
}
