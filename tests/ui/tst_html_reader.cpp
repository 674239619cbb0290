/*
 * Runs the HTML reader and its tokenizer over the html5lib-tests corpus and compares their results
 * with the corpus's own. For trees, readCases splits a .dat file into cases, treeOf reads one and
 * serialize writes the tree in the corpus's line format, so that the comparison is of two strings.
 * For tokens, the tokenizer's output and the expected one both pass through appendToken and are
 * compared as JSON. A case that differs must be listed in a table of known differences, and a
 * listed case that passes fails the test too.
 */
#include "ui/html_reader.h"
#include "ui/html_tokenizer.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

using namespace tavimo::ui;

namespace {

// The corpus of the standard's parsing tests, beside the checkout.
QString corpusDir()
{
    return QStringLiteral(TAVIMO_SOURCE_DIR "/../shared/html5lib-tests");
}

// A tree in the corpus's line format: one node a line, "| " and two
// blanks a level, attributes sorted by name under their element.
void serialize(const HtmlNode *node, int depth, QStringList &lines)
{
    // The bar stands at the line's start at each depth and only the blanks after it grow: depth 2
    // gives the bar, its blank and four blanks more.
    const QString indent = QStringLiteral("| ") + QString(depth * 2, u' ');
    switch (node->type) {
    case HtmlNode::Doctype:
        // One identifier is enough for the long form; the one that is missing is then written as
        // an empty pair of quotes.
        if (node->hasPublicId || node->hasSystemId)
            lines << indent + QStringLiteral("<!DOCTYPE %1 \"%2\" \"%3\">").arg(node->name, node->publicId, node->systemId);
        else
            lines << indent + QStringLiteral("<!DOCTYPE %1>").arg(node->name);
        return;
    case HtmlNode::Comment: lines << indent + QStringLiteral("<!-- %1 -->").arg(node->data); return;
    case HtmlNode::Text: lines << indent + u'"' + node->data + u'"'; return;
    case HtmlNode::Element: {
        const QString prefix = node->space == HtmlSpace::Svg      ? QStringLiteral("svg ")
                               : node->space == HtmlSpace::MathMl ? QStringLiteral("math ")
                                                                  : QString();
        lines << indent + u'<' + prefix + node->name + u'>';
        QStringList attributes;
        for (const HtmlAttribute &one : node->attributes) {
            const QString space = one.space == HtmlAttributeSpace::XLink ? QStringLiteral("xlink ")
                                  : one.space == HtmlAttributeSpace::Xml ? QStringLiteral("xml ")
                                  : one.space == HtmlAttributeSpace::Xmlns ? QStringLiteral("xmlns ")
                                                                           : QString();
            attributes << space + one.name + QStringLiteral("=\"") + one.value + u'"';
        }
        // Sorting compares whole lines, prefix included, so "xlink href=" sorts under x and not
        // under h.
        std::sort(attributes.begin(), attributes.end());
        const QString inner = QStringLiteral("| ") + QString(depth * 2 + 2, u' ');
        for (const QString &one : std::as_const(attributes))
            lines << inner + one;
        // What node->content holds is written two levels deeper, below a "content" line at the
        // level of the attributes: an element at depth 1 has that line at depth 2 and the first
        // node at depth 3.
        if (node->content) {
            lines << inner + QStringLiteral("content");
            for (const HtmlNode *child = node->content->first; child; child = child->next)
                serialize(child, depth + 2, lines);
        }
        break;
    }
    default: break;
    }
    for (const HtmlNode *child = node->first; child; child = child->next)
        serialize(child, depth + 1, lines);
}

// Writes the children of `parent` from depth 0 and leaves `parent` itself out, so treeOf chooses
// the level by the node it passes.
QString serialized(const HtmlNode *parent)
{
    QStringList lines;
    for (const HtmlNode *child = parent->first; child; child = child->next)
        serialize(child, 0, lines);
    return lines.join(u'\n');
}

// One case of a .dat file. An empty `fragment` makes treeOf read `data` as a whole document;
// otherwise it names the context element.
struct Case {
    QString name; // file:number
    QString data;
    QString fragment;
    QString document;
    bool scripted = false;
};

QList<Case> readCases(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The newline put in front lets a "#data" on the file's first line split like the later ones.
    // The first part is then what stands before the first case, which is why the loop starts at 1
    // and why `i` is the case's number.
    const QStringList parts = (u'\n' + text).split(QStringLiteral("\n#data\n"));
    QList<Case> cases;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = u'\n' + parts[i];
        Case one;
        one.name = QStringLiteral("%1:%2").arg(QFileInfo(path).fileName()).arg(i);
        // Headings are looked for with the newlines around them, so the same word inside a line
        // does not count. For the data "<p>One", which follows one newline in `part`, the heading
        // is found at 7 and mid(1, 6) gives the data back.
        const qsizetype errors = part.indexOf(QStringLiteral("\n#errors\n"));
        one.data = errors > 0 ? part.mid(1, errors - 1) : QString();
        const qsizetype document = part.indexOf(QStringLiteral("\n#document\n"));
        // 11 is the length of the heading with both its newlines. "#document-fragment" does not
        // match, as no newline follows its "#document".
        one.document = part.mid(document + 11);
        // serialized joins its lines without a last newline, so the blank line between cases has
        // to go before the two can be equal.
        while (one.document.endsWith(u'\n'))
            one.document.chop(1);
        // What stands between the errors heading and the tree. The script marker and the
        // fragment's context are looked for only here, so the same text inside the data or the
        // tree is not taken for them.
        const QString head = part.mid(errors, document - errors);
        one.scripted = head.contains(QStringLiteral("\n#script-on"));
        if (const qsizetype fragment = head.indexOf(QStringLiteral("\n#document-fragment\n")); fragment >= 0)
            one.fragment = head.mid(fragment + 20).section(u'\n', 0, 0).trimmed();
        cases << one;
    }
    return cases;
}

QString treeOf(const Case &one)
{
    if (one.fragment.isEmpty())
        return serialized(readHtmlDocument(one.data)->root());
    HtmlSpace space = HtmlSpace::Html;
    QString context = one.fragment;
    if (context.startsWith(QStringLiteral("svg "))) {
        space = HtmlSpace::Svg;
        context = context.mid(4);
    } else if (context.startsWith(QStringLiteral("math "))) {
        space = HtmlSpace::MathMl;
        context = context.mid(5);
    }
    const auto tree = readHtmlFragment(one.data, context, space);
    // Writes what the root's first child holds, from depth 0; that child itself has no line in the
    // result.
    return serialized(tree->root()->first);
}

// The corpus's cases the reader builds otherwise, each with its reason.
const QHash<QString, QString> &knownDifferences()
{
    // Keyed by Case::name, file and number joined by a colon, with the reason as value. While the
    // table is empty, one tree that differs is enough to fail the test.
    static const QHash<QString, QString> known = {
    };
    return known;
}

// The corpus's tokenizer cases the tokenizer reads otherwise, each with its
// reason.
const QHash<QString, QString> &knownTokenDifferences()
{
    // The keys here carry the starting state as well, in the form "file:number (state)", since one
    // case may run in several states.
    static const QHash<QString, QString> known = {
    };
    return known;
}

// "\uD800" in a doubly escaped case: the character itself.
QString unescaped(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9A-Fa-f]{4})"));
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &match : escape.globalMatch(text)) {
        out += QStringView(text).sliced(at, match.capturedStart() - at);
        out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        at = match.capturedEnd();
    }
    out += QStringView(text).sliced(at);
    return out;
}

// Tokens in the corpus's form, runs of characters made one.
void appendToken(QJsonArray &tokens, const QJsonArray &token)
{
    // ["Character", "a"] followed by ["Character", "b"] becomes ["Character", "ab"], so how the
    // tokenizer cuts its text into runs has no part in the comparison.
    if (token.at(0) == QStringLiteral("Character") && !tokens.isEmpty() &&
        tokens.last().toArray().at(0) == QStringLiteral("Character")) {
        tokens.replace(tokens.size() - 1,
                       QJsonArray{QStringLiteral("Character"),
                                  tokens.last().toArray().at(1).toString() + token.at(1).toString()});
        return;
    }
    tokens.append(token);
}

QJsonArray tokensOf(const QString &input, HtmlTokenizer::State state, const QString &lastStartTag)
{
    HtmlTokenizer tokenizer(input);
    tokenizer.setState(state);
    // In a state such as RCDATA only an end tag named like the last start tag ends the text, and a
    // case that starts there has no start tag of its own to set it.
    tokenizer.setLastStartTag(lastStartTag);
    QJsonArray tokens;
    for (HtmlToken token = tokenizer.next(); token.type != HtmlToken::EndOfFile; token = tokenizer.next()) {
        switch (token.type) {
        case HtmlToken::StartTag: {
            QJsonObject attributes;
            // A JSON object compares without regard to order, so the attributes' order in the tag
            // is not checked.
            for (const HtmlTokenAttribute &one : std::as_const(token.attributes))
                attributes.insert(one.name, one.value);
            QJsonArray tag{QStringLiteral("StartTag"), token.name, attributes};
            // Added only when true: a tag without the slash has three entries, one with it four.
            if (token.selfClosing)
                tag.append(true);
            appendToken(tokens, tag);
            break;
        }
        case HtmlToken::EndTag: appendToken(tokens, {QStringLiteral("EndTag"), token.name}); break;
        case HtmlToken::Comment: appendToken(tokens, {QStringLiteral("Comment"), token.data}); break;
        case HtmlToken::Characters: appendToken(tokens, {QStringLiteral("Character"), token.data}); break;
        case HtmlToken::Doctype:
            // A missing name or identifier becomes null and stays apart from an empty one, "". The
            // last entry is true when the doctype does not force quirks mode.
            appendToken(tokens, {QStringLiteral("DOCTYPE"), token.hasName ? QJsonValue(token.name) : QJsonValue(),
                                 token.hasPublicId ? QJsonValue(token.publicId) : QJsonValue(),
                                 token.hasSystemId ? QJsonValue(token.systemId) : QJsonValue(), !token.forceQuirks});
            break;
        default: break;
        }
    }
    return tokens;
}

} // namespace

class TestHtmlReader : public QObject {
    Q_OBJECT

private slots:
    // Every case of the standard's tree-construction corpus that runs
    // without script builds the corpus's tree, node for node.
    void buildsTheTreesOfTheStandardsCorpus()
    {
        const QDir dir(corpusDir() + QStringLiteral("/tree-construction"));
        if (!dir.exists())
            QSKIP("The html5lib-tests corpus is not beside the checkout (../shared/html5lib-tests).");
        int passed = 0;
        int skipped = 0;
        QStringList unexpected;
        QStringList listed;
        for (const QString &name : dir.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name)) {
            for (const Case &one : readCases(dir.filePath(name))) {
                if (one.scripted) {
                    ++skipped;
                    continue;
                }
                const QString tree = treeOf(one);
                const auto known = knownDifferences().constFind(one.name);
                if (tree == one.document) {
                    ++passed;
                    if (known != knownDifferences().cend())
                        unexpected << one.name + QStringLiteral(" passes but is listed as differing");
                    continue;
                }
                if (known != knownDifferences().cend()) {
                    listed << one.name + QStringLiteral(": ") + *known;
                    continue;
                }
                unexpected << QStringLiteral("%1 %2\n--- expected\n%3\n--- built\n%4")
                                  .arg(one.name, one.data.left(300), one.document, tree);
            }
        }
        qInfo("%d cases build the corpus's tree; %d need script and are skipped; %lld differ, as listed:", passed,
              skipped, static_cast<long long>(listed.size() + unexpected.size()));
        for (const QString &one : std::as_const(listed))
            qInfo().noquote() << "  " << one;
        for (const QString &one : std::as_const(unexpected).mid(0, 400))
            qWarning().noquote() << one;
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("%1 cases differ unlisted").arg(unexpected.size())));
    }

    // Every case of the standard's tokenizer corpus gives the corpus's
    // tokens, in each state it starts in.
    void readsTheTokensOfTheStandardsCorpus()
    {
        const QDir dir(corpusDir() + QStringLiteral("/tokenizer"));
        if (!dir.exists())
            QSKIP("The html5lib-tests corpus is not beside the checkout (../shared/html5lib-tests).");
        // A name that is not in this table would give value()'s default-constructed state and no
        // error, so a state new to the corpus needs a row here.
        const QHash<QString, HtmlTokenizer::State> states = {
            {QStringLiteral("Data state"), HtmlTokenizer::Data},
            {QStringLiteral("PLAINTEXT state"), HtmlTokenizer::PlainText},
            {QStringLiteral("RCDATA state"), HtmlTokenizer::RcData},
            {QStringLiteral("RAWTEXT state"), HtmlTokenizer::RawText},
            {QStringLiteral("Script data state"), HtmlTokenizer::ScriptData},
            {QStringLiteral("CDATA section state"), HtmlTokenizer::CdataSection},
        };
        int passed = 0;
        QStringList unexpected;
        QStringList listed;
        // xmlViolation.test is for a tokenizer that writes XML, which this
        // one does not.
        for (const QString &name : dir.entryList({QStringLiteral("*.test")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            // An object without "tests" gives an empty array, so such a file adds no cases.
            const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object().value(u"tests").toArray();
            for (qsizetype i = 0; i < cases.size(); ++i) {
                const QJsonObject one = cases.at(i).toObject();
                const bool doubled = one.value(u"doubleEscaped").toBool();
                const QString input = doubled ? unescaped(one.value(u"input").toString()) : one.value(u"input").toString();
                QJsonArray expected;
                for (const QJsonValue &token : one.value(u"output").toArray()) {
                    QJsonArray fixed = token.toArray();
                    // Entry 0 names the kind of token and is left alone; entries that are not
                    // strings, such as a start tag's attributes, stay as they are.
                    if (doubled)
                        for (qsizetype j = 1; j < fixed.size(); ++j)
                            if (fixed.at(j).isString())
                                fixed.replace(j, unescaped(fixed.at(j).toString()));
                    appendToken(expected, fixed);
                }
                QStringList initial;
                for (const QJsonValue &state : one.value(u"initialStates").toArray())
                    initial << state.toString();
                if (initial.isEmpty())
                    initial << QStringLiteral("Data state");
                for (const QString &state : std::as_const(initial)) {
                    const QString id = QStringLiteral("%1:%2 (%3)").arg(name).arg(i + 1).arg(state);
                    const QJsonArray tokens = tokensOf(input, states.value(state), one.value(u"lastStartTag").toString());
                    const auto known = knownTokenDifferences().constFind(id);
                    if (tokens == expected) {
                        ++passed;
                        if (known != knownTokenDifferences().cend())
                            unexpected << id + QStringLiteral(" passes but is listed as differing");
                    } else if (known != knownTokenDifferences().cend()) {
                        listed << id + QStringLiteral(": ") + *known;
                    } else {
                        unexpected << QStringLiteral("%1 %2\n  expected %3\n  read     %4")
                                          .arg(id, one.value(u"description").toString(),
                                               QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)),
                                               QString::fromUtf8(QJsonDocument(tokens).toJson(QJsonDocument::Compact)));
                    }
                }
            }
        }
        qInfo("%d tokenizer cases give the corpus's tokens; %lld differ, as listed:", passed,
              static_cast<long long>(listed.size() + unexpected.size()));
        for (const QString &one : std::as_const(listed))
            qInfo().noquote() << "  " << one;
        for (const QString &one : std::as_const(unexpected).mid(0, 100))
            qWarning().noquote() << one;
        QVERIFY2(unexpected.isEmpty(), qPrintable(QStringLiteral("%1 cases differ unlisted").arg(unexpected.size())));
    }
};

QTEST_MAIN(TestHtmlReader)
#include "tst_html_reader.moc"
