#pragma once

#include <QList>
#include <QString>

#include <deque>

namespace tavimo::ui {

struct HtmlTokenAttribute {
    QString name;
    QString value;
};

struct HtmlToken {
    enum Type : quint8 { Doctype, StartTag, EndTag, Comment, Characters, EndOfFile };
    Type type = EndOfFile;
    // A tag's name (lower case) or a document type's.
    QString name;
    // A comment's text or a run of characters.
    QString data;
    QList<HtmlTokenAttribute> attributes;
    bool selfClosing = false;
    // A document type's.
    QString publicId;
    QString systemId;
    bool hasName = false;
    bool hasPublicId = false;
    bool hasSystemId = false;
    bool forceQuirks = false;

    const QString *attribute(QStringView attributeName) const
    {
        for (const HtmlTokenAttribute &one : attributes)
            if (one.name == attributeName)
                return &one.value;
        return nullptr;
    }
};

// Reads HTML into tokens as a browser's tokenizer does: the states of the
// HTML standard, its character references and its handling of every
// broken shape. The tree builder switches its state for raw text, and
// says whether it stands in foreign content, where "<![CDATA[" is read.
//
// The input is read to its end; `cut` says the input was cut short of the
// body, so that what stands unfinished at the end (a tag, a reference) is
// left out rather than read as text.
class HtmlTokenizer {
public:
    enum State : quint8 {
        Data, RcData, RawText, ScriptData, PlainText, TagOpen, EndTagOpen, TagName, RcDataLessThan, RcDataEndTagOpen,
        RcDataEndTagName, RawTextLessThan, RawTextEndTagOpen, RawTextEndTagName, ScriptDataLessThan,
        ScriptDataEndTagOpen, ScriptDataEndTagName, ScriptDataEscapeStart, ScriptDataEscapeStartDash,
        ScriptDataEscaped, ScriptDataEscapedDash, ScriptDataEscapedDashDash, ScriptDataEscapedLessThan,
        ScriptDataEscapedEndTagOpen, ScriptDataEscapedEndTagName, ScriptDataDoubleEscapeStart,
        ScriptDataDoubleEscaped, ScriptDataDoubleEscapedDash, ScriptDataDoubleEscapedDashDash,
        ScriptDataDoubleEscapedLessThan, ScriptDataDoubleEscapeEnd, BeforeAttributeName, AttributeName,
        AfterAttributeName, BeforeAttributeValue, AttributeValueDoubleQuoted, AttributeValueSingleQuoted,
        AttributeValueUnquoted, AfterAttributeValueQuoted, SelfClosingStartTag, BogusComment, MarkupDeclarationOpen,
        CommentStart, CommentStartDash, Comment, CommentLessThan, CommentLessThanBang, CommentLessThanBangDash,
        CommentLessThanBangDashDash, CommentEndDash, CommentEnd, CommentEndBang, Doctype, BeforeDoctypeName,
        DoctypeName, AfterDoctypeName, AfterDoctypePublicKeyword, BeforeDoctypePublicId, DoctypePublicIdDoubleQuoted,
        DoctypePublicIdSingleQuoted, AfterDoctypePublicId, BetweenDoctypePublicAndSystemIds,
        AfterDoctypeSystemKeyword, BeforeDoctypeSystemId, DoctypeSystemIdDoubleQuoted, DoctypeSystemIdSingleQuoted,
        AfterDoctypeSystemId, BogusDoctype, CdataSection, CdataSectionBracket, CdataSectionEnd,
    };

    explicit HtmlTokenizer(QStringView input, bool cut = false);

    // The next token; EndOfFile once the input is read, and after.
    HtmlToken next();

    void setState(State state) { m_state = state; }
    void setLastStartTag(const QString &name) { m_lastStartTag = name; }
    void setInForeignContent(bool foreign) { m_foreign = foreign; }

private:
    char32_t peek(qsizetype ahead = 0) const;
    bool startsWith(QLatin1StringView text, bool caseless) const;
    void step();
    void emitCharacter(char32_t c);
    void emitText(QStringView text);
    void emitToken(HtmlToken token);
    void emitTag();
    void emitComment();
    void emitDoctype();
    void startAttribute();
    void finishAttribute();
    void characterReference(bool inAttribute);
    bool isAppropriateEndTag() const { return !m_lastStartTag.isEmpty() && m_tag.name == m_lastStartTag; }
    bool rawEndTagName(char32_t c, State rawState);

    QString m_in;
    qsizetype m_at = 0;
    bool m_cut = false;
    bool m_ended = false;
    State m_state = Data;
    State m_returnState = Data;
    bool m_foreign = false;
    QString m_lastStartTag;

    HtmlToken m_tag;
    HtmlToken m_comment;
    HtmlToken m_doctype;
    QString m_attributeName;
    QString m_attributeValue;
    bool m_inAttribute = false;
    QString m_buffer;
    QString m_text;
    std::deque<HtmlToken> m_ready;
};

} // namespace tavimo::ui
