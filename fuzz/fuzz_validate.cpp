// Fuzz target of the validator's XML input: arbitrary bytes loaded as the XML file under check
// (the way the check command loads it, encoding declaration included), validated against the
// embedded purchase-book schema, then run through the rules beyond the schema. The rules are
// run on every document that parses, valid or not, since they promise to accept any shape.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "validate/BookRules.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/XSDValidator.h"

using namespace orv;

namespace {

// The folder of this process's input file and the compiled schema, made once.
struct TFuzzState {
    QTemporaryDir Dir;
    TXSDValidator Validator;
    QString XmlPath;

    TFuzzState() {
        // Named the way the converter names its files, so that a seed's ИдФайл can match it.
        XmlPath = QDir(Dir.path())
                      .filePath(QStringLiteral("NO_NDS.8_7700_7701_7701234567770101001_20240110_"
                                               "3f2504e0-4f89-11d3-9a0c-0305e82c3301.xml"));
        const QString schemaPath =
            QDir(Dir.path()).filePath(SchemaFileName(BookKind::PurchaseBook));
        QFile schema(schemaPath);
        const QByteArray bytes = SchemaBytes(BookKind::PurchaseBook);
        if (!Dir.isValid() || !schema.open(QIODevice::WriteOnly) ||
            schema.write(bytes) != bytes.size())
            Fail("cannot write the schema file");
        schema.close();
        if (!Validator.AddXsdFile(schemaPath)) Fail("the embedded schema does not load");
    }

    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "fuzz_validate: %s\n", what);
        std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzState state;
    {
        QFile file(state.XmlPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            TFuzzState::Fail("cannot write the input file");
    }
    TXSDValidator& v = state.Validator;
    if (!v.ParseXmlFile(state.XmlPath)) {
        if (v.Error().isEmpty()) TFuzzState::Fail("a refused document left no reason");
        return 0;
    }
    if (!v.Valid() && v.Error().isEmpty()) TFuzzState::Fail("an invalid document left no reason");
    (void)CheckBookRules(v.XmlDoc(), state.XmlPath);
    return 0;
}
