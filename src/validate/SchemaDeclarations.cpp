/*
 * Reads an XSD's text with libxml2 and gathers every attribute and element declared under one
 * named book line element into a flat list of TDeclaredItem. Each item carries its holder path,
 * whether it is required, its named type, its documentation and a TValueRule. ReadLineDeclarations
 * parses the text, builds a TReader that indexes the schema's global declarations by name, and
 * finds the first declaration of the line element anywhere in the tree. It then walks that
 * declaration: CollectElement enters a complex type, CollectContent takes attributes, attribute
 * groups and extensions, CollectGroupOf and CollectParticles follow sequences, choices, all and
 * group references, and Describe turns each declaration's type into a rule. A depth limit, an item
 * limit and the set of types being entered bound the walk; Find filters the result and RuleText
 * renders a rule in Russian.
 */
#include "validate/SchemaDeclarations.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QHash>
#include <QSet>

namespace orv {

namespace {

// Compared with the namespace href, not with a prefix, so any prefix bound to this URI (or a
// default namespace) counts as XSD.
const char kXsdNamespace[] = "http://www.w3.org/2001/XMLSchema";

// Named types and groups nest; deeper than this a schema is not followed (not a schema of the
// tax service). A type is never entered again inside itself, and a line holds no more items
// than this: a schema of types that nest many times over stays small to read.
constexpr int kMaxDepth = 32;
// Every loop that pushes items checks the list size first, and CollectComplex refuses to enter a
// type once the list is full, so the walk stops adding items at this count.
constexpr size_t kMaxItems = 5000;

// Casts a C string to libxml2's xmlChar pointer type for the comparisons and lookups below.
const xmlChar* X(const char* aText) { return reinterpret_cast<const xmlChar*>(aText); }

// A null node, a text or comment node, or an element outside the XSD namespace gives false, so
// callers may pass the null that XsdChild or xmlDocGetRootElement returns.
bool IsXsd(const xmlNode* aNode, const char* aLocalName) {
    return aNode != nullptr && aNode->type == XML_ELEMENT_NODE && aNode->ns != nullptr &&
           xmlStrEqual(aNode->ns->href, X(kXsdNamespace)) &&
           xmlStrEqual(aNode->name, X(aLocalName));
}

QString Attr(const xmlNode* aNode, const char* aName) {
    // xmlGetNoNsProp returns a copy that must be freed; an absent attribute gives null, which
    // becomes a null QString that callers test with isEmpty.
    xmlChar* value = xmlGetNoNsProp(aNode, X(aName));
    const QString text =
        value != nullptr ? QString::fromUtf8(reinterpret_cast<char*>(value)) : QString();
    xmlFree(value);
    return text;
}

// -1 for a missing or non-integer value, the same -1 TValueRule uses for "no such facet"; for
// example " 12 " gives 12 and "abc" gives -1.
int IntAttr(const xmlNode* aNode, const char* aName) {
    bool ok = false;
    const int value = Attr(aNode, aName).trimmed().toInt(&ok);
    return ok ? value : -1;
}

// Only direct children are searched, and the first match wins.
const xmlNode* XsdChild(const xmlNode* aNode, const char* aLocalName) {
    for (const xmlNode* c = aNode != nullptr ? aNode->children : nullptr; c != nullptr; c = c->next)
        if (IsXsd(c, aLocalName)) return c;
    return nullptr;
}

// The text of a declaration's xs:annotation/xs:documentation, its white space collapsed.
QString Documentation(const xmlNode* aNode) {
    // Only the first xs:annotation child is read; all of its xs:documentation children are joined.
    const xmlNode* annotation = XsdChild(aNode, "annotation");
    QStringList parts;
    for (const xmlNode* c = annotation != nullptr ? annotation->children : nullptr; c != nullptr;
         c = c->next)
        if (IsXsd(c, "documentation")) {
            xmlChar* text = xmlNodeGetContent(c);
            parts << QString::fromUtf8(reinterpret_cast<char*>(text)).simplified();
            xmlFree(text);
        }
    // Documentation that is blank after simplified() is dropped, so parts "a", "", "b" join as "a
    // b" with no doubled space.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// Maps a built-in local name to a Base. Names in neither set and other than "decimal" (date,
// boolean and the like) fall to Other.
TValueRule::Base BuiltinBase(const QString& aName) {
    using B = TValueRule::Base;
    static const QSet<QString> kText = {
        QStringLiteral("string"), QStringLiteral("normalizedString"),
        QStringLiteral("token"),  QStringLiteral("language"),
        QStringLiteral("Name"),   QStringLiteral("NCName"),
        QStringLiteral("NMTOKEN")};
    static const QSet<QString> kInteger = {QStringLiteral("integer"),
                                           QStringLiteral("int"),
                                           QStringLiteral("long"),
                                           QStringLiteral("short"),
                                           QStringLiteral("byte"),
                                           QStringLiteral("nonNegativeInteger"),
                                           QStringLiteral("positiveInteger"),
                                           QStringLiteral("nonPositiveInteger"),
                                           QStringLiteral("negativeInteger"),
                                           QStringLiteral("unsignedLong"),
                                           QStringLiteral("unsignedInt"),
                                           QStringLiteral("unsignedShort"),
                                           QStringLiteral("unsignedByte")};
    if (kText.contains(aName)) return B::Text;
    if (kInteger.contains(aName)) return B::Integer;
    if (aName == QLatin1String("decimal")) return B::Decimal;
    return B::Other;
}

// Reads the declarations under the line element of one schema document.
class TReader {
public:
    // Indexes only the root's direct children, that is, the global declarations, by their name
    // attribute. A later global of the same name replaces an earlier one in the hash; local and
    // anonymous declarations are not indexed.
    explicit TReader(const xmlNode* aRoot) {
        for (const xmlNode* n = aRoot->children; n != nullptr; n = n->next) {
            const QString name = Attr(n, "name");
            if (IsXsd(n, "complexType")) FComplex.insert(name, n);
            if (IsXsd(n, "simpleType")) FSimple.insert(name, n);
            if (IsXsd(n, "element")) FElements.insert(name, n);
            if (IsXsd(n, "attributeGroup")) FAttributeGroups.insert(name, n);
            if (IsXsd(n, "group")) FGroups.insert(name, n);
        }
    }

    // The first declaration of an element of that name, global or local.
    const xmlNode* FindElement(const xmlNode* aNode, const QString& aName) const {
        // Depth-first in document order: a global or a local declaration, whichever comes first,
        // is returned. This search is not bounded by kMaxDepth.
        for (const xmlNode* n = aNode; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (IsXsd(n, "element") && Attr(n, "name") == aName) return n;
            if (const xmlNode* found = FindElement(n->children, aName)) return found;
        }
        return nullptr;
    }

    // The items of an element declaration's complex content, holder path aPath.
    void CollectElement(const xmlNode* aElement, const QStringList& aPath, bool aRequired,
                        int aDepth, std::vector<TDeclaredItem>& aItems) {
        // With a type attribute, only a named complex type is entered; a built-in or simple type
        // yields no items. Without one, an inline xs:complexType is entered.
        if (aDepth > kMaxDepth) return;
        const QString type = Attr(aElement, "type");
        if (!type.isEmpty()) {
            if (const xmlNode* complex = NamedComplex(aElement, type))
                CollectComplex(complex, aPath, aRequired, aDepth + 1, aItems);
        } else if (const xmlNode* inner = XsdChild(aElement, "complexType")) {
            CollectComplex(inner, aPath, aRequired, aDepth + 1, aItems);
        }
    }

    // The rule and documentation of an attribute or element declaration.
    void Describe(const xmlNode* aDecl, TDeclaredItem& aItem, int aDepth) {
        // Documentation falls back from the declaration's own text to that of its named complex
        // type or named simple type.
        aItem.Documentation = Documentation(aDecl);
        const QString type = Attr(aDecl, "type");
        aItem.TypeName = LocalName(type);
        if (!type.isEmpty()) {
            // A complex type gives Kind Complex with the other rule fields left at their defaults,
            // so Builtin stays empty.
            if (const xmlNode* complex = NamedComplex(aDecl, type)) {
                aItem.Rule.Kind = TValueRule::Base::Complex;
                if (aItem.Documentation.isEmpty()) aItem.Documentation = Documentation(complex);
                return;
            }
            aItem.Rule = RuleOfType(aDecl, type, aDepth + 1);
            // Built-in types are not looked up in FSimple. An unknown name gives a null node, and
            // Documentation on null yields an empty string.
            if (aItem.Documentation.isEmpty() && !IsBuiltin(aDecl, type))
                aItem.Documentation = Documentation(FSimple.value(LocalName(type)));
            return;
        }
        if (XsdChild(aDecl, "complexType") != nullptr) {
            aItem.Rule.Kind = TValueRule::Base::Complex;
        } else if (const xmlNode* simple = XsdChild(aDecl, "simpleType")) {
            aItem.Rule = RuleOfSimple(simple, aDepth + 1);
        } else {
            // No type at all: xs:anyType for an element, xs:anySimpleType for an attribute.
            aItem.Rule.Kind = TValueRule::Base::Other;
            aItem.Rule.Builtin = QStringLiteral("anyType");
        }
    }

private:
    // The part after the last colon: "xs:string" gives "string", and a name without a colon is
    // returned unchanged.
    static QString LocalName(const QString& aQName) { return aQName.section(QLatin1Char(':'), -1); }

    // Whether a QName in an attribute of aNode names a type of the XSD namespace.
    static bool IsBuiltin(const xmlNode* aNode, const QString& aQName) {
        // With no prefix, xmlSearchNs is given a null prefix and finds the default namespace in
        // scope, so an unprefixed name is built-in only when that default is the XSD namespace.
        const QByteArray prefix = aQName.contains(QLatin1Char(':'))
                                      ? aQName.section(QLatin1Char(':'), 0, 0).toUtf8()
                                      : QByteArray();
        const xmlNs* ns = xmlSearchNs(aNode->doc, const_cast<xmlNode*>(aNode),
                                      prefix.isEmpty() ? nullptr : X(prefix.constData()));
        return ns != nullptr && xmlStrEqual(ns->href, X(kXsdNamespace));
    }

    // Null for a built-in type or for a name that is not a global complex type; beyond the
    // built-in check, the prefix is ignored.
    const xmlNode* NamedComplex(const xmlNode* aNode, const QString& aQName) const {
        if (IsBuiltin(aNode, aQName)) return nullptr;
        return FComplex.value(LocalName(aQName), nullptr);
    }

    // A built-in gives its Base and local name with no facets. A name that is not a global simple
    // type, or one reached too deep, gives Other with Builtin set to that name, so RuleText says
    // "тип <name>".
    TValueRule RuleOfType(const xmlNode* aNode, const QString& aQName, int aDepth) {
        TValueRule rule;
        if (IsBuiltin(aNode, aQName)) {
            rule.Builtin = LocalName(aQName);
            rule.Kind = BuiltinBase(rule.Builtin);
            return rule;
        }
        const xmlNode* simple = FSimple.value(LocalName(aQName), nullptr);
        if (simple == nullptr || aDepth > kMaxDepth) {
            rule.Kind = TValueRule::Base::Other;
            rule.Builtin = LocalName(aQName);
            return rule;
        }
        return RuleOfSimple(simple, aDepth + 1);
    }

    // A simple type: the rule of its restriction's base with the restriction's facets applied.
    TValueRule RuleOfSimple(const xmlNode* aSimple, int aDepth) {
        TValueRule rule;
        // With no restriction, the type is a list or a union; it is reported as Other named "list"
        // or "union". Going too deep is reported the same way.
        const xmlNode* restriction = XsdChild(aSimple, "restriction");
        if (restriction == nullptr || aDepth > kMaxDepth) {
            rule.Kind = TValueRule::Base::Other;
            rule.Builtin = XsdChild(aSimple, "list") != nullptr ? QStringLiteral("list")
                                                                : QStringLiteral("union");
            return rule;
        }
        const QString base = Attr(restriction, "base");
        // The base is resolved first and the restriction's facets are applied over it, so they
        // replace the base's bounds. For example, a base with maxLength 1000 restricted by length
        // 10 ends with both bounds at 10, while patterns from both levels accumulate. With neither
        // a base nor an inner type, the default rule (Kind Text) stays.
        if (!base.isEmpty())
            rule = RuleOfType(restriction, base, aDepth + 1);
        else if (const xmlNode* inner = XsdChild(restriction, "simpleType"))
            rule = RuleOfSimple(inner, aDepth + 1);
        for (const xmlNode* f = restriction->children; f != nullptr; f = f->next) {
            // length fixes both bounds at once; a later minLength or maxLength in the same
            // restriction overrides one of them.
            if (IsXsd(f, "length")) rule.MinLength = rule.MaxLength = IntAttr(f, "value");
            if (IsXsd(f, "minLength")) rule.MinLength = IntAttr(f, "value");
            if (IsXsd(f, "maxLength")) rule.MaxLength = IntAttr(f, "value");
            if (IsXsd(f, "totalDigits")) rule.TotalDigits = IntAttr(f, "value");
            if (IsXsd(f, "fractionDigits")) rule.FractionDigits = IntAttr(f, "value");
            if (IsXsd(f, "pattern")) rule.Patterns << Attr(f, "value");
        }
        return rule;
    }

    void CollectComplex(const xmlNode* aType, const QStringList& aPath, bool aRequired, int aDepth,
                        std::vector<TDeclaredItem>& aItems) {
        // FActive holds only the types on the current path, not every type seen. A type containing
        // itself is not re-entered, but a type used under two holders is read under each; removing
        // it after reading is what allows the second read.
        if (aDepth > kMaxDepth || aItems.size() >= kMaxItems || FActive.contains(aType)) return;
        FActive.insert(aType);
        CollectContent(aType, aPath, aRequired, aDepth, aItems);
        FActive.remove(aType);
    }

    void CollectContent(const xmlNode* aType, const QStringList& aPath, bool aRequired, int aDepth,
                        std::vector<TDeclaredItem>& aItems) {
        // aType may be a complexType, attributeGroup, group, extension or restriction node:
        // anything whose children are content.
        for (const xmlNode* n = aType->children; n != nullptr && aItems.size() < kMaxItems;
             n = n->next) {
            if (IsXsd(n, "attribute")) {
                TDeclaredItem item;
                const xmlNode* decl = n;
                item.Name = Attr(n, "name");
                if (item.Name.isEmpty()) continue;  // a reference to a global attribute
                item.Path = aPath;
                // use defaults to optional, so an attribute is required only with use="required"
                // and only when every holder above it is required.
                item.Required = aRequired && Attr(n, "use") == QLatin1String("required");
                Describe(decl, item, aDepth);
                aItems.push_back(item);
            } else if (IsXsd(n, "attributeGroup")) {
                const xmlNode* group = FAttributeGroups.value(LocalName(Attr(n, "ref")), nullptr);
                if (group != nullptr) CollectComplex(group, aPath, aRequired, aDepth + 1, aItems);
            } else if (IsXsd(n, "complexContent") || IsXsd(n, "simpleContent")) {
                // For an extension, the base type's items are collected first and then the
                // extension's own children. For a restriction, only its own children are read and
                // its base is not followed.
                for (const xmlNode* d = n->children; d != nullptr; d = d->next) {
                    if (!IsXsd(d, "extension") && !IsXsd(d, "restriction")) continue;
                    const QString base = Attr(d, "base");
                    if (IsXsd(d, "extension") && !base.isEmpty())
                        if (const xmlNode* complex = NamedComplex(d, base))
                            CollectComplex(complex, aPath, aRequired, aDepth + 1, aItems);
                    CollectContent(d, aPath, aRequired, aDepth + 1, aItems);
                }
            } else {
                // CollectGroupOf ignores anything other than sequence, all, choice or group, such
                // as xs:annotation or xs:anyAttribute.
                CollectGroupOf(n, aPath, aRequired, aDepth, aItems);
            }
        }
    }

    // The elements of a sequence, choice or all (and the groups nested in it).
    void CollectParticles(const xmlNode* aGroup, const QStringList& aPath, bool aRequired,
                          int aDepth, std::vector<TDeclaredItem>& aItems) {
        if (aDepth > kMaxDepth) return;
        for (const xmlNode* n = aGroup->children; n != nullptr && aItems.size() < kMaxItems;
             n = n->next) {
            if (IsXsd(n, "element")) {
                const xmlNode* decl = n;
                QString name = Attr(n, "name");
                // A reference takes the local name of ref and the global element's declaration.
                // Its minOccurs is still read from the referencing node; a ref to an unknown
                // global is skipped.
                if (name.isEmpty()) {
                    name = LocalName(Attr(n, "ref"));
                    decl = FElements.value(name, nullptr);
                    if (decl == nullptr) continue;
                }
                TDeclaredItem item;
                item.Path = aPath;
                item.Name = name;
                item.Element = true;
                // An absent minOccurs, or any value other than the literal "0", counts as present.
                item.Required = aRequired && Attr(n, "minOccurs") != QLatin1String("0");
                Describe(decl, item, aDepth);
                aItems.push_back(item);
                // Only complex elements are descended into, with the path extended by their name.
                // Their children inherit this element's requiredness: a required attribute of an
                // optional child element is recorded as not required.
                if (item.Rule.Kind == TValueRule::Base::Complex)
                    CollectElement(decl, aPath + QStringList{name}, item.Required, aDepth + 1,
                                   aItems);
            } else {
                CollectGroupOf(n, aPath, aRequired, aDepth, aItems);
            }
        }
    }

    // A sequence, all, choice or group reference among a type's children: its elements are
    // collected; any other node is passed over.
    void CollectGroupOf(const xmlNode* n, const QStringList& aPath, bool aRequired, int aDepth,
                        std::vector<TDeclaredItem>& aItems) {
        // A sequence or all with minOccurs="0" makes every element in it optional.
        if (IsXsd(n, "sequence") || IsXsd(n, "all")) {
            CollectParticles(n, aPath, aRequired && Attr(n, "minOccurs") != QLatin1String("0"),
                             aDepth + 1, aItems);
        } else if (IsXsd(n, "choice")) {
            // One of the choice's elements is written, none of them in every file.
            CollectParticles(n, aPath, false, aDepth + 1, aItems);
        } else if (IsXsd(n, "group")) {
            // The global group's children (its sequence, choice or all) come back through
            // CollectContent to CollectGroupOf.
            if (const xmlNode* group = FGroups.value(LocalName(Attr(n, "ref")), nullptr))
                CollectComplex(group, aPath, aRequired, aDepth + 1, aItems);
        }
    }

    // Filled once by the constructor from the schema's global declarations, keyed by the name
    // attribute.
    QHash<QString, const xmlNode*> FComplex, FSimple, FElements, FAttributeGroups, FGroups;
    QSet<const xmlNode*> FActive;  // the complex types and groups being read
};

}  // namespace

// An empty holder matches items directly under the line, which have an empty path. Otherwise the
// item's last path entry must equal aHolder, so holders of that name at any depth match. The
// pointers point into Items and stay valid only while Items is unchanged.
std::vector<const TDeclaredItem*> TLineDeclarations::Find(const QString& aHolder,
                                                          const QString& aName,
                                                          bool aElement) const {
    std::vector<const TDeclaredItem*> found;
    for (const TDeclaredItem& item : Items)
        if (item.Name == aName && item.Element == aElement &&
            (aHolder.isEmpty() ? item.Path.isEmpty()
                               : !item.Path.isEmpty() && item.Path.last() == aHolder))
            found.push_back(&item);
    return found;
}

bool ReadLineDeclarations(const QString& aSchema, const QString& aLineElement,
                          const QString& aShown, TLineDeclarations* aDeclarations,
                          QString* aError) {
    // Re-encoded to UTF-8 so that the forced "UTF-8" below matches the bytes.
    const QByteArray utf8 = aSchema.toUtf8();
    // The text is already decoded: its declaration's encoding is overridden.
    xmlDocPtr doc = xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    // A text that fails to parse and a document whose root is not xs:schema both give the same
    // sentence.
    if (!IsXsd(root, "schema")) {
        xmlFreeDoc(doc);
        *aError = QStringLiteral("Файл '%1' не является схемой XML (XSD).").arg(aShown);
        return false;
    }
    TReader reader(root);
    // The first declaration of that name anywhere in the schema, global or nested, is taken.
    const xmlNode* line = reader.FindElement(root->children, aLineElement);
    if (line == nullptr) {
        xmlFreeDoc(doc);
        *aError = QStringLiteral("В схеме '%1' не описан элемент строки книги %2.")
                      .arg(aShown, aLineElement);
        return false;
    }
    // Cleared only on success; on either failure above, the previous contents are left as they
    // were.
    aDeclarations->Items.clear();
    // The line element is required, has an empty path and starts at depth 0. Its own declaration
    // is not an item; only its content is collected.
    reader.CollectElement(line, QStringList(), true, 0, aDeclarations->Items);
    // The items hold copied strings only, so freeing the tree here leaves them intact.
    xmlFreeDoc(doc);
    return true;
}

// Complex and Other return at once; Integer ignores FractionDigits. For example, Decimal with
// TotalDigits 19 and FractionDigits 2 gives "число не более чем из 19 цифр, из них не более 2
// после точки", and a FractionDigits of 0 is still printed.
QString RuleText(const TValueRule& r) {
    using B = TValueRule::Base;
    switch (r.Kind) {
        case B::Complex:
            return QStringLiteral("элемент со своими реквизитами");
        case B::Other:
            return QStringLiteral("тип %1").arg(r.Builtin);
        case B::Integer:
            return r.TotalDigits > 0
                       ? QStringLiteral("целое число не более чем из %1 цифр").arg(r.TotalDigits)
                       : QStringLiteral("целое число");
        case B::Decimal: {
            QString text = r.TotalDigits > 0
                               ? QStringLiteral("число не более чем из %1 цифр").arg(r.TotalDigits)
                               : QStringLiteral("число");
            if (r.FractionDigits >= 0)
                text += QStringLiteral(", из них не более %1 после точки").arg(r.FractionDigits);
            return text;
        }
        case B::Text:
            break;
    }
    // Equal bounds are tested first, so length 10 reads as "ровно из 10" rather than a range. With
    // only maxLength 256, the minimum shows as 0 through qMax.
    if (r.MinLength >= 0 && r.MinLength == r.MaxLength)
        return QStringLiteral("текст ровно из %1 знаков").arg(r.MinLength);
    if (r.MaxLength >= 0)
        return QStringLiteral("текст от %1 до %2 знаков")
            .arg(qMax(r.MinLength, 0))
            .arg(r.MaxLength);
    if (r.MinLength > 0) return QStringLiteral("текст не короче %1 знаков").arg(r.MinLength);
    return QStringLiteral("текст");
}

}  // namespace orv
