/*
 * Opens the per-user settings store and moves the window's properties between it and the controls
 * as text. SaveProperties writes each property's trimmed Get value into the section and removes
 * its old name. RestoreProperties sets each property from Name when that is stored, and otherwise
 * from OldName through SetFromOld. KindProperty and VersionProperty turn the book kind and the
 * format version into their stored names and back; BoolText and ParseBoolText do the same for
 * flags.
 */
#include "app/window/StoredSettings.h"

#include <iterator>

#include "common/Trim.h"
#include "format/BookFormat.h"

namespace orv {

std::unique_ptr<QSettings> OpenUserSettings(const QString& programName) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\") + programName, QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, programName);
#endif
}

StoredProperty KindProperty(std::function<BookKind()> get, std::function<void(BookKind)> set) {
    // The window's list as it stood when the index was stored; it never changes.
    StoredProperty p{QStringLiteral("cbDataType_Kind"), [get] { return KindKey(get()); },
                     [set](const QString& v) {
                         BookKind kind;
                         if (!KindFromKey(v, &kind)) return false;
                         set(kind);
                         return true;
                     }};
    p.OldName = QStringLiteral("cbDataType_ItemIndex");
    p.SetFromOld = [set](const QString& v) {
        bool ok = false;
        // A text that is not an integer, or an index no kind had, returns false and leaves the
        // kind as it is.
        const int i = v.toInt(&ok);
        BookKind kind;
        if (!ok || !KindFromOldIndex(i, &kind)) return false;
        set(kind);
        return true;
    };
    return p;
}

StoredProperty VersionProperty(std::function<FormatVersion()> get,
                               std::function<void(FormatVersion)> set) {
    return {QStringLiteral("cbFormat_Text"), [get] { return VersionText(get()); },
            [set](const QString& v) {
                FormatVersion version;
                if (!VersionFromText(v, &version)) return false;
                set(version);
                return true;
            }};
}

void SaveProperties(QSettings& store, const std::vector<StoredProperty>& properties) {
    store.beginGroup(QString::fromLatin1(kStoredSection));
    for (const StoredProperty& p : properties) {
        store.setValue(p.Name, Trimmed(p.Get()));
        if (!p.OldName.isEmpty()) store.remove(p.OldName);
    }
    store.endGroup();
    // sync writes the values out now instead of when the store object is destroyed.
    store.sync();
}

void RestoreProperties(QSettings& store, const std::vector<StoredProperty>& properties) {
    store.beginGroup(QString::fromLatin1(kStoredSection));
    // The value under a name as a trimmed text; false when it is missing or not a text (a
    // list, a map: not ours).
    auto text = [&store](const QString& name, QString* value) {
        if (!store.contains(name)) return false;
        const QVariant v = store.value(name);
        // canConvert can accept a string list, so its type is refused explicitly.
        if (!v.canConvert<QString>() || v.typeId() == QMetaType::QStringList) return false;
        *value = Trimmed(v.toString());
        return true;
    };
    for (const StoredProperty& p : properties) {
        QString value;
        // When Name is stored but its value is not a usable text, the old name is not tried, and
        // the property stays unchanged.
        if (store.contains(p.Name)) {
            if (text(p.Name, &value)) p.Set(value);
        } else if (!p.OldName.isEmpty() && text(p.OldName, &value)) {
            p.SetFromOld(value);
        }
    }
    store.endGroup();
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool ParseBoolText(const QString& text, bool& value) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    bool ok = false;
    // Any integer counts as a flag: "2" and "-1" give true and "0" gives false, while "1.5" and ""
    // are refused.
    const long long n = text.toLongLong(&ok);
    if (!ok) return false;
    value = n != 0;
    return true;
}

}  // namespace orv
