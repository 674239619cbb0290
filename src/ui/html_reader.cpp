/*
 * Turns HTML text into an HtmlTree that owns its nodes. Each reader makes an empty tree, puts a
 * tokenizer over the text and lets a TreeBuilder pull the two together; only the body reader
 * limits length and can be stopped.
 */
#include "ui/html_reader.h"

#include "ui/html_bounds.h"
#include "ui/html_tokenizer.h"
#include "ui/html_tree_builder.h"

namespace tavimo::ui {

// create() appends to m_nodes, so m_nodes must be declared before m_root.
HtmlTree::HtmlTree() : m_root(create(HtmlNode::Document)) {}

HtmlNode *HtmlTree::create(HtmlNode::Type type)
{
    // Callers keep this address, so growing m_nodes must not move existing nodes.
    HtmlNode &node = m_nodes.emplace_back();
    node.type = type;
    return &node;
}

namespace {

using namespace html_bounds;
using tree_building::TreeBuilder;

// Where a body's reading stops: at kMaxShownLength, never between the
// halves of a character.
qsizetype readEnd(QStringView html)
{
    if (html.size() <= kMaxShownLength)
        return html.size();
    qsizetype end = kMaxShownLength;
    // A high surrogate in the last kept unit has lost its partner, so reading ends at
    // kMaxShownLength - 1.
    if (html[end - 1].isHighSurrogate())
        --end;
    return end;
}

} // namespace

HtmlBody readHtmlBody(QStringView html, std::stop_token stop)
{
    const qsizetype end = readEnd(html);
    const bool cut = end < html.size();
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html.first(end), cut);
    TreeBuilder builder(*tree, tokenizer);
    // A stopped run drops the partial tree and returns an empty body.
    if (!builder.run(stop))
        return {};
    return {std::move(tree), cut};
}

std::unique_ptr<HtmlTree> readHtmlDocument(QStringView html)
{
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html);
    TreeBuilder builder(*tree, tokenizer);
    // A default stop token can never request a stop.
    builder.run({});
    return tree;
}

std::unique_ptr<HtmlTree> readHtmlFragment(QStringView html, const QString &context, HtmlSpace space)
{
    auto tree = std::make_unique<HtmlTree>();
    HtmlTokenizer tokenizer(html);
    TreeBuilder builder(*tree, tokenizer);
    HtmlNode *element = tree->create(HtmlNode::Element);
    element->space = space;
    element->name = context;
    // The tag lookup ignores case, while name keeps the caller's spelling.
    element->tag = tree_building::tagOf(context.toLower());
    if (space == HtmlSpace::Html && element->tag == tree_building::T::template_)
        element->content = tree->create(HtmlNode::Fragment);
    builder.startFragment(element);
    builder.run({});
    return tree;
}

} // namespace tavimo::ui
