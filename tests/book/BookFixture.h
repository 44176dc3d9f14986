#pragma once
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "book/BookWriter.h"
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
    std::unique_ptr<TBookWriter> Book;
    std::unique_ptr<TLineCells> Cells;

    // The documents these tests compare are those of format 5.08, which stay as they were.
    BookTest() { Settings.Format = FormatVersion::v5_08; }

    QString Path() const { return Dir.filePath(U("NO_NDS.8_A_B_C_D_E.xml")); }

    static QStringList Lines(const std::vector<const char*>& aLines) {
        QStringList out;
        for (const char* l : aLines) out << U(l);
        return out;
    }

    // The writer of the purchase book (aAdditional: of its additional sheet).
    TBookWriter& Make(int aCorrNum = 0, bool aLastActual = false, bool aAdditional = false) {
        Settings.Kind = aAdditional ? BookKind::AdditionalSheet : BookKind::PurchaseBook;
        const TBookFormat& format = Format != nullptr ? *Format : BookFormatOf(Settings);
        Book = std::make_unique<TBookWriter>(Path(), aCorrNum, aLastActual, format,
                                             BookContext{Settings, Log, Prompts, Regional, Divider});
        Cells = std::make_unique<TLineCells>(format.Columns());
        return *Book;
    }

    // A line with the given columns; the others are those of a plain valid line. A number and
    // its date are given apart and go into their cell joined by the divider.
    struct Line {
        QString No = U("1"), AccNo = U("15"), AccDate = U("01.02.2021");
        QString CorrNo, CorrDate, InvNo, InvDate, CorrInvNo, CorrInvDate;
        QString Curr, Sum = U("120"), Nds = U("20"), DateStart, PayDocs;
        QString Oper = U("06");  // a code that needs no seller: a plain line is whole without parties
        QString Shipment;              // column 7а
        QString Seller, Agent;         // columns 10 and 12: "INN/KPP" or a person's INN
        QString RegNo, Okei, Quantity, TraceCost;  // columns 16 to 19
    };
    // The cell of a party: "INN/KPP", or the person's INN.
    static QString Party(const QString& aInn, const QString& aKpp, const QString& aPersonInn) {
        return aPersonInn.isEmpty() ? aInn + QLatin1Char('/') + aKpp : aPersonInn;
    }
    QString Joined(const QString& aNumber, const QString& aDate) const {
        if (aNumber.isEmpty() && aDate.isEmpty()) return QString();
        return aNumber + QLatin1Char(' ') + Divider + QLatin1Char(' ') + aDate;
    }
    // The line's outcome; true when it was written to its end.
    TBookWriter::LineOutcome WriteOutcome(const Line& l) {
        TLineCells& c = *Cells;
        const std::pair<int, QString> cells[] = {
            {1, l.No},
            {2, l.Oper},
            {3, Joined(l.AccNo, l.AccDate)},
            {4, Joined(l.CorrNo, l.CorrDate)},
            {5, Joined(l.InvNo, l.InvDate)},
            {6, Joined(l.CorrInvNo, l.CorrInvDate)},
            {7, l.PayDocs},
            {20, l.Shipment},
            {8, l.DateStart},
            {10, l.Seller},
            {12, l.Agent},
            {13, l.Curr},
            {14, l.Sum},
            {15, l.Nds},
            {16, l.RegNo},
            {17, l.Okei},
            {18, l.Quantity},
            {19, l.TraceCost},
        };
        for (int id : c.Ids()) c.Text(id).clear();
        for (const auto& [id, text] : cells) c.Text(id) = text;
        Book->Checks().SetLine(0, l.No);
        return Book->WriteLine(c);
    }
    bool Write(const Line& l) {
        return WriteOutcome(l) == TBookWriter::LineOutcome::loWritten;
    }
    // The tax total (the kind's one total) of the given texts.
    QString TaxTotal(const TextList& aValues, const QString& aTyped,
                     const TextList* aLineNos = nullptr) {
        return Book->CalcTotal(Book->Format().Totals().front(), aValues, aTyped, aLineNos);
    }
    // The book's totals as a run writes them: each total's column summed, the typed total of
    // an additional sheet given.
    void WriteTotals(const QString& aSum, const QString& aTyped = QStringLiteral("0")) {
        for (const TBookTotal& total : Book->Format().Totals()) Book->WriteTotal(total, aSum, aTyped);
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
