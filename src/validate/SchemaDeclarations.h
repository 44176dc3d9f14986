#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace orv {

// What an XSD says a value is: its built-in base and the facets that bound it. -1: no such facet.
struct TValueRule {
    enum class Base {
        Text,     // xs:string and the types derived from it
        Integer,  // xs:integer, xs:int, xs:long, ...
        Decimal,  // xs:decimal
        Complex,  // an element holding attributes or elements of its own
        Other,    // any other built-in type (xs:date, xs:boolean, ...)
    };
    Base Kind = Base::Text;
    QString Builtin;  // the built-in type's local name ("string", "date"); empty for Complex
    int MinLength = -1;
    int MaxLength = -1;
    int TotalDigits = -1;
    int FractionDigits = -1;
    QStringList Patterns;  // every xs:pattern of the type and its bases (all must match)
};

// An attribute or an element declared inside a book line element, however deep.
struct TDeclaredItem {
    QStringList Path;  // the elements from the line element down to its holder; empty: the line
    QString Name;
    bool Element = false;
    bool Required =
        false;         // use="required" / minOccurs above 0 in a sequence, under required holders
    QString TypeName;  // the named type it has ("ДатаТип"), or empty
    QString Documentation;  // its xs:documentation (else its named type's), trimmed
    TValueRule Rule;
};

// The declarations of a line element in a schema: the line's own attributes and child elements
// and, under each child with a complex type, its attributes and elements (named types resolved,
// xs:sequence, xs:choice, xs:all and xs:extension followed).
struct TLineDeclarations {
    std::vector<TDeclaredItem> Items;
    // The items of this name that are attributes (or elements) of an element named aHolder
    // (empty: of the line element itself).
    std::vector<const TDeclaredItem*> Find(const QString& aHolder, const QString& aName,
                                           bool aElement) const;
};

// Reads the declarations of the element named aLineElement from a schema's text (aShown names
// it in messages). False with *aError a Russian sentence when the text is no schema or declares
// no such element. Parsed without network access and without loading external entities.
bool ReadLineDeclarations(const QString& aSchema, const QString& aLineElement,
                          const QString& aShown, TLineDeclarations* aDeclarations, QString* aError);

// The rule in Russian: "текст от 1 до 256 знаков", "целое число не более чем из 12 цифр".
QString RuleText(const TValueRule& aRule);

}  // namespace orv
