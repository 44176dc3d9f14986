/*
 * Turns libxml2 schema-validation messages into Russian sentences. SchemaMessageText splits a
 * message into element, attribute and body with ParseHead. TSentence then matches the body against
 * known English message forms (facet failures, bad type values, missing or extra attributes,
 * misplaced or missing children, wrong root) and names the item by its Russian name, taken from a
 * table built once from the document items and from every book kind's newest format. BookLineNoOf
 * walks up from a node to the nearest line element and reads its "НомерПор"; a non-empty result
 * prefixes the sentence. The original message can be appended in parentheses.
 */
#include "validate/SchemaMessages.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "format/BookFormat.h"

namespace orv {

namespace {

// What a reader needs to know of an element or attribute of the book schemas: its Russian
// name, the length range of its text (0 where the schema sets none; equal bounds for an exact
// length) and, where its text has a form, that form. Taken from the format descriptions.
struct TSchemaItem {
    QString Name;
    QString Text;
    int MinLength;
    int MaxLength;
    // Empty when the item has no particular form to describe.
    QString Form;
};

// "дата в формате ДД.ММ.ГГГГ (существующий день, год с 1900 по 2099)".
QString DateForm(TYearRange aYears) {
    return QStringLiteral("дата в формате ДД.ММ.ГГГГ (существующий день, год с %1 по %2)")
        .arg(aYears.First)
        .arg(aYears.Last);
}

// Every item of every book kind's format, each name once; the document's own items first.
const std::vector<TSchemaItem>& SchemaItems() {
    // Built once, on the first call. Since add skips a name already present, the document items
    // win over book fields of the same name, and among fields the first kind's definition is kept.
    static const std::vector<TSchemaItem> items = [] {
        std::vector<TSchemaItem> list;
        auto add = [&list](const char* aXml, const char* aText, int aMin, int aMax,
                           const QString& aForm) {
            const QString name = QString::fromUtf8(aXml);
            for (const TSchemaItem& item : list)
                if (item.Name == name) return;
            list.push_back({name, QString::fromUtf8(aText), aMin, aMax, aForm});
        };
        for (const TDocumentItem& d : DocumentItems())
            add(d.Xml, d.Name, d.MinLength, d.MaxLength,
                d.FormText != nullptr ? QString::fromUtf8(d.FormText) : QString());
        for (BookKind kind : BookKinds()) {
            const TBookFormat& format = BookFormatOf(kind, kNewestFormat);
            for (const TField& f : format.Fields) {
                // A field without an XML name appears in no schema, so it gets no entry.
                if (f.Xml == nullptr) continue;
                // Date fields describe the format's year range; other fields use their own form
                // text, if any.
                const QString form = f.Form == FieldForm::ffDate ? DateForm(format.Years)
                                     : f.FormText != nullptr     ? QString::fromUtf8(f.FormText)
                                                                 : QString();
                add(f.Xml, f.Name, f.MinLength, f.MaxLength, form);
            }
        }
        return list;
    }();
    return items;
}

const TSchemaItem* FindItem(const QString& name) {
    for (const TSchemaItem& item : SchemaItems())
        if (name == item.Name) return &item;
    return nullptr;
}

// A Russian noun after a number: the forms for 1, for 2-4 and for 5 and more, and the form of
// "не более 1 ..." (genitive singular).
struct TNoun {
    const char* One;
    const char* Few;
    const char* Many;
    const char* GenitiveOne;
};

const TNoun kSigns = {"знак", "знака", "знаков", "знака"};
const TNoun kDigits = {"цифра", "цифры", "цифр", "цифры"};

// True for 1, 21 and 101, false for 11 and 111.
bool EndsInOne(long long n) { return n % 10 == 1 && n % 100 != 11; }

// "5 знаков", "2 знака", "21 знак".
QString Count(long long n, const TNoun& noun) {
    // Examples: 21 gives "знак", 3 and 22 give "знака", and 13 and 112 give "знаков", because of
    // the 12-14 exclusion on the last two digits.
    const long long ten = n % 10, hundred = n % 100;
    const char* form = EndsInOne(n)                                               ? noun.One
                       : (ten >= 2 && ten <= 4 && (hundred < 12 || hundred > 14)) ? noun.Few
                                                                                  : noun.Many;
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(form));
}

// "до 1000 знаков", "не более 1 знака".
QString CountGenitive(long long n, const TNoun& noun) {
    // Examples: 1 and 21 give the genitive singular "знака", and 1000 gives "знаков".
    return QStringLiteral("%1 %2").arg(n).arg(
        QString::fromUtf8(EndsInOne(n) ? noun.GenitiveOne : noun.Many));
}

// A value as quoted in a sentence; a long one is cut, so the sentence stays readable.
QString Quoted(const QString& value) {
    constexpr qsizetype kShown = 60;
    if (value.size() <= kShown) return QLatin1Char('"') + value + QLatin1Char('"');
    // Counted in UTF-16 units. The cut is at 59 instead of 60 when the 60th unit is a high
    // surrogate, so a surrogate pair is not split.
    const qsizetype cut = value.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return QLatin1Char('"') + value.left(cut) + QStringLiteral("…\"");
}

// A name as libxml2 prints it, without the namespace in braces.
QString LocalName(const QString& name) {
    // "{ns}Name" gives "Name". A name without a leading brace, or with no closing brace, is
    // returned unchanged.
    const qsizetype brace = name.startsWith(QLatin1Char('{')) ? name.indexOf(QLatin1Char('}')) : -1;
    return brace >= 0 ? name.mid(brace + 1) : name;
}

// `"НомСчФПрод" (номер счета-фактуры продавца)`; a name the schemas do not hold stands alone.
QString WithItemName(const QString& name) {
    const QString text = SchemaItemName(name);
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    return text.isEmpty() ? quoted : quoted + QStringLiteral(" (") + text + QLatin1Char(')');
}

// `атрибут "НомСчФПрод" (номер счета-фактуры продавца)`.
QString Named(const char* what, const QString& name) {
    return QString::fromUtf8(what) + QLatin1Char(' ') + WithItemName(name);
}

// One name gives `элемент "X" (…)`. Two names each carry their Russian name, while three or more
// are quoted bare to keep the sentence short.
QString ExpectedElements(const QString& list) {
    QStringList names;
    for (const QString& n : list.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        names << LocalName(n.trimmed());
    if (names.size() == 1) return Named("элемент", names.front());
    QStringList shown;
    for (const QString& n : names)
        shown << (names.size() <= 2 ? WithItemName(n) : QLatin1Char('"') + n + QLatin1Char('"'));
    return QStringLiteral("один из элементов: ") + shown.join(QStringLiteral(", "));
}

// The parts of one libxml2 message.
struct TParsed {
    QString Element;    // local name
    QString Attribute;  // local name; empty for an error of the element
    QString Body;       // the text after "Element '…'[, attribute '…']: "
};

bool ParseHead(const QString& message, TParsed& p) {
    // A message that does not begin with "Element '" fails here, and SchemaMessageText uses its
    // generic sentence.
    static const QRegularExpression head(
        QStringLiteral("^Element '([^']*)'(?:, attribute '([^']*)')?: (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(message);
    if (!m.hasMatch()) return false;
    p.Element = LocalName(m.captured(1));
    // An absent attribute group captures an empty string, which is how an element's own error is
    // recognized.
    p.Attribute = LocalName(m.captured(2));
    p.Body = m.captured(3);
    return true;
}

// A pattern that must match the whole text; the texts may hold line breaks.
QRegularExpression Whole(const char* pattern) {
    // The group keeps the anchors around the whole pattern, even where it has alternatives.
    return QRegularExpression(QStringLiteral("^(?:%1)$").arg(QString::fromUtf8(pattern)),
                              QRegularExpression::DotMatchesEverythingOption);
}

// The Russian sentence for one parsed message, without the book line's prefix.
class TSentence {
public:
    TSentence(const TParsed& p, bool inLine) : FP(p), FInLine(inLine) {
        // The table entry is sought by the attribute's name when there is one, else by the
        // element's. The element is not repeated for an attribute of a line element inside a line,
        // since the line prefix already places it.
        const QString item = p.Attribute.isEmpty() ? p.Element : p.Attribute;
        FItem = FindItem(item);
        if (p.Attribute.isEmpty())
            FSubject = Named("элемент", p.Element);
        else if (inLine && IsLineElement(p.Element))
            FSubject = Named("атрибут", p.Attribute);
        else
            FSubject = Named("атрибут", p.Attribute) + Named(" элемента", p.Element);
    }

    // The line elements: an error inside one names the book line it lies in.
    static bool IsLineElement(const QString& name) {
        // Only the newest format's line element of each kind is compared.
        for (BookKind kind : BookKinds())
            if (name == QString::fromUtf8(BookFormatOf(kind, kNewestFormat).LineElement))
                return true;
        return false;
    }

    // The first pattern that matches decides. Bodies that match none fall to the prefix tests and
    // finally to the generic sentence.
    QString Text() const {
        static const QRegularExpression kFacet = Whole("\\[facet '(\\w+)'\\] (.*)");
        static const QRegularExpression kType = Whole("'(.*)' is not a valid value of the .*");
        static const QRegularExpression kMissing =
            Whole("The attribute '([^']*)' is required but missing\\.?");
        static const QRegularExpression kExtra =
            Whole("The attribute '([^']*)' is not allowed\\.?");
        static const QRegularExpression kUnexpected =
            Whole("This element is not expected\\.(?: Expected is (?:one of )?\\( (.*) \\)\\.)?");
        static const QRegularExpression kMissingChild =
            Whole("Missing child element\\(s\\)\\.(?: Expected is (?:one of )?\\( (.*) \\)\\.)?");
        static const QRegularExpression kNoRoot =
            Whole("No matching global declaration available for the validation root\\.?");
        const QString& b = FP.Body;
        QRegularExpressionMatch m;
        if ((m = kFacet.match(b)).hasMatch()) return Facet(m.captured(1), m.captured(2));
        if ((m = kType.match(b)).hasMatch()) return BadForm(m.captured(1));
        if ((m = kMissing.match(b)).hasMatch()) return MissingAttribute(LocalName(m.captured(1)));
        if ((m = kExtra.match(b)).hasMatch()) return ExtraAttribute(LocalName(m.captured(1)));
        // Without an "Expected is" part, the capture is empty and Expecting adds nothing.
        if ((m = kUnexpected.match(b)).hasMatch())
            return FSubject + QStringLiteral(" стоит не на своем месте или лишний") +
                   Expecting(m.captured(1)) + QLatin1Char('.');
        if ((m = kMissingChild.match(b)).hasMatch())
            return FSubject + QStringLiteral(" не содержит обязательного вложенного элемента") +
                   Expecting(m.captured(1)) + QLatin1Char('.');
        // The root must be the element "Файл"; any other root is named as not provided for by the
        // schema.
        if (kNoRoot.match(b).hasMatch())
            return FSubject + QStringLiteral(" не предусмотрен схемой; корневым должен быть ") +
                   Named("элемент", QStringLiteral("Файл")) + QLatin1Char('.');
        if (b.startsWith(QLatin1String("Element content is not allowed")))
            return FSubject + QStringLiteral(" не может содержать вложенных элементов.");
        if (b.startsWith(QLatin1String("Character content")))
            return FSubject + QStringLiteral(" не может содержать текст.");
        return FSubject + QStringLiteral(" не соответствует схеме.");
    }

private:
    // The length the schema asks for: "от 1 до 1000 знаков", "ровно 10 знаков"; from the table
    // where it knows the item, else from the facet the message names.
    QString Range(const QString& facet, long long bound) const {
        // The table's range only when it is the one the schema applied: a schema given as a file
        // may set other bounds.
        const bool tableBound =
            FItem != nullptr && FItem->MaxLength > 0 &&
            ((facet == QLatin1String("maxLength") && bound == FItem->MaxLength) ||
             (facet == QLatin1String("minLength") && bound == FItem->MinLength) ||
             (facet == QLatin1String("length") && bound == FItem->MinLength &&
              bound == FItem->MaxLength));
        if (tableBound) {
            if (FItem->MinLength == FItem->MaxLength)
                return QStringLiteral("ровно ") + Count(FItem->MaxLength, kSigns);
            return QStringLiteral("от %1 до ").arg(FItem->MinLength) +
                   CountGenitive(FItem->MaxLength, kSigns);
        }
        // Without a matching table range, the facet in the message decides the wording, with the
        // bound taken from the message.
        if (facet == QLatin1String("length"))
            return QStringLiteral("ровно ") + Count(bound, kSigns);
        if (facet == QLatin1String("minLength"))
            return QStringLiteral("не менее ") + CountGenitive(bound, kSigns);
        return QStringLiteral("не более ") + CountGenitive(bound, kSigns);
    }

    QString Facet(const QString& facet, const QString& rest) const {
        // Attributes carry their value; elements only its length.
        static const QRegularExpression kLength = Whole(
            "The value (?:'(.*)' )?has a length of '(\\d+)'; this [a-z ]+ length of '(\\d+)'\\.?");
        static const QRegularExpression kPattern =
            Whole("The value '(.*)' is not accepted by the pattern '.*'\\.?");
        static const QRegularExpression kEnumeration =
            Whole("The value '(.*)' is not an element of the set \\{'(.*)'\\}\\.?");
        static const QRegularExpression kDigitCount = Whole(
            "The value '(.*)' has more (?:fractional )?digits than are allowed \\('(\\d+)'\\)\\.?");
        static const struct {
            const char* Facet;
            QRegularExpression Message;
            const char* Need;
        } kBounds[] = {
            {"minInclusive",
             Whole("The value '(.*)' is less than the minimum value allowed \\('(.*)'\\)\\.?"),
             "не меньше"},
            {"maxInclusive",
             Whole("The value '(.*)' is greater than the maximum value allowed \\('(.*)'\\)\\.?"),
             "не больше"},
            {"minExclusive", Whole("The value '(.*)' must be greater than '(.*)'\\.?"), "больше"},
            {"maxExclusive", Whole("The value '(.*)' must be less than '(.*)'\\.?"), "меньше"},
        };

        QRegularExpressionMatch m;
        if (facet == QLatin1String("length") || facet == QLatin1String("minLength") ||
            facet == QLatin1String("maxLength")) {
            // Group 1 is present only for attributes, whose messages quote the value; an element's
            // message gives only its length.
            if (!(m = kLength.match(rest)).hasMatch()) return Unknown();
            const long long length = m.captured(2).toLongLong();
            const QString need = QStringLiteral("; требуется ") +
                                 Range(facet, m.captured(3).toLongLong()) + QLatin1Char('.');
            // A zero length is reported as empty rather than as a value of 0 characters.
            if (length == 0) return FSubject + QStringLiteral(" пуст") + need;
            if (m.capturedStart(1) >= 0)
                return FSubject + QStringLiteral(" содержит ") + Quoted(m.captured(1)) +
                       QStringLiteral(" (") + Count(length, kSigns) + QLatin1Char(')') + need;
            return FSubject + QStringLiteral(" содержит значение из ") +
                   CountGenitive(length, kSigns) + need;
        }
        if (facet == QLatin1String("pattern"))
            return (m = kPattern.match(rest)).hasMatch() ? BadForm(m.captured(1)) : Unknown();
        if (facet == QLatin1String("enumeration")) {
            if (!(m = kEnumeration.match(rest)).hasMatch()) return Unknown();
            // The set is split on the quotes and commas that separate its values; one value reads
            // "допустимо только", several read "допустимы только значения".
            const QStringList set = m.captured(2).split(QStringLiteral("', '"));
            QStringList quoted;
            for (const QString& v : set) quoted << Quoted(v);
            return Holding(m.captured(1)) +
                   (set.size() == 1 ? QStringLiteral("; допустимо только ")
                                    : QStringLiteral("; допустимы только значения ")) +
                   quoted.join(QStringLiteral(", ")) + QLatin1Char('.');
        }
        // totalDigits counts digits, while fractionDigits counts characters after the point.
        if (facet == QLatin1String("totalDigits") || facet == QLatin1String("fractionDigits")) {
            if (!(m = kDigitCount.match(rest)).hasMatch()) return Unknown();
            const long long n = m.captured(2).toLongLong();
            return Holding(m.captured(1)) + QStringLiteral("; допускается не более ") +
                   (facet == QLatin1String("totalDigits")
                        ? CountGenitive(n, kDigits)
                        : CountGenitive(n, kSigns) + QStringLiteral(" после точки")) +
                   QLatin1Char('.');
        }
        // Each bound facet has its own message form and its own Russian comparison phrase.
        for (const auto& bound : kBounds) {
            if (facet != QLatin1String(bound.Facet)) continue;
            if (!(m = bound.Message.match(rest)).hasMatch()) return Unknown();
            return Holding(m.captured(1)) + QStringLiteral("; значение должно быть ") +
                   QString::fromUtf8(bound.Need) + QLatin1Char(' ') + m.captured(2) +
                   QLatin1Char('.');
        }
        return Unknown();
    }

    // `… содержит "X"`, or `… пуст`.
    QString Holding(const QString& value) const {
        return value.isEmpty() ? FSubject + QStringLiteral(" пуст")
                               : FSubject + QStringLiteral(" содержит ") + Quoted(value);
    }

    // A value that does not have the form its item needs (pattern, type).
    QString BadForm(const QString& value) const {
        // The table's form for the item is preferred; without one, the value is simply called
        // inadmissible.
        if (FItem != nullptr && !FItem->Form.isEmpty())
            return Holding(value) + QStringLiteral("; требуется ") + FItem->Form + QLatin1Char('.');
        if (value.isEmpty()) return FSubject + QStringLiteral(" пуст.");
        return FSubject + QStringLiteral(" содержит недопустимое значение ") + Quoted(value) +
               QLatin1Char('.');
    }

    QString MissingAttribute(const QString& name) const {
        const QString what = QStringLiteral("нет обязательного ") + Named("атрибута", name);
        // On a line element inside a line, the element is not named, because the prefix already
        // places it.
        if (FInLine && IsLineElement(FP.Element)) return what + QLatin1Char('.');
        return QStringLiteral("у ") + Named("элемента", FP.Element) + QLatin1Char(' ') + what +
               QLatin1Char('.');
    }

    QString ExtraAttribute(const QString& name) const {
        const QString what = Named("атрибут", name) + QStringLiteral(" не допускается");
        if (FInLine && IsLineElement(FP.Element)) return what + QLatin1Char('.');
        return what + QStringLiteral(" в ") + Named("элементе", FP.Element) + QLatin1Char('.');
    }

    static QString Expecting(const QString& list) {
        return list.isEmpty() ? QString() : QStringLiteral("; ожидается ") + ExpectedElements(list);
    }

    QString Unknown() const { return FSubject + QStringLiteral(" не соответствует схеме."); }

    // A reference: a TSentence must not outlive its TParsed, and SchemaMessageText uses it only
    // within one expression.
    const TParsed& FP;
    const bool FInLine;
    const TSchemaItem* FItem = nullptr;
    QString FSubject;
};

}  // namespace

QString SchemaItemName(const QString& name) {
    const TSchemaItem* item = FindItem(name);
    return item != nullptr ? item->Text : QString();
}

QString SchemaMessageText(const QString& libxmlMessage, const QString& bookLineNo,
                          bool aLibxmlText) {
    // bookLineNo is taken as is; only its emptiness decides whether the line prefix is added.
    const QString original = libxmlMessage.trimmed();
    const bool inLine = !bookLineNo.isEmpty();
    TParsed parsed;
    QString sentence = ParseHead(original, parsed)
                           ? TSentence(parsed, inLine).Text()
                           : QStringLiteral("документ не соответствует схеме.");
    if (inLine)
        sentence = QStringLiteral("Строка книги ") + bookLineNo + QStringLiteral(": ") + sentence;
    else
        sentence[0] = sentence[0].toUpper();
    if (!aLibxmlText) return sentence;
    return sentence + QStringLiteral(" (") + original + QLatin1Char(')');
}

QString BookLineNoOf(const xmlNode* node) {
    // Starts at the node itself and climbs the parents; the document node and non-element nodes
    // are skipped. Reaching the top gives an empty result.
    for (; node != nullptr; node = node->parent) {
        if (node->type != XML_ELEMENT_NODE || node->name == nullptr) continue;
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(node->name));
        if (!TSentence::IsLineElement(name)) continue;
        xmlChar* no = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>("НомерПор"));
        // An absent "НомерПор" gives an empty number, which SchemaMessageText treats as "not in a
        // line".
        const QString result = QString::fromUtf8(reinterpret_cast<const char*>(no)).trimmed();
        xmlFree(no);
        return result;
    }
    return QString();
}

}  // namespace orv
