/*
 * Pins down how the calculator turns a display text and a key into the next display text. The
 * table in keys_data() gives a start, the keys and the final display, and keys() feeds each result
 * back in as the next input. That text is the only thing carried from key to key, so even "Error"
 * is ordinary input for the key that follows.
 */
#include "practice/calculator.h"

#include <QtTest>

using namespace tavimo::practice;

// Each case starts from a display, presses keys one by one and expects a display.
class TestCalculator : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("display");
        auto row = [](const char *name, const QString &start, const QStringList &keys, const QString &display) {
            QTest::newRow(name) << start << keys << display;
        };
        const QStringList eq{"="};
        row("sum", "12+3.5", eq, "15.5");
        // Works from left to right: 7-2 is 5, then 5-1 is 4. Whole results are shown with ".0".
        row("difference", "7-2-1", eq, "4.0");
        row("product", "2*3*4", eq, "24.0");
        row("quotient", "9/4", eq, "2.25");
        row("third", "1/3", eq, "0.3333333333333333");
        row("plus first", "-5+3", eq, "-2.0");
        // With a leading minus, a later plus is calculated but a later minus leaves the text
        // untouched.
        row("leading minus only", "-5-3", eq, "-5-3");
        row("negative product", "-2*3", eq, "-6.0");
        row("mixed plus times", "2+3*4", eq, "Error");
        row("mixed divide times", "6/2*3", eq, "Error");
        row("times minus", "5*-3", eq, "Error");
        // A sign after "+" belongs to the number, so this is 5 + (-3); after "*" the same form is
        // an error.
        row("plus minus", "5+-3", eq, "2.0");
        row("brackets", "(2+3)", eq, "Error");
        // There is no operator here, so "=" changes nothing, whereas the function keys below need
        // a readable number and fail.
        row("bracketed number", "(5)", eq, "(5)");
        row("percent of brackets", "(5)", {"%"}, "Error");
        row("root of brackets", "(5)", {"√"}, "Error");
        row("log of brackets", "(5)", {"log"}, "Error");
        row("divide by zero", "6/0", eq, "Error");
        row("divide by zero later", "6/3/0", eq, "Error");
        row("missing divisor", "6/", eq, "Error");
        row("zero divided", "0/5", eq, "0.0");
        row("no operator", "5", eq, "5");
        row("empty equals", "", eq, "");
        row("empty percent", "", {"%"}, "");
        row("empty root", "", {"√"}, "");
        row("empty log", "", {"log"}, "");
        row("fifty percent", "50", {"%"}, "0.5");
        row("five percent", "5", {"%"}, "0.05");
        // Roots and logarithms are shown with four decimals, unlike the quotient 1/3 above.
        row("root 20", "20", {"√"}, "4.4721");
        row("root 2", "2", {"√"}, "1.4142");
        row("root negative", "-4", {"√"}, "Error");
        row("log 50", "50", {"log"}, "1.6990");
        row("log half", "0.5", {"log"}, "-0.3010");
        row("log zero", "0", {"log"}, "Error");
        row("double point", "1..2", eq, "1..2");
        row("double point sum", "1..2+1", eq, "Error");
        row("error then digit", "Error", {"5"}, "Error5");
        row("error backspace", "Error", {"⌫"}, "Erro");
        row("clear", "Error", {"C"}, "");
        // The plus of the exponent is taken as an operator, which leaves "1e" as a number that
        // cannot be read.
        row("exponent split", "1e+21", {"+", "1", "="}, "Error");
        row("typed keys", "", {"7", "×", "8", "="}, "56.0");
        // The signs on the keys are stored as plain ones: × as *, ÷ as / and − as -.
        row("operator keys", "", {"9", "÷", "3", "−", "1", "+", "(", ")"}, "9/3-1+()");
        row("result continues", "", {"1", "+", "2", "=", "+", "1", "="}, "4.0");
        row("backspace empty", "", {"⌫"}, "");
        // Plain digits are used below 1e21; from there on the display changes to an exponent.
        row("large sum", "1e20+1e20", eq, "200000000000000000000.0");
        row("huge sum", "1e21+1e21", eq, "2e+21");
        // Small results change to an exponent too: 1e-7 does, while 0.000001 is still written out.
        row("small", "0.0000001*1", eq, "1e-7");
        row("exponent minus splits", "1e-7*1", eq, "Error");
        row("small plain", "0.000001*1", eq, "0.000001");
        // A result that is too large shows "Infinity", not "Error", which division by zero gives.
        row("overflow", "1e308*10", eq, "Infinity");
        row("overflow by digits", QString(400, u'9') + "*1", eq, "Infinity");
        row("underflow by digits", "0." + QString(400, u'0') + "1*1", eq, "0.0");
        row("underflow by exponent", "5e-400", {"%"}, "0.0");
        row("overflow by exponent", "1e400", {"%"}, "Infinity");
        row("point forms", ".5+5.", eq, "5.5");
        row("exponent form read", "2E3+1", eq, "2001.0");
        row("infinity read", "Infinity+1", eq, "Infinity");
        row("negative zero", "-0*5", eq, "0.0");
        // The root is exactly 0.03125, halfway between two displays. Rounding to even would give
        // 0.0312.
        row("root tie away from zero", "0.0009765625", {"√"}, "0.0313");
        // The logarithm is about 0.9999996, so rounding carries into the whole part.
        row("log rounds up carry", "9.99999", {"log"}, "1.0000");
        row("root huge", "1e300", {"√"}, "1e+150");
        row("percent error", "abc", {"%"}, "Error");
        row("blank number", " 5 ", {"%"}, "0.05");
    }
    void keys()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, keys);
        QFETCH(QString, display);
        QString d = start;
        for (const QString &key : keys)
            d = calculator::applyKey(d, key);
        QCOMPARE(d, display);
    }
};

QTEST_GUILESS_MAIN(TestCalculator)
#include "tst_calculator.moc"
