#include "app/window/StoredSettings.h"

#include "common/Trim.h"

namespace orv {

std::unique_ptr<QSettings> OpenUserSettings(const QString& programName) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\") + programName, QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, programName);
#endif
}

void SaveProperties(QSettings& store, const std::vector<StoredProperty>& properties) {
    store.beginGroup(QString::fromLatin1(kStoredSection));
    for (const StoredProperty& p : properties) store.setValue(p.Name, Trimmed(p.Get()));
    store.endGroup();
    store.sync();
}

void RestoreProperties(QSettings& store, const std::vector<StoredProperty>& properties) {
    store.beginGroup(QString::fromLatin1(kStoredSection));
    for (const StoredProperty& p : properties) {
        if (!store.contains(p.Name)) continue;
        const QVariant value = store.value(p.Name);
        // The store holds texts; a value of any other shape (a list, a map) is not ours.
        if (!value.canConvert<QString>() || value.typeId() == QMetaType::QStringList) continue;
        p.Set(Trimmed(value.toString()));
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
    const long long n = text.toLongLong(&ok);
    if (!ok) return false;
    value = n != 0;
    return true;
}

}  // namespace orv
