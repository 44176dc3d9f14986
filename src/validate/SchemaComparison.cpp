#include "validate/SchemaComparison.h"

#include <algorithm>

namespace orv {

namespace {

QString U(const char* aUtf8) { return QString::fromUtf8(aUtf8); }

// The declarations a field's name and place would be found at.
std::vector<const TDeclaredItem*> DeclarationsOf(const TLineDeclarations& aDecl,
                                                 const TField& aField) {
    const QString name = U(aField.Xml);
    switch (aField.Place) {
        case FieldPlace::fpLineAttr:
            return aDecl.Find(QString(), name, false);
        case FieldPlace::fpLineText:
        case FieldPlace::fpChild:
            return aDecl.Find(QString(), name, true);
        case FieldPlace::fpChildAttr:
            return aDecl.Find(U(aField.Parent), name, false);
        case FieldPlace::fpNestedElem: {
            std::vector<const TDeclaredItem*> found;
            for (const TDeclaredItem& item : aDecl.Items)
                if (item.Element && item.Name == name && item.Path.size() == 1)
                    found.push_back(&item);
            return found;
        }
        case FieldPlace::fpNone:
            break;
    }
    return {};
}

// Whether two fields write the same item (a name in the same element).
bool SameItem(const TField& a, const TField& b) {
    auto same = [](const char* x, const char* y) {
        return (x == nullptr && y == nullptr) || (x != nullptr && y != nullptr && qstrcmp(x, y) == 0);
    };
    return a.Place == b.Place && same(a.Xml, b.Xml) && same(a.Parent, b.Parent);
}

// Whether a field writes this declared item.
bool Writes(const TBookFormat& aFormat, const TLineDeclarations& aDecl,
            const TDeclaredItem& aItem) {
    for (const TField& f : aFormat.Fields) {
        if (f.Xml == nullptr || f.Place == FieldPlace::fpNone) continue;
        for (const TDeclaredItem* d : DeclarationsOf(aDecl, f))
            if (d == &aItem) return true;
    }
    return false;
}

// The book columns a field stands for: its own, else those of the line's children that hold it
// in this schema (the parties' INN and KPP lie in the seller's and the intermediary's element).
std::vector<int> ColumnsOf(const TBookFormat& aFormat, const TLineDeclarations& aDecl,
                           const TField& aField) {
    std::vector<int> columns;
    // A name written at several columns (a party's INN: the seller's and the intermediary's)
    // stands for all of them.
    if (aField.Column > 0) {
        for (const TField& f : aFormat.Fields)
            if (f.Column > 0 && SameItem(f, aField) &&
                std::find(columns.begin(), columns.end(), f.Column) == columns.end())
                columns.push_back(f.Column);
        return columns;
    }
    QStringList holders;
    if (aField.Place == FieldPlace::fpChildAttr) {
        for (const TDeclaredItem& item : aDecl.Items)
            if (item.Element && item.Name == U(aField.Parent) && !item.Path.isEmpty())
                holders << item.Path.first();
    } else {
        for (const TDeclaredItem* item : DeclarationsOf(aDecl, aField))
            if (!item->Path.isEmpty()) holders << item->Path.first();
    }
    for (const TField& f : aFormat.Fields)
        if (f.Column > 0 && f.Place == FieldPlace::fpChild && holders.contains(U(f.Xml)) &&
            std::find(columns.begin(), columns.end(), f.Column) == columns.end())
            columns.push_back(f.Column);
    return columns;
}

// "Графа 15: реквизит СумНДСВыч", "Графы 10, 12: реквизит ИННЮЛ", or "Реквизит ИННЮЛ" when no
// column can be named.
QString Subject(const TKindDescription& aKind, const std::vector<int>& aColumns,
                const QString& aName) {
    if (aColumns.empty()) return QStringLiteral("Реквизит %1").arg(aName);
    QStringList labels;
    for (int c : aColumns) labels << aKind.ColumnLabel(c);
    return QStringLiteral("%1 %2: реквизит %3")
        .arg(aColumns.size() == 1 ? QStringLiteral("Графа") : QStringLiteral("Графы"),
             labels.join(QStringLiteral(", ")), aName);
}

enum class Fit { Fits, Narrower, Other };

// How a schema's rule holds the values a field's check lets through.
Fit FitOf(const TValueRule& aSchema, const TValueRule& aField) {
    using B = TValueRule::Base;
    if (aField.Kind == B::Complex || aSchema.Kind == B::Complex)
        return aField.Kind == aSchema.Kind ? Fit::Fits : Fit::Other;
    if (aSchema.Kind == B::Other) return Fit::Other;
    switch (aField.Kind) {
        case B::Text: {
            if (aSchema.Kind != B::Text) return Fit::Other;
            const bool shorter = aSchema.MaxLength >= 0 &&
                                 (aField.MaxLength < 0 || aSchema.MaxLength < aField.MaxLength);
            const bool longer = aSchema.MinLength > std::max(aField.MinLength, 0);
            return shorter || longer ? Fit::Narrower : Fit::Fits;
        }
        case B::Integer:
        case B::Decimal: {
            // An integer is a decimal with no fraction; a decimal is no integer.
            if (aSchema.Kind == B::Text ||
                (aField.Kind == B::Decimal && aSchema.Kind == B::Integer))
                return Fit::Other;
            const bool fewer = aSchema.TotalDigits > 0 &&
                               (aField.TotalDigits < 0 || aSchema.TotalDigits < aField.TotalDigits);
            const bool fewerFraction = aField.Kind == B::Decimal && aSchema.FractionDigits >= 0 &&
                                       aSchema.FractionDigits < std::max(aField.FractionDigits, 0);
            return fewer || fewerFraction ? Fit::Narrower : Fit::Fits;
        }
        default:
            return Fit::Other;
    }
}

// "атрибут строки, тип ДатаТип: текст ровно из 10 знаков; Дата в формате ДД.ММ.ГГГГ".
QString ItemText(const TDeclaredItem& aItem) {
    QString where = aItem.Path.isEmpty() ? (aItem.Element ? QStringLiteral("элемент строки")
                                                          : QStringLiteral("атрибут строки"))
                                         : (aItem.Element ? QStringLiteral("элемент в %1")
                                                          : QStringLiteral("атрибут элемента %1"))
                                               .arg(aItem.Path.join(QLatin1Char('/')));
    QString text = where + QStringLiteral(", ");
    if (!aItem.TypeName.isEmpty() && aItem.Rule.Kind != TValueRule::Base::Other)
        text += QStringLiteral("тип %1: ").arg(aItem.TypeName);
    text += RuleText(aItem.Rule);
    if (!aItem.Documentation.isEmpty()) text += QStringLiteral("; ") + aItem.Documentation;
    return QStringLiteral("%1 (%2)").arg(aItem.Name, text);
}

}  // namespace

bool TSchemaComparison::Refuses() const {
    return std::any_of(Findings.begin(), Findings.end(),
                       [](const TSchemaFinding& f) { return f.Refuses; });
}

QStringList TSchemaComparison::Texts(bool aRefusing) const {
    QStringList texts;
    for (const TSchemaFinding& f : Findings)
        if (f.Refuses == aRefusing) texts << f.Text;
    return texts;
}

TValueRule RuleOfField(const TField& aField) {
    TValueRule rule;
    switch (aField.Form) {
        case FieldForm::ffNone:
            rule.Kind = TValueRule::Base::Complex;
            return rule;
        case FieldForm::ffAmount:
            rule.Kind = TValueRule::Base::Decimal;
            rule.Builtin = QStringLiteral("decimal");
            rule.TotalDigits = aField.Digits;
            rule.FractionDigits = aField.Fraction;
            return rule;
        case FieldForm::ffPositiveInteger:
        case FieldForm::ffInteger:
            rule.Kind = TValueRule::Base::Integer;
            rule.Builtin = QStringLiteral("integer");
            rule.TotalDigits = aField.Digits;
            return rule;
        default:
            rule.Kind = TValueRule::Base::Text;
            rule.Builtin = QStringLiteral("string");
            if (aField.MaxLength > 0) {
                rule.MinLength = aField.MinLength;
                rule.MaxLength = aField.MaxLength;
            }
            return rule;
    }
}

bool CompareWithSchema(const TBookFormat& aFormat, const QString& aSchema, const QString& aShown,
                       TSchemaComparison* aComparison, QString* aError) {
    TLineDeclarations decl;
    if (!ReadLineDeclarations(aSchema, U(aFormat.LineElement), aShown, &decl, aError)) return false;
    aComparison->Findings.clear();
    QStringList undeclared;  // elements the schema lacks: their own names are not said again
    for (const TField& f : aFormat.Fields) {
        if (f.Xml == nullptr || f.Place == FieldPlace::fpNone) continue;
        if (f.Parent != nullptr && undeclared.contains(U(f.Parent))) continue;
        const std::vector<const TDeclaredItem*> found = DeclarationsOf(decl, f);
        // A name the fields write at several columns is compared once.
        bool compared = false;
        for (const TField& earlier : aFormat.Fields) {
            if (&earlier == &f) break;
            compared = compared || SameItem(earlier, f);
        }
        if (compared) continue;
        const QString subject = Subject(*aFormat.Description, ColumnsOf(aFormat, decl, f), U(f.Xml));
        if (found.empty()) {
            if (f.Form == FieldForm::ffNone) undeclared << U(f.Xml);
            aComparison->Findings.push_back(
                {true, QStringLiteral("%1 в схеме '%2' не описан.").arg(subject, aShown)});
            continue;
        }
        // A name declared at several places (the parties' INN) is said once, by its first fault.
        const TValueRule field = RuleOfField(f);
        for (const TDeclaredItem* item : found) {
            const Fit fit = FitOf(item->Rule, field);
            if (fit == Fit::Fits) continue;
            const QString verb = fit == Fit::Narrower
                                     ? QStringLiteral("описан уже, чем в программе")
                                     : QStringLiteral("описан иначе");
            aComparison->Findings.push_back(
                {false, QStringLiteral("%1 в схеме '%2' %3: %4, а программа записывает %5.")
                            .arg(subject, aShown, verb, RuleText(item->Rule), RuleText(field))});
            break;
        }
    }
    // What the schema declares in the line that no field writes; a child's own items are part
    // of it.
    QStringList required, optional;
    QStringList unwritten;  // paths of the unwritten elements
    for (const TDeclaredItem& item : decl.Items) {
        const QString path = item.Path.join(QLatin1Char('/'));
        bool inside = false;
        for (const QString& u : unwritten)
            if (path == u || path.startsWith(u + QLatin1Char('/'))) inside = true;
        if (inside || Writes(aFormat, decl, item)) continue;
        if (item.Element) unwritten << (item.Path + QStringList{item.Name}).join(QLatin1Char('/'));
        (item.Required ? required : optional) << ItemText(item);
    }
    if (!required.isEmpty())
        aComparison->Findings.push_back(
            {true, QStringLiteral("В схеме '%1' есть обязательные реквизиты, которых программа не "
                                  "заполняет: %2.")
                       .arg(aShown, required.join(QStringLiteral(", ")))});
    if (!optional.isEmpty())
        aComparison->Findings.push_back(
            {false, QStringLiteral("В схеме есть реквизиты, которых программа не заполняет: %1.")
                        .arg(optional.join(QStringLiteral(", ")))});
    return true;
}

}  // namespace orv
