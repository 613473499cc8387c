// The list of profiles: the user's and the shipped ones, their names, colours and order.

#include "core/IniFile.h"
#include "core/Numbers.h"
#include "core/Product.h"
#include "platform/Platform.h"
#include "settings/ProfileKeys.h"
#include "settings/Profiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace {

// Reads a hexadecimal number with an optional "0x" (removed wherever it stands) or "$" prefix,
// spaces dropped: "$FF 80 00" gives 0xFF8000. An empty digit run or a leading sign gives nothing,
// so "$" alone or "$-1" is refused.
std::optional<quint32> HexNumber(QString text) {
    text.remove(QStringLiteral("0x"), Qt::CaseInsensitive).remove(u' ');
    if (!text.startsWith(u'$'))
        text.prepend(u'$');
    const QString digits = text.mid(1);
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-'))
        return std::nullopt;
    return value;
}

// The low byte is red, then green, then blue: 0xFF8000 gives red 0, green 0x80, blue 0xFF. Bits
// above the third byte are dropped.
TRgb FromBgr(quint32 value) {
    return {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF)};
}

} // namespace

// Tries four forms in this order. First "#RRGGBB" or "#RGB", where each digit is doubled ("#F80"
// is 255, 136, 0). Next "$" or any letter A to F, read as a BGR number. Then three decimal parts
// split by commas or spaces, with parentheses dropped and each part 0 to 255. Last, digits only,
// still read as hexadecimal BGR, so "0000FF" is red. Empty text or anything else gives nothing.
std::optional<TRgb> ParseColorText(const QString& source) {
    const QString text = source.trimmed();
    if (text.startsWith(u'#')) {
        QString hex = text.mid(1);
        if (hex.size() == 3)
            hex = QString(2, hex[0]) + QString(2, hex[1]) + QString(2, hex[2]);
        bool ok = false;
        const quint32 value = hex.toUInt(&ok, 16);
        if (hex.size() != 6 || !ok || hex.startsWith(u'+') || hex.startsWith(u'-'))
            return std::nullopt;
        return TRgb{int(value >> 16), int((value >> 8) & 0xFF), int(value & 0xFF)};
    }
    // This is checked before the triple form, so "FF, 0, 0" goes to HexNumber, which refuses it
    // because the commas are not hex digits.
    const bool hexLetter = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const QChar u = c.toUpper();
        return u >= u'A' && u <= u'F';
    });
    if (text.startsWith(u'$') || hexLetter) {
        const auto value = HexNumber(text);
        return value ? std::optional<TRgb>(FromBgr(*value)) : std::nullopt;
    }
    if (text.contains(u',') || text.contains(u' ')) {
        QString t = text;
        t.remove(u'(').remove(u')').replace(u',', u' ');
        const QStringList parts = t.split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 3)
            return std::nullopt;
        int c[3] = {};
        for (int i = 0; i < 3; ++i)
            if (!TryStrToInt(parts[i], &c[i]) || c[i] < 0 || c[i] > 255)
                return std::nullopt;
        return TRgb{c[0], c[1], c[2]};
    }
    if (!text.isEmpty() &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); })) {
        const auto value = HexNumber(text);
        return value ? std::optional<TRgb>(FromBgr(*value)) : std::nullopt;
    }
    return std::nullopt;
}

// Adds a profile only when the file is a regular file whose MAIN section names this product and
// version, the same values WriteProfileValues stores; letter case is ignored. Otherwise the list
// is left as it was and false is returned.
bool AP_AddProfile(QList<TProfileInfo>& list, const QString& fileName) {
    if (!Platform::IsRegularFile(fileName))
        return false;
    const TIniFile ini(fileName);
    if (ini.ReadString(ProfileKey::Main, ProfileKey::AppVer, {}).toUpper() !=
            QString::fromUtf16(ProductVersion).toUpper() ||
        ini.ReadString(ProfileKey::Main, ProfileKey::AppName, {}).toUpper() !=
            QString::fromUtf16(ProductName).toUpper())
        return false;
    TProfileInfo p;
    const QFileInfo file(fileName);
    p.ShortFileName = file.fileName();
    p.FileName = file.filePath();
    p.DisplayName = ini.ReadString(ProfileKey::Main, ProfileKey::DisplayName, {});
    if (p.DisplayName.isEmpty())
        p.DisplayName = file.completeBaseName();
    // Cuts the name at the earlier of the two colour markers, letter case ignored: "Fast
    // [clb=$FF]" becomes "Fast ".
    for (const QString& marker : {QStringLiteral("[clb="), QStringLiteral("[clf=")})
        if (const qsizetype at = p.DisplayName.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0)
            p.DisplayName.truncate(at);
    QString sortText =
        ini.ReadString(ProfileKey::Main, ProfileKey::SortIndex, QStringLiteral("-1"));
    // The file keeps a point, which is swapped for the locale's decimal sign before TryStrToFloat.
    // A missing or unreadable index gives -1.
    if (const qsizetype dot = sortText.indexOf(u'.'); dot >= 0)
        sortText.replace(dot, 1, QLocale().decimalPoint());
    if (!TryStrToFloat(sortText, &p.SortIndex))
        p.SortIndex = -1;
    // A missing colour key reads as "#FFFFFF". A text that ParseColorText refuses gives a default
    // TRgb.
    p.BgColor = ParseColorText(ini.ReadString(ProfileKey::Main, ProfileKey::BgColor,
                                              QStringLiteral("#FFFFFF")))
                    .value_or(TRgb{});
    p.FontColor = ParseColorText(ini.ReadString(ProfileKey::Main, ProfileKey::FontColor,
                                                QStringLiteral("#FFFFFF")))
                      .value_or(TRgb{});
    list.append(p);
    return true;
}

namespace {

// Sorts ascending by SortIndex around the middle entry's value. i and j scan inward, stopping at
// the pivot's value at the latest, and swap out-of-place pairs until they cross. Each side still
// holding two or more entries is then sorted the same way. Profiles with index -1 come before
// those at zero or above.
void QuickSort(QList<TProfileInfo>& list, qsizetype l, qsizetype r) {
    qsizetype i = l;
    qsizetype j = r;
    const double pivot = list[(l + r) / 2].SortIndex;
    do {
        while (list[i].SortIndex < pivot)
            ++i;
        while (list[j].SortIndex > pivot)
            --j;
        if (i <= j) {
            std::swap(list[i], list[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (l < j)
        QuickSort(list, l, j);
    if (i < r)
        QuickSort(list, i, r);
}

} // namespace

// The guard is needed because QuickSort reads the middle entry without checking that the list has
// one.
void SortProfiles(QList<TProfileInfo>& list) {
    if (!list.isEmpty())
        QuickSort(list, 0, list.size() - 1);
}

QList<TProfileInfo> GetProfiles(const QString& profilesDir, const QString& lastProfileFile,
                                const QString& shippedProfilesDir) {
    // The user's own profiles first: one of theirs hides a shipped profile of the same name.
    QStringList names;
    // Files are matched by exact name, so a shipped profile that differs from a user's only in
    // letter case is listed too.
    QStringList paths;
    QStringList folders{profilesDir};
    // The shipped folder is skipped when it is unset or is the user's own folder after path
    // cleaning.
    if (!shippedProfilesDir.isEmpty() &&
        QDir::cleanPath(shippedProfilesDir) != QDir::cleanPath(profilesDir))
        folders.append(shippedProfilesDir);
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden)) {
            if (names.contains(name))
                continue;
            names.append(name);
            paths.append(dir.filePath(name));
        }
    }
    // Paths are ordered by file name, letter case ignored, before loading; SortProfiles then
    // orders them by SortIndex.
    QList<qsizetype> order(paths.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return QString::compare(names[a], names[b], Qt::CaseInsensitive) < 0;
    });
    QList<TProfileInfo> list;
    // The last-used profile file is left out, compared by exact path text.
    for (const qsizetype i : order)
        if (paths[i] != lastProfileFile)
            AP_AddProfile(list, paths[i]);
    SortProfiles(list);
    return list;
}

// A backslash followed by n in the display name becomes a CR LF line break, and a backslash
// followed by t becomes a tab: "Fast\nHD" shows on two lines.
QString ProfileItemText(const TProfileInfo& profile) {
    QString text = profile.DisplayName;
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"))
        .replace(QStringLiteral("\\t"), QStringLiteral("\t"));
}
