#include "validate/EmbeddedSchemas.h"

#include <cstddef>

namespace orv {

namespace embedded {
// Generated at build time from schemas/*.xsd.
extern const unsigned char kSchemaPurchaseBook[];
extern const std::size_t kSchemaPurchaseBookSize;
extern const unsigned char kSchemaAdditionalSheet[];
extern const std::size_t kSchemaAdditionalSheetSize;
}  // namespace embedded

QString SchemaFileName(BookKind aKind) {
    return aKind == BookKind::PurchaseBook ? QStringLiteral("NO_NDS.8_1_003_01_05_08_01.xsd")
                                           : QStringLiteral("NO_NDS.81_1_003_02_05_08_01.xsd");
}

QByteArray SchemaBytes(BookKind aKind) {
    using namespace embedded;
    if (aKind == BookKind::PurchaseBook)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(kSchemaPurchaseBook),
                                       qsizetype(kSchemaPurchaseBookSize));
    return QByteArray::fromRawData(reinterpret_cast<const char*>(kSchemaAdditionalSheet),
                                   qsizetype(kSchemaAdditionalSheetSize));
}

}  // namespace orv
