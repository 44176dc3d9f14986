#pragma once
#include <QSettings>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "format/ConversionSettings.h"

namespace orv {

// One stored property of a window control: its value name ("eINN_Text") and how to read it as
// text and set it from text. Set returns false when the text does not fit the property; the
// property is then left as it is.
struct StoredProperty {
    QString Name;
    std::function<QString()> Get;
    std::function<bool(const QString&)> Set;
    // The name an earlier version of the program kept the value under, in its own form, and how
    // to set the property from that: read only while Name is not stored yet. Saving writes Name
    // and removes OldName, so an old value is read once.
    QString OldName = {};
    std::function<bool(const QString&)> SetFromOld = {};
};

// The section the window's properties live in: the window's class name.
inline constexpr const char* kStoredSection = "TfMain";

// The per-user store named after the program file: on Windows the registry key
// HKEY_CURRENT_USER\Software\<program>, elsewhere <user config folder>/<program>.ini.
std::unique_ptr<QSettings> OpenUserSettings(const QString& programName);

// The book kind, stored by its name (KindKey: "purchase", "additional") as "cbDataType_Kind".
// Earlier versions kept the index of the window's list as "cbDataType_ItemIndex" (0 the
// purchase book, 1 its additional sheet); that is read once. A name or index of no kind is
// refused.
StoredProperty KindProperty(std::function<BookKind()> get, std::function<void(BookKind)> set);
// The format version, stored by its name ("5.12") as "cbFormat_Text"; a name the program does
// not write is refused.
StoredProperty VersionProperty(std::function<FormatVersion()> get,
                               std::function<void(FormatVersion)> set);

// Writes every property, in order, into the section, each value trimmed.
void SaveProperties(QSettings& store, const std::vector<StoredProperty>& properties);

// Sets every property found in the section from its trimmed value (or, when only its old name
// is there, from that), in order. A missing value, or one the property does not accept, leaves
// that property unchanged.
void RestoreProperties(QSettings& store, const std::vector<StoredProperty>& properties);

// Booleans as the store keeps them: "True" and "False".
QString BoolText(bool value);
// "True"/"False" in any letter case, or an integer (0 is false); false for anything else.
bool ParseBoolText(const QString& text, bool& value);

}  // namespace orv
