#pragma once
#include <libxml/tree.h>

#include <QString>

namespace orv {

// Schema errors told in Russian, so that an accountant can act on them.

// The Russian sentence for one schema error; with aLibxmlText, libxml2's own text follows in
// parentheses (for a reader who wants the schema's words, such as its patterns).
// `libxmlMessage` is the message of one error as libxml2 words it ("Element 'КнПокСтр',
// attribute 'НомСчФПрод': [facet 'minLength'] The value '' has a length of '0'; ...");
// `bookLineNo` is the НомерПор of the book line the error lies in, empty outside book lines.
// An error of a book line begins with "Строка книги {N}: ". A message of a shape not known here
// still gets a Russian sentence (the element does not match the schema).
QString SchemaMessageText(const QString& libxmlMessage, const QString& bookLineNo,
                          bool aLibxmlText = false);

// The НомерПор of the book line (КнПокСтр or КнПокДЛСтр) that holds `node` (an element or an
// attribute of a checked document, or the line itself); empty outside book lines.
QString BookLineNoOf(const xmlNode* node);

// The Russian name of an element or attribute of the two book schemas ("номер счета-фактуры
// продавца" for НомСчФПрод); empty for a name they do not hold.
QString SchemaItemName(const QString& name);

}  // namespace orv
