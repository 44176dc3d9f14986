#include "validate/BookRules.h"

#include <QFileInfo>

namespace orv {

namespace {

const xmlChar* X(const char* utf8) { return reinterpret_cast<const xmlChar*>(utf8); }

bool IsElement(const xmlNode* n, const char* name) {
    return n != nullptr && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, X(name));
}

const xmlNode* FirstChild(const xmlNode* parent, const char* name) {
    if (parent == nullptr) return nullptr;
    for (const xmlNode* n = parent->children; n != nullptr; n = n->next)
        if (IsElement(n, name)) return n;
    return nullptr;
}

bool HasAttr(const xmlNode* n, const char* name) {
    return xmlHasNsProp(n, X(name), nullptr) != nullptr;
}

QString Attr(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetNoNsProp(n, X(name));
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

QString Text(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(v)).trimmed();
    xmlFree(v);
    return s;
}

// The names that differ between section 8 and section 8.1.
struct TKindNames {
    const char* Flag;
    const char* Book;
    const char* Line;
};
const TKindNames kPurchaseNames{"ПризнСвед8", "КнигаПокуп", "КнПокСтр"};
const TKindNames kAdditionalNames{"ПризнСвед81", "КнигаПокупДЛ", "КнПокДЛСтр"};

// Operation codes whose lines name the seller: 01–05 and 07–13.
bool NeedsSeller(const QString& code) {
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && code.size() == 2 && ((n >= 1 && n <= 5) || (n >= 7 && n <= 13));
}

void CheckLine(const xmlNode* line, const TKindNames& names, QStringList& reasons) {
    const QString prefix = QStringLiteral("%1, НомерПор %2: ")
                               .arg(QString::fromUtf8(names.Line), Attr(line, "НомерПор"));

    if (HasAttr(line, "НомИспрСчФ") != HasAttr(line, "ДатаИспрСчФ"))
        reasons << prefix + QStringLiteral("НомИспрСчФ и ДатаИспрСчФ указываются вместе");
    if (HasAttr(line, "НомИспрКСчФ") != HasAttr(line, "ДатаИспрКСчФ"))
        reasons << prefix + QStringLiteral("НомИспрКСчФ и ДатаИспрКСчФ указываются вместе");

    const bool correction = HasAttr(line, "НомИспрКСчФ") || HasAttr(line, "ДатаИспрКСчФ");
    if (!HasAttr(line, "НомКСчФПрод") && (correction || HasAttr(line, "ДатаКСчФПрод")))
        reasons << prefix + QStringLiteral(
                                "при ДатаКСчФПрод, НомИспрКСчФ или ДатаИспрКСчФ "
                                "обязателен НомКСчФПрод");
    if (!HasAttr(line, "ДатаКСчФПрод") && (correction || HasAttr(line, "НомКСчФПрод")))
        reasons << prefix + QStringLiteral(
                                "при НомКСчФПрод, НомИспрКСчФ или ДатаИспрКСчФ "
                                "обязательна ДатаКСчФПрод");

    if (FirstChild(line, "СвПрод") == nullptr) {
        for (const xmlNode* n = line->children; n != nullptr; n = n->next) {
            if (!IsElement(n, "КодВидОпер")) continue;
            const QString code = Text(n);
            if (NeedsSeller(code)) {
                reasons << prefix + QStringLiteral("при КодВидОпер %1 обязателен СвПрод").arg(code);
                break;
            }
        }
    }
}

}  // namespace

QStringList CheckBookRules(const xmlDoc* aDoc, const QString& aFilePath) {
    QStringList reasons;
    const xmlNode* root = xmlDocGetRootElement(aDoc);
    if (!IsElement(root, "Файл")) return reasons;

    if (!aFilePath.isEmpty()) {
        // The file name without its extension: cut before the last ".", as the writer names it.
        QString name = QFileInfo(aFilePath).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name.truncate(dot);
        const QString id = Attr(root, "ИдФайл");
        if (id != name)
            reasons << QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла \"%2\"")
                           .arg(id, name);
    }

    const xmlNode* doc = FirstChild(root, "Документ");
    if (doc == nullptr) return reasons;
    const TKindNames& names =
        Attr(doc, "Индекс") == QLatin1String("0000081") ? kAdditionalNames : kPurchaseNames;
    const QString flagName = QString::fromUtf8(names.Flag);
    const QString bookName = QString::fromUtf8(names.Book);
    const xmlNode* book = FirstChild(doc, names.Book);

    bool numberOk = false;
    const int corrNo = Attr(doc, "НомКорр").toInt(&numberOk);
    const bool hasFlag = HasAttr(doc, names.Flag);
    if (numberOk && corrNo != 0 && !hasFlag)
        reasons
            << QStringLiteral("Документ: при НомКорр %1 обязателен %2").arg(corrNo).arg(flagName);
    if (numberOk && corrNo == 0 && hasFlag)
        reasons << QStringLiteral("Документ: %1 указывается только при НомКорр, не равном 0")
                       .arg(flagName);
    if (hasFlag) {
        const QString flag = Attr(doc, names.Flag);
        if (flag == QLatin1String("1") && book != nullptr)
            reasons << QStringLiteral("Документ: при %1 \"1\" элемент %2 не указывается")
                           .arg(flagName, bookName);
        if (flag == QLatin1String("0") && book == nullptr)
            reasons << QStringLiteral("Документ: при %1 \"0\" обязателен элемент %2")
                           .arg(flagName, bookName);
    }

    if (book != nullptr)
        for (const xmlNode* n = book->children; n != nullptr; n = n->next)
            if (IsElement(n, names.Line)) CheckLine(n, names, reasons);
    return reasons;
}

}  // namespace orv
