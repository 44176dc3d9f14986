#pragma once
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "book/XMLSalesBook.h"
#include "support/TestKit.h"

namespace orv {

using test::RecordingPrompts;
using test::U;

// The element tree of an XML file, one element per line: indentation by depth, the name, the
// attributes in document order and the element's own text.
inline QString Outline(xmlNodePtr node, int depth = 0) {
    QString out;
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        out += QString(depth * 2, QLatin1Char(' ')) +
               QString::fromUtf8(reinterpret_cast<const char*>(node->name));
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            out += QStringLiteral(" ") + QString::fromUtf8(reinterpret_cast<const char*>(a->name)) +
                   QStringLiteral("=\"") + QString::fromUtf8(reinterpret_cast<const char*>(v)) +
                   QStringLiteral("\"");
            xmlFree(v);
        }
        for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
            if (c->type == XML_TEXT_NODE &&
                !QString::fromUtf8(reinterpret_cast<const char*>(c->content)).trimmed().isEmpty())
                out += QStringLiteral(" : ") +
                       QString::fromUtf8(reinterpret_cast<const char*>(c->content));
        out += QLatin1Char('\n');
        out += Outline(node->children, depth + 1);
    }
    return out;
}

// A writer over a temporary folder, with its log, prompts and settings.
class BookTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    MemoryCheckLog Log;
    RecordingPrompts Prompts;
    ConversionSettings Settings;
    RegionalSettings Regional = RegionalSettings::Russian();
    QString Divider = U("от");
    const TBookFormat* Format = nullptr;  // given: the writer's format in place of the settings'
    std::unique_ptr<TXMLSalesBook> Book;

    // The documents these tests compare are those of format 5.08, which stay as they were.
    BookTest() { Settings.Format = FormatVersion::v5_08; }

    QString Path() const { return Dir.filePath(U("NO_NDS.8_A_B_C_D_E.xml")); }

    static QStringList Lines(const std::vector<const char*>& aLines) {
        QStringList out;
        for (const char* l : aLines) out << U(l);
        return out;
    }

    TXMLSalesBook& Make(int aCorrNum = 0, bool aLastActual = false, int aDataType = 0) {
        Settings.Kind = aDataType == 0 ? BookKind::PurchaseBook : BookKind::AdditionalSheet;
        Book = std::make_unique<TXMLSalesBook>(
            Path(), aCorrNum, aLastActual, aDataType,
            BookContext{Settings, Log, Prompts, Regional, Divider, nullptr, Format});
        return *Book;
    }

    // A line with the given columns; the others are those of a plain valid line.
    struct Line {
        QString No = U("1"), AccNo = U("15"), AccDate = U("01.02.2021");
        QString CorrNo, CorrDate, InvNo, InvDate, CorrInvNo, CorrInvDate;
        QString Curr, Sum = U("120"), Nds = U("20"), Oper = U("01"), DateStart, PayDocs;
        QString Shipment;  // column 7а
    };
    bool Write(const Line& l, int aDataType = 0) {
        return Book->WriteInvoice(l.No, l.AccNo, l.AccDate, l.CorrNo, l.CorrDate, l.InvNo,
                                  l.InvDate, l.CorrInvNo, l.CorrInvDate, l.Curr, l.Sum, l.Nds,
                                  l.Oper, l.DateStart, l.PayDocs, aDataType, l.Shipment);
    }

    // Saves and returns the outline of the saved file.
    QString SavedOutline() {
        Book->Save();
        const QByteArray path = QFile::encodeName(Path());
        xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET);
        EXPECT_NE(doc, nullptr);
        if (doc == nullptr) return QString();
        const QString out = Outline(xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
        return out;
    }

    // The outline of the first line element alone (depth 0).
    QString LineOutline() {
        const QStringList lines = SavedOutline().split(QLatin1Char('\n'));
        QString out;
        for (qsizetype i = 3; i < lines.size(); ++i) {
            if (lines[i].size() < 6 || (i > 3 && !lines[i].startsWith(U("        ")))) break;
            out += lines[i].mid(6) + QLatin1Char('\n');
        }
        return out;
    }

    QString Header(int aCorr = 0) const {
        return U("Файл ИдФайл=\"NO_NDS.8_A_B_C_D_E\" ВерсПрог=\"Orvenda, версия ") +
               QStringLiteral(ORVENDA_VERSION) + U("\" ВерсФорм=\"5.08\"\n") +
               U("  Документ Индекс=\"0000080\" НомКорр=\"") + QString::number(aCorr) + U("\"");
    }
};

}  // namespace orv
