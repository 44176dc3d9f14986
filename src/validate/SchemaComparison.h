#pragma once
#include <QString>
#include <QStringList>
#include <vector>

#include "format/BookFormat.h"
#include "validate/SchemaDeclarations.h"

namespace orv {

// The format row held against a schema in use (an official schema given as a file): every name
// the row writes in a book line is looked up in the schema's declarations of the line element.
//
// What refuses a run (the file the row writes could not pass the schema's check):
// - a name the row writes that the schema does not declare at its place;
// - a name the schema declares as required that no field of the row writes.
// What is a warning (the file may pass; values the schema does not admit are named line by line
// by the check before saving):
// - a name declared with a narrower length or fewer digits, or with another type;
// - names the schema declares that no field of the row writes (not required).

// One thing the comparison found, said once, in Russian.
struct TSchemaFinding {
    bool Refuses = false;
    QString Text;
};

struct TSchemaComparison {
    std::vector<TSchemaFinding> Findings;
    bool Refuses() const;
    // The texts of the findings that refuse (aRefusing) or of the warnings.
    QStringList Texts(bool aRefusing) const;
};

// The rule a field's check holds its values to, as a schema would say it.
TValueRule RuleOfField(const TField& aField);

// Holds aFormat's line fields against the schema text aSchema (aShown names it in the
// sentences). False with *aError a Russian sentence when the schema cannot be read or does not
// declare the format's line element.
bool CompareWithSchema(const TBookFormat& aFormat, const QString& aSchema, const QString& aShown,
                       TSchemaComparison* aComparison, QString* aError);

}  // namespace orv
