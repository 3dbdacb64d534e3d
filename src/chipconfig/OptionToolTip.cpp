/*
 * Walks the help text once, copying plain text with stray "<", ">" and "&" escaped and replacing
 * each tag with either nothing or a tag rebuilt from scratch. readAttributes reads a tag's name
 * and attributes, and allowedTag decides whether the tag is kept. openingTag rebuilds a kept tag
 * from only those attributes whose kind (attributeKind) and value (validValue, or safeDeclarations
 * for style) pass, so no original tag text is copied through. Comments, doctypes and processing
 * instructions are skipped, style, script, title and head elements go with their content, and a
 * non-empty result is wrapped in <qt>.
 */
#include "OptionToolTip.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Formatting that loads nothing. Not here: img, a, link, body, html, object, and
// anything else whose attributes may name a resource.
bool allowedTag(const QString &name)
{
    // The caller lower-cases names before asking, so a case-sensitive lookup is enough; closing
    // tags are checked against the same list.
    static const QStringList tags{
        QStringLiteral("h1"),      QStringLiteral("h2"),     QStringLiteral("h3"),   QStringLiteral("h4"),
        QStringLiteral("h5"),      QStringLiteral("h6"),     QStringLiteral("p"),    QStringLiteral("div"),
        QStringLiteral("span"),    QStringLiteral("br"),     QStringLiteral("hr"),   QStringLiteral("b"),
        QStringLiteral("strong"),  QStringLiteral("i"),      QStringLiteral("em"),   QStringLiteral("u"),
        QStringLiteral("s"),       QStringLiteral("strike"), QStringLiteral("sub"),  QStringLiteral("sup"),
        QStringLiteral("small"),   QStringLiteral("big"),    QStringLiteral("font"), QStringLiteral("center"),
        QStringLiteral("pre"),     QStringLiteral("code"),   QStringLiteral("tt"),   QStringLiteral("nobr"),
        QStringLiteral("ul"),      QStringLiteral("ol"),     QStringLiteral("li"),   QStringLiteral("dl"),
        QStringLiteral("dt"),      QStringLiteral("dd"),     QStringLiteral("table"), QStringLiteral("thead"),
        QStringLiteral("tbody"),   QStringLiteral("tfoot"),  QStringLiteral("tr"),   QStringLiteral("td"),
        QStringLiteral("th"),      QStringLiteral("caption"), QStringLiteral("blockquote"), QStringLiteral("cite")};
    return tags.contains(name);
}

// Elements whose content is not text to show: dropped whole.
bool droppedWithContent(const QString &name)
{
    // Asked only for opening tags; the caller then skips to the first "</name" in any case and
    // past its ">", so markup inside is never parsed or shown.
    return name == QLatin1String("style") || name == QLatin1String("script") || name == QLatin1String("title")
           || name == QLatin1String("head");
}

// How an attribute's value is checked: None drops the attribute, Style goes through
// safeDeclarations, and the other kinds go through validValue.
enum class ValueKind { None, Colour, Number, Word, FontFace, Style };

// Names arrive lower-cased, and the kind does not depend on the tag, so for example "width" is
// kept on any allowed tag.
ValueKind attributeKind(const QString &name)
{
    if (name == QLatin1String("color") || name == QLatin1String("bgcolor"))
        return ValueKind::Colour;
    if (name == QLatin1String("size") || name == QLatin1String("width") || name == QLatin1String("height")
        || name == QLatin1String("border") || name == QLatin1String("cellpadding")
        || name == QLatin1String("cellspacing") || name == QLatin1String("colspan")
        || name == QLatin1String("rowspan") || name == QLatin1String("start"))
        return ValueKind::Number;
    if (name == QLatin1String("align") || name == QLatin1String("valign") || name == QLatin1String("dir")
        || name == QLatin1String("type"))
        return ValueKind::Word;
    if (name == QLatin1String("face"))
        return ValueKind::FontFace;
    if (name == QLatin1String("style"))
        return ValueKind::Style;
    return ValueKind::None;
}

// Whole-value matching rests on each pattern's own \A and \z anchors; without them hasMatch would
// pass any value that merely contains a match.
bool matchesWhole(const QRegularExpression &pattern, const QString &value)
{
    return pattern.match(value).hasMatch();
}

bool validValue(ValueKind kind, const QString &value)
{
    // Letters and digits with an optional leading "#", so "red" and "#FF0000" pass while
    // "rgb(1,2,3)" fails on its parentheses.
    static const QRegularExpression colour(QStringLiteral("\\A#?[A-Za-z0-9]{1,32}\\z"));
    // Passes "100%" and "-3"; fails "1.5" (the dot) and "123456" (six digits).
    static const QRegularExpression number(QStringLiteral("\\A[+-]?[0-9]{1,5}%?\\z"));
    static const QRegularExpression word(QStringLiteral("\\A[A-Za-z0-9-]{1,32}\\z"));
    switch (kind) {
    case ValueKind::Colour:
        return matchesWhole(colour, value);
    case ValueKind::Number:
        return matchesWhole(number, value);
    case ValueKind::Word:
        return matchesWhole(word, value);
    case ValueKind::FontFace:
        // Allows names such as "Courier New, monospace" but no quotes or other punctuation, and no
        // more than 64 characters.
        if (value.isEmpty() || value.size() > 64)
            return false;
        for (QChar c : value)
            if (!c.isLetterOrNumber() && c != u' ' && c != u',' && c != u'-' && c != u'_')
                return false;
        return true;
    // Style values are checked by safeDeclarations in openingTag, so both of these kinds give
    // false here.
    case ValueKind::None:
    case ValueKind::Style:
        break;
    }
    return false;
}

// The declarations of a style attribute that set text or colour and can name no
// resource, as "property:value" joined by ";"; anything else is dropped.
QStringList safeDeclarations(const QString &style)
{
    static const QStringList properties{
        QStringLiteral("color"),           QStringLiteral("background-color"), QStringLiteral("font-weight"),
        QStringLiteral("font-style"),      QStringLiteral("font-size"),        QStringLiteral("font-family"),
        QStringLiteral("text-decoration"), QStringLiteral("text-align"),       QStringLiteral("white-space"),
        QStringLiteral("vertical-align"),  QStringLiteral("margin-top"),       QStringLiteral("margin-bottom"),
        QStringLiteral("margin-left"),     QStringLiteral("margin-right"),     QStringLiteral("text-indent")};
    // No quotes, backslashes (escapes), "&" (entities), "@" or ":" inside values.
    static const QRegularExpression value(QStringLiteral("\\A[A-Za-z0-9#%.,+() -]{1,64}\\z"));
    // "burlywood" is a colour; "url(" names a resource.
    static const QRegularExpression resource(QStringLiteral("url\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    QStringList kept;
    // Splitting on ";" and then on the first ":" leaves any later ":" in the value, where the
    // value pattern rejects it.
    for (const QString &declaration : style.split(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon < 0)
            continue;
        // Property names are trimmed and lower-cased, so " Color : red" is kept as "color:red".
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString v = declaration.mid(colon + 1).trimmed();
        // The resource test catches what the character pattern lets through: "url(x)" uses only
        // allowed characters.
        if (properties.contains(property) && matchesWhole(value, v) && !v.contains(resource))
            kept << property + u':' + v;
    }
    return kept;
}

// Only an ASCII letter can start a tag name, so "< b" or "<1" stays text and the caller escapes
// its "<".
bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// A character reference at `at` ("&amp;", "&#20013;", "&#x4E2D;"): its length, or 0.
qsizetype entityLength(const QString &text, qsizetype at)
{
    // Named references of up to 32 characters, decimal ones of up to seven digits and hexadecimal
    // ones of up to six. The match must start exactly at `at` and end with ";", so "&amp;" gives 5
    // while "&amp" gives 0.
    static const QRegularExpression entity(
        QStringLiteral("&(?:[A-Za-z][A-Za-z0-9]{0,31}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});"));
    const QRegularExpressionMatch m =
        entity.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.capturedLength() : 0;
}

// The name is lower-cased as read; the value is the raw text between the quotes, or up to
// whitespace or ">", and is trimmed and checked later.
struct Attribute
{
    QString name;
    QString value;
};

// Reads a tag's attributes from `i` up to and past its ">". Returns false when
// the text ends inside the tag.
bool readAttributes(const QString &text, qsizetype &i, QList<Attribute> &attributes)
{
    const qsizetype n = text.size();
    while (i < n) {
        // Skipping "/" together with spaces lets self-closing forms such as "<br/>" end normally.
        while (i < n && (isSpace(text[i]) || text[i] == u'/'))
            ++i;
        if (i >= n)
            return false;
        if (text[i] == u'>') {
            ++i;
            return true;
        }
        Attribute a;
        while (i < n && !isSpace(text[i]) && text[i] != u'=' && text[i] != u'>' && text[i] != u'/')
            a.name += text[i++].toLower();
        while (i < n && isSpace(text[i]))
            ++i;
        if (i < n && text[i] == u'=') {
            ++i;
            while (i < n && isSpace(text[i]))
                ++i;
            // A quoted value may hold spaces and ">"; an unclosed quote means the tag never ends,
            // so the result is false.
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const QChar quote = text[i++];
                const qsizetype end = text.indexOf(quote, i);
                if (end < 0)
                    return false;
                a.value = text.mid(i, end - i);
                i = end + 1;
            } else {
                const qsizetype start = i;
                while (i < n && !isSpace(text[i]) && text[i] != u'>')
                    ++i;
                a.value = text.mid(start, i - start);
            }
        }
        // An "=" with no name before it, as in "<b =x>", reads an empty name, and that attribute
        // is dropped.
        if (!a.name.isEmpty())
            attributes.append(a);
    }
    return false;
}

QString openingTag(const QString &name, const QList<Attribute> &attributes)
{
    // Each kept value is written back inside double quotes. None of the value checks admits a
    // double quote, so a value cannot end the quoting early.
    QString tag = u'<' + name;
    QStringList style;
    for (const Attribute &a : attributes) {
        const ValueKind kind = attributeKind(a.name);
        const QString value = a.value.trimmed();
        // Declarations from several style attributes, and from an hr colour, are collected and
        // written as a single style attribute at the end.
        if (kind == ValueKind::Style) {
            style += safeDeclarations(value);
        } else if (name == QLatin1String("hr") && a.name == QLatin1String("color")) {
            // Qt draws a rule in its background colour and ignores "color".
            if (validValue(ValueKind::Colour, value))
                style += safeDeclarations(QStringLiteral("background-color:") + value);
        } else if (kind != ValueKind::None && validValue(kind, value)) {
            tag += u' ' + a.name + QStringLiteral("=\"") + value + u'"';
        }
    }
    if (!style.isEmpty())
        tag += QStringLiteral(" style=\"") + style.join(u';') + u'"';
    return tag + u'>';
}

} // namespace

QString OptionToolTip(const QString &helpText)
{
    if (helpText.isEmpty())
        return QString();
    const QString &text = helpText;
    const qsizetype n = text.size();
    QString html;
    html.reserve(n + 16);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        // A complete character reference is copied as it stands, so "&lt;" stays an escaped "<";
        // any other "&" becomes "&amp;", so "R&D" gives "R&amp;D".
        if (c == u'&') {
            const qsizetype length = entityLength(text, i);
            html += length > 0 ? text.mid(i, length) : QStringLiteral("&amp;");
            i += length > 0 ? length : 1;
            continue;
        }
        if (c == u'>') {
            html += QStringLiteral("&gt;");
            ++i;
            continue;
        }
        if (c != u'<') {
            html += c;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        // An unterminated comment hides all of the text that follows it.
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = text.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        if (next == u'!' || next == u'?') { // doctype, processing instruction
            const qsizetype end = text.indexOf(u'>', i);
            i = end < 0 ? n : end + 1;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameAt = i + (closing ? 2 : 1);
        // After "<" or "</" an ASCII letter must follow; otherwise the "<" is kept as the text
        // "&lt;", as in "a < b".
        if (nameAt >= n || !isNameStart(text[nameAt])) {
            html += QStringLiteral("&lt;");
            ++i;
            continue;
        }
        qsizetype j = nameAt;
        QString name;
        // The name is letters and digits only; anything else, such as the "-" in "<x-y>", ends it
        // and is then read as attribute text.
        while (j < n && isNameChar(text[j]))
            name += text[j++].toLower();
        QList<Attribute> attributes;
        // The break also drops everything from the tag's "<" onward; the html built so far is
        // still returned.
        if (!readAttributes(text, j, attributes))
            break; // the text ends inside a tag: nothing of it is shown
        i = j;
        if (!closing && droppedWithContent(name)) {
            const qsizetype end = text.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            // With no closing tag, the rest of the text is dropped.
            if (end < 0)
                break;
            i = text.indexOf(u'>', end);
            i = i < 0 ? n : i + 1;
            continue;
        }
        // An unlisted tag is dropped on its own; the text it wraps stays, because scanning resumes
        // just past its ">".
        if (!allowedTag(name))
            continue;
        // Closing tags are rebuilt from the name alone, so any attributes written on them are
        // discarded.
        html += closing ? QStringLiteral("</") + name + u'>' : openingTag(name, attributes);
    }
    // Text that held only dropped markup gives an empty result, just as an empty help text does.
    if (html.isEmpty())
        return QString();
    // <qt> makes Qt take the text as rich text whatever it starts with.
    return QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}
