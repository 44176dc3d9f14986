#include "app/cli/CliOptions.h"

#include <QRegularExpression>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "book/TypedTotal.h"
#include "common/RegionalSettings.h"
#include "format/BookFormat.h"

namespace orv::cli {

namespace {

const char* const kSheetNeeds = "--sheet needs a number from 1";

// Sets *aField to the choice that `v` names; false, with "unknown WHAT 'v'", for another text.
template <class E>
bool Choose(const QString& v, std::initializer_list<std::pair<const char*, E>> choices,
            const char* what, E* aField, QString* problem) {
    for (const auto& [name, value] : choices) {
        if (v == QLatin1String(name)) {
            *aField = value;
            return true;
        }
    }
    *problem = QStringLiteral("unknown %1 '%2'").arg(QLatin1String(what), v);
    return false;
}

// The names --kind takes, from the kind list: "purchase|additional".
const char* KindChoices() {
    static const QByteArray text = [] {
        QStringList keys;
        for (BookKind kind : BookKinds()) keys << KindKey(kind);
        return keys.join(QLatin1Char('|')).toLatin1();
    }();
    return text.constData();
}

// The kind a run takes without --kind: "(purchase)".
const char* KindDefault() {
    static const QByteArray text = "(" + KindKey(ConversionSettings().Kind).toLatin1() + ")";
    return text.constData();
}

// One option: how the usage shows it, which commands take it and what it sets.
struct OptionEntry {
    const char* Name;
    const char* Value;    // the value as the usage names it; nullptr for a flag
    const char* Default;  // shown after the value in a separate option list, or nullptr
    unsigned Commands;    // CliCommand bits
    bool EndsLine;        // a separate option list starts a new line after it
    const char* Missing;  // the problem when the value is missing; nullptr: "NAME needs a value"
    // A text option sets this field of the settings to its value as it stands. Any other
    // option takes its value (empty for a flag) here; false with *problem set when it does not
    // fit.
    QString ConversionSettings::*Text;
    bool (*Take)(const QString& value, Options& o, QString* problem);
};

// Every option of every command, in the order the usage lists them.
const OptionEntry kOptions[] = {
    {"--inn", "INN", nullptr, ccConvert, false, nullptr, &ConversionSettings::CompanyInn, nullptr},
    {"--kpp", "KPP", nullptr, ccConvert, false, nullptr, &ConversionSettings::CompanyKpp, nullptr},
    {"--name", "NAME", nullptr, ccConvert, false, nullptr, &ConversionSettings::CompanyName,
     nullptr},
    {"--mri", "CODE", nullptr, ccConvert, false, nullptr, &ConversionSettings::MriCode, nullptr},
    {"--ifns", "CODE", nullptr, ccConvert, true, nullptr, &ConversionSettings::IfnsCode, nullptr},
    {"--correction", "N", "(0)", ccConvert, false, nullptr, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         // Refused here, as the window refuses it before reading the book.
         static const QRegularExpression kWhole(QStringLiteral("^[+-]?[0-9]+$"));
         bool ok = false;
         v.toInt(&ok);
         if (!ok || !kWhole.match(v).hasMatch()) {
             *problem = QStringLiteral("--correction needs a whole number, not '%1'").arg(v);
             return false;
         }
         o.Settings.CorrectionNumber = v;
         return true;
     }},
    {"--last-actual", nullptr, nullptr, ccConvert, false, nullptr, nullptr,
     [](const QString&, Options& o, QString*) { return o.Settings.LastActual = true; }},
    {"--kind", KindChoices(), KindDefault(), ccConvert | ccValidate | ccSchema, true, nullptr,
     nullptr,
     [](const QString& v, Options& o, QString* problem) {
         if (KindFromKey(v, &o.Settings.Kind)) return true;
         *problem = QStringLiteral("unknown kind '%1'").arg(v);
         return false;
     }},
    {"--format", "VERSION", "(newest)", ccConvert | ccSchema, false, nullptr, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         o.FormatGiven = true;
         if (VersionFromText(v, &o.Settings.Format)) return true;
         QStringList known;
         for (FormatVersion version : FormatVersions()) known << VersionText(version);
         *problem =
             QStringLiteral("unknown format '%1' (%2)").arg(v, known.join(QStringLiteral(", ")));
         return false;
     }},
    {"--schema", "FILE.xsd", nullptr, ccConvert | ccValidate, true, nullptr,
     &ConversionSettings::SchemaPath, nullptr},
    {"--layout", "separate|1c", "(separate)", ccConvert | ccRead, false, nullptr, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         return Choose(
             v, {{"separate", PartyIdLayout::SeparateColumns}, {"1c", PartyIdLayout::Combined1C}},
             "layout", &o.Settings.Layout, problem);
     }},
    {"--divider", "TEXT", "(\"от\")", ccConvert | ccRead, false, nullptr,
     &ConversionSettings::NumberDateDivider, nullptr},
    {"--currency-with-name", nullptr, nullptr, ccConvert, true, nullptr, nullptr,
     [](const QString&, Options& o, QString*) { return o.Settings.CurrencyCodeWithName = true; }},
    {"--total-tax", "TEXT", "(\"0\")", ccConvert, false, nullptr, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         // Refused here, as the window refuses it before reading the book.
         if (!TypedTotalTaxAccepted(v, RegionalSettings::Russian().DecimalSeparator)) {
             *problem = QStringLiteral(
                            "--total-tax needs a number such as 12345.67 (no spaces, "
                            "at most two decimals), not '%1'")
                            .arg(v);
             return false;
         }
         o.Settings.TypedTotals = {v};
         return true;
     }},
    {"--force", nullptr, nullptr, ccConvert, false, nullptr, nullptr,
     [](const QString&, Options& o, QString*) { return o.Forced = true; }},
    {"--verbose", nullptr, nullptr, ccConvert | ccValidate, false, nullptr, nullptr,
     [](const QString&, Options& o, QString*) { return o.Verbose = true; }},
    {"--report", "FILE.json|-", nullptr, ccConvert, true, nullptr, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         if (v.isEmpty()) {
             *problem = QStringLiteral("--report needs a file name or -");
             return false;
         }
         o.ReportPath = v;
         return true;
     }},
    {"--sheet", "N", nullptr, ccCells, false, kSheetNeeds, nullptr,
     [](const QString& v, Options& o, QString* problem) {
         bool ok = false;
         o.Sheet = v.toInt(&ok);
         if (ok && o.Sheet >= 1) return true;
         *problem = QString::fromLatin1(kSheetNeeds);
         return false;
     }},
};

// One command: its name, what follows its options, and how it reads its operands.
struct CommandEntry {
    CliCommand Id;
    const char* Name;
    const char* Operands;  // as the usage names them
    bool OptionsApart;     // the synopsis says "[options]" and the usage lists them below
    bool DashDashEnds;     // "--" ends the options
    int MaxOperands;       // more operands are refused at once with TooMany; -1: no limit
    const char* TooMany;
    int Needs;      // how many operands the command needs, else the problem is Wrong; -1: any
    bool NonEmpty;  // an empty operand counts as missing
    const char* Wrong;
};

const CommandEntry kCommands[] = {
    {ccConvert, "convert", "BOOK OUTDIR", true, true, -1, nullptr, 2, false,
     "BOOK and OUTDIR expected"},
    {ccRead, "read", "BOOK", false, true, -1, nullptr, 1, false, "one BOOK expected"},
    {ccValidate, "validate", "FILE", false, true, 1, "one FILE expected", 1, true,
     "FILE is missing"},
    {ccCells, "cells", "BOOK", false, false, 1, "one BOOK expected", 1, true, "one BOOK expected"},
    {ccSchema, "schema", "[FILE]", false, true, 1, "at most one FILE expected", -1, true,
     "FILE is empty"},
};

const CommandEntry& CommandOf(CliCommand command) {
    for (const CommandEntry& c : kCommands)
        if (c.Id == command) return c;
    return kCommands[0];
}

const OptionEntry* FindOption(CliCommand command, const QString& name) {
    for (const OptionEntry& o : kOptions)
        if ((o.Commands & command) != 0 && name == QLatin1String(o.Name)) return &o;
    return nullptr;
}

// "orvenda-cli read [--layout separate|1c] [--divider TEXT] BOOK"
QByteArray Synopsis(const CommandEntry& c) {
    QByteArray text = QByteArray("orvenda-cli ") + c.Name;
    if (c.OptionsApart) {
        text += " [options]";
    } else {
        for (const OptionEntry& o : kOptions) {
            if ((o.Commands & c.Id) == 0) continue;
            text += QByteArray(" [") + o.Name;
            if (o.Value) text += QByteArray(" ") + o.Value;
            text += ']';
        }
    }
    return text + ' ' + c.Operands + '\n';
}

// The options of a command one after another, each with its value and default, in lines.
QByteArray OptionList(CliCommand command) {
    QByteArray text;
    bool lineOpen = false;
    for (const OptionEntry& o : kOptions) {
        if ((o.Commands & command) == 0) continue;
        text += QByteArray("  ") + o.Name;
        if (o.Value) text += QByteArray(" ") + o.Value;
        if (o.Default) text += QByteArray(" ") + o.Default;
        lineOpen = !o.EndsLine;
        if (o.EndsLine) text += '\n';
    }
    if (lineOpen) text += '\n';
    return text;
}

// Reads the arguments into *aOptions. On a usage error returns false with *aProblem set; on
// --help sets *aHelp and stops there.
bool ParseCommandLine(CliCommand command, const QStringList& aArgs, Options* aOptions, bool* aHelp,
                      QString* aProblem) {
    const CommandEntry& c = CommandOf(command);
    bool optionsEnded = false;
    for (qsizetype i = 0; i < aArgs.size(); ++i) {
        const QString& a = aArgs.at(i);
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            if (c.MaxOperands >= 0 && aOptions->Positional.size() >= c.MaxOperands) {
                *aProblem = QString::fromLatin1(c.TooMany);
                return false;
            }
            aOptions->Positional << a;
            continue;
        }
        if (c.DashDashEnds && a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            *aHelp = true;
            return true;
        }
        const OptionEntry* o = FindOption(command, a);
        if (!o) {
            *aProblem = QStringLiteral("unknown option '%1'").arg(a);
            return false;
        }
        QString value;
        if (o->Value) {
            if (i + 1 >= aArgs.size()) {
                *aProblem = o->Missing ? QString::fromLatin1(o->Missing)
                                       : QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            value = aArgs.at(++i);
        }
        if (o->Text)
            aOptions->Settings.*(o->Text) = value;
        else if (!o->Take(value, *aOptions, aProblem))
            return false;
    }
    return true;
}

// The exchange formats --format takes, from their descriptions, and how sure each is.
QByteArray FormatList() {
    QByteArray text =
        "\nformats (--format VERSION; with --schema FILE.xsd the schema's version is the "
        "default):\n";
    for (FormatVersion v : FormatVersions()) {
        text += "  " + VersionText(v).toUtf8() + "  " + VersionServes(v).toUtf8();
        if (v == kNewestFormat) text += ", the default";
        text += '\n';
        if (!VersionConfirmed(v))
            text +=
                "        made from the public description of the format; confirmed only by "
                "the official schema\n";
    }
    return text;
}

// The usage text of one command.
QByteArray CommandUsage(CliCommand command) {
    const CommandEntry& c = CommandOf(command);
    return "usage: " + Synopsis(c) + (c.OptionsApart ? OptionList(command) : QByteArray()) +
           (command == ccConvert ? FormatList() : QByteArray());
}

// Says "orvenda-cli COMMAND: PROBLEM" and the command's usage on standard error; returns 2, the
// exit status of a wrong command line.
int UsageError(CliCommand command, const QString& aProblem) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvenda-cli %s: %s\n%s", CommandOf(command).Name,
                 aProblem.toUtf8().constData(), CommandUsage(command).constData());
    return 2;
}

}  // namespace

bool ReadCommandLine(CliCommand command, const QStringList& aArgs, Options* aOptions, int* aExit) {
    bool help = false;
    QString problem;
    if (!ParseCommandLine(command, aArgs, aOptions, &help, &problem)) {
        *aExit = UsageError(command, problem);
        return false;
    }
    if (help) {
        std::fputs(CommandUsage(command).constData(), stdout);
        *aExit = 0;
        return false;
    }
    const CommandEntry& c = CommandOf(command);
    const QStringList& operands = aOptions->Positional;
    if ((c.Needs >= 0 && operands.size() != c.Needs) ||
        (c.NonEmpty && operands.contains(QString()))) {
        *aExit = UsageError(command, QString::fromLatin1(c.Wrong));
        return false;
    }
    return true;
}

QByteArray ProgramUsage() {
    QByteArray text = "usage: ";
    QByteArray lists;
    for (const CommandEntry& c : kCommands) {
        if (&c != kCommands) text += "       ";
        text += Synopsis(c);
        if (c.OptionsApart) lists += '\n' + QByteArray(c.Name) + " options:\n" + OptionList(c.Id);
    }
    return text + "       orvenda-cli --help | --version\n" + lists + FormatList();
}

}  // namespace orv::cli
