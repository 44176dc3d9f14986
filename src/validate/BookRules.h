#pragma once
#include <libxml/tree.h>

#include <QString>
#include <QStringList>

namespace orv {

// The tax service's rules for a purchase-book file (section 8 or 8.1) that its XSD cannot
// express, checked after the file has passed the schema. Each broken rule gives one short
// Russian reason naming the element, the line's "НомерПор" where there is one, and the rule.
//
// aFilePath is the file's path, for the rule that "ИдФайл" equals the file name without its
// extension; an empty path (a document given as text) skips that rule. A document of another
// shape gives no reasons for the parts it lacks.
QStringList CheckBookRules(const xmlDoc* aDoc, const QString& aFilePath);

}  // namespace orv
