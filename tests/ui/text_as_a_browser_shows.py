"""The text a browser shows of article bodies, by html5lib (which follows the
HTML standard's parsing algorithm), for the article reader's differential
test.

    text_as_a_browser_shows.py BODIES_JSON TEXTS_JSON

reads a JSON list of bodies and writes the list of their texts: what a
reader of the page sees, every run of white space made one blank. Each body
is parsed as a page of its own.

A few things the article view does on purpose otherwise than a browser;
each is named here, and the text is taken as the view shows it:
"""
import json
import re
import sys

import html5lib

# The allowed differences, by name.
ALLOWED_DIFFERENCES = {
    "pictures, media and form fields are left out":
        "an image's alt text, an input's value and what a video, audio or iframe holds show nothing",
    "fallback text is shown":
        "what a canvas, an object, an applet or noscript holds shows as text: nothing here draws, "
        "loads or runs scripts",
    "a closed details shows all it holds":
        "nothing here can open it, so hiding its text would lose it for good",
    "list numbers the layout cannot count are text":
        "an ordered list with a start, a reversed one or an item with a value has its numbers "
        "written at the start of each item",
    "the document's own marks":
        "Unicode's noncharacters and U+FFFC show as U+FFFD, U+2028 and U+2029 as blanks, and the "
        "control characters below U+0020 other than blanks show nothing",
    "where blanks fall between blocks":
        "a blank, or none, where a block, a table or a picture meets the text around it; every "
        "other character is the browser's, in the browser's order (compared by the test)",
    "an older reading":
        "this html5lib keeps to an older reading of the standard than the standard's own test corpus, "
        "which the reader passes: a select, which may now hold more than its options; a template, whose "
        "contents it places in the page; an end tag br or p inside a formula or picture, which now ends "
        "it. A body with one of these is left to the corpus (the test names them)",
    "the cut":
        "a body past what is read, or whose layout would take too long, is shown up to a point "
        "and ends with a note (compared by the test, not here)",
}

HTML = "http://www.w3.org/1999/xhtml"
SVG = "http://www.w3.org/2000/svg"

# Elements whose content a browser does not show.
HIDDEN = {"head", "script", "style", "title", "template", "area", "datalist", "param", "rp", "iframe",
          "noembed", "noframes", "frameset", "frame",
          # pictures, media and form fields are left out
          "img", "image", "input", "video", "audio", "embed", "source", "track", "picture", "colgroup", "col"}
SVG_HIDDEN = {"title", "desc", "style", "script", "defs", "metadata", "foreignObject"}
BLOCKS = {"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "blockquote", "dl", "dt", "dd", "li", "ul", "ol",
          "table", "tr", "td", "th", "caption", "section", "article", "header", "footer", "nav", "main", "aside",
          "figure", "figcaption", "address", "center", "details", "summary", "hgroup", "fieldset", "legend",
          "form", "hr", "br", "menu", "dir", "textarea", "xmp", "listing", "plaintext", "tbody", "thead", "tfoot"}


NONCHARACTERS = re.compile("[\ufdd0-\ufdef\ufffc\ufffe\uffff" +
                           "".join(chr(plane << 16 | 0xFFFE) + chr(plane << 16 | 0xFFFF) for plane in range(1, 17)) + "]")


def roman(number):
    out = ""
    for value, letters in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
                           (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while number >= value:
            out += letters
            number -= value
    return out


def letters(number):
    out = ""
    while number > 0:
        out = chr(ord("a") + (number - 1) % 26) + out
        number = (number - 1) // 26
    return out


def whole(value):
    try:
        return max(-1_000_000_000, min(1_000_000_000, int(value.strip())))
    except (AttributeError, ValueError):
        return None


def list_number(number, style):
    if style in ("a", "A") and number > 0:
        text = letters(number)
    elif style in ("i", "I") and 0 < number < 4000:
        text = roman(number)
    else:
        return str(number)
    return text.upper() if style in ("A", "I") else text


def items_of(node):
    """The list items whose nearest list is `node`."""
    out = []
    for child in node.childNodes:
        if child.nodeType != child.ELEMENT_NODE:
            continue
        if child.namespaceURI == HTML and child.localName == "li":
            out.append(child)
        if not (child.namespaceURI == HTML and child.localName in ("ol", "ul", "menu", "dir")):
            out.extend(items_of(child))
    return out


def elements(node, name):
    return [child for child in node.childNodes if child.nodeType == child.ELEMENT_NODE and child.localName == name]


def descendants(node, name):
    return node.getElementsByTagName(name) if node.nodeType == node.ELEMENT_NODE else []


def attribute(element, name):
    return element.getAttribute(name) if element.hasAttribute(name) else None


def option_text(option):
    return "".join(node.data for node in walk(option) if node.nodeType == node.TEXT_NODE)


def walk(node):
    for child in node.childNodes:
        yield child
        yield from walk(child)


def shown_text(node, out, in_svg_text=False):
    if node.nodeType == node.TEXT_NODE:
        if in_svg_text or node.parentNode is None or node.parentNode.namespaceURI != SVG:
            out.append(node.data)
        return
    if node.nodeType != node.ELEMENT_NODE:
        return
    name = node.localName
    space = node.namespaceURI
    if space == SVG:
        if name in SVG_HIDDEN:
            return
        if name == "text":
            # A picture draws each of its runs of words at a place of its
            # own: they never run into each other or into the text around.
            out.append(" ")
            for child in node.childNodes:
                shown_text(child, out, True)
            out.append(" ")
            return
    elif space == HTML:
        if name in HIDDEN:
            return
        if name == "select":
            shown = None
            for option in descendants(node, "option"):
                if attribute(option, "selected") is not None:
                    shown = option
                    break
                shown = shown if shown is not None else option
            if shown is not None:
                out.append(" ")
                out.append(attribute(shown, "label") or option_text(shown))
                out.append(" ")
            return
        items = items_of(node)
        start = whole(attribute(node, "start") or "")
        reversed_ = attribute(node, "reversed") is not None
        if name == "ol" and (reversed_ or start not in (None, 1) or any(attribute(i, "value") is not None for i in items)):
            # list numbers the layout cannot count are text
            step = -1 if reversed_ else 1
            number = start if start is not None else (len(items) if reversed_ else 1)
            style = attribute(node, "type") if attribute(node, "type") in ("a", "A", "i", "I") else "1"
            for item in items:
                value = whole(attribute(item, "value") or "")
                if value is not None:
                    number = value
                item.insertBefore(item.ownerDocument.createTextNode(list_number(number, style) + ". "), item.firstChild)
                number += step
    block = space == HTML and name in BLOCKS
    if block:
        out.append(" ")
    for child in node.childNodes:
        shown_text(child, out, in_svg_text)
    if block:
        out.append(" ")


def text_of(body):
    document = html5lib.parse(body, treebuilder="dom")
    out = []
    for page in document.getElementsByTagName("body"):
        for child in page.childNodes:
            shown_text(child, out)
    text = "".join(out)
    # the document's own marks
    text = NONCHARACTERS.sub("\ufffd", text)
    text = re.sub("[\u2028\u2029]", " ", text)
    text = re.sub("[\x00-\x08\x0b\x0e-\x1f]", "", text)
    # What a reader sees does not tell one blank from several.
    return re.sub(r"[ \t\n\f\r]+", " ", text).strip(" ")


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        bodies = json.load(f)
    texts = [text_of(body) for body in bodies]
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(texts, f, ensure_ascii=False)


if __name__ == "__main__":
    main()
