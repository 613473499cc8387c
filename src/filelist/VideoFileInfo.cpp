#include "filelist/VideoFileInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

void ClearVideoFileInfo(TVideoFileInfo& info) {
    info = TVideoFileInfo{};
}

int64_t GetFileSizeSafe(const QString& fileName) {
    if (fileName.isEmpty())
        return 0;
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? 0 : -1;
    if (S_ISDIR(st.st_mode))
        return 0;
    return int64_t(st.st_size);
}

namespace {

// The languages subtitle files are named with, two letters to the three Matroska and MP4 keep.
QString ThreeLetterLanguage(const QString& code) {
    static const QHash<QString, QString> twoToThree = {
        {QStringLiteral("en"), QStringLiteral("eng")},
        {QStringLiteral("de"), QStringLiteral("deu")},
        {QStringLiteral("fr"), QStringLiteral("fra")},
        {QStringLiteral("es"), QStringLiteral("spa")},
        {QStringLiteral("it"), QStringLiteral("ita")},
        {QStringLiteral("pl"), QStringLiteral("pol")},
        {QStringLiteral("pt"), QStringLiteral("por")},
        {QStringLiteral("ru"), QStringLiteral("rus")},
        {QStringLiteral("nl"), QStringLiteral("nld")},
        {QStringLiteral("sv"), QStringLiteral("swe")},
        {QStringLiteral("da"), QStringLiteral("dan")},
        {QStringLiteral("no"), QStringLiteral("nor")},
        {QStringLiteral("fi"), QStringLiteral("fin")},
        {QStringLiteral("cs"), QStringLiteral("ces")},
        {QStringLiteral("hu"), QStringLiteral("hun")},
        {QStringLiteral("tr"), QStringLiteral("tur")},
        {QStringLiteral("el"), QStringLiteral("ell")},
        {QStringLiteral("ja"), QStringLiteral("jpn")},
        {QStringLiteral("zh"), QStringLiteral("zho")},
        {QStringLiteral("ko"), QStringLiteral("kor")},
        {QStringLiteral("ar"), QStringLiteral("ara")},
        {QStringLiteral("uk"), QStringLiteral("ukr")}};
    // Three letters as they are, when they name a language (not "old", "cut", "fix").
    static const QStringList others = {
        QStringLiteral("ger"), QStringLiteral("fre"), QStringLiteral("dut"), QStringLiteral("chi"),
        QStringLiteral("cze"), QStringLiteral("gre"), QStringLiteral("rum"), QStringLiteral("ron"),
        QStringLiteral("hrv"), QStringLiteral("srp"), QStringLiteral("slk"), QStringLiteral("slv"),
        QStringLiteral("bul"), QStringLiteral("heb"), QStringLiteral("hin"), QStringLiteral("tha"),
        QStringLiteral("vie"), QStringLiteral("ind"), QStringLiteral("msa"), QStringLiteral("cat"),
        QStringLiteral("lit"), QStringLiteral("lav"), QStringLiteral("est"), QStringLiteral("fas")};
    const QString lower = code.toLower();
    if (lower.size() == 3)
        return twoToThree.values().contains(lower) || others.contains(lower) ? lower : QString();
    return twoToThree.value(lower);
}

} // namespace

QString SubtitleCharset(const QByteArray& text) {
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF"))
        return {};
    // Stateless: a sequence cut off at the end is an error, not a wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(text); // decoded only when it becomes a string
    return utf8.hasError() ? QStringLiteral("CP1252") : QString();
}

QString SubtitleCharsetOfFile(const QString& path) {
    QFile text(path);
    if (!text.open(QIODevice::ReadOnly))
        return {};
    // The first 4 MiB tell (a letter cut off where they end does not count: they are read up
    // to their last plain ASCII byte).
    QByteArray head = text.read(4 << 20);
    if (!text.atEnd())
        while (!head.isEmpty() && (uchar(head.back()) & 0x80) != 0)
            head.chop(1);
    return SubtitleCharset(head);
}

namespace {

// The names of the files in a folder, sorted, listed once for a folder of ten thousand films
// rather than once for each of them. A listing stands while the folder's modification time is
// the one it was made at, and that time lies more than two seconds (the coarsest clock of a file
// system) before the listing: a file added in the same tick is then not missed.
class TFolderNames {
public:
    // Never destroyed: a pool thread may still look when the program's statics go.
    static TFolderNames& Instance() {
        static auto* names = new TFolderNames;
        return *names;
    }

    QStringList StartingWith(const QString& folder, const QString& prefix) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
            return {};
        const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        QStringList names;
        bool listed = false;
        {
            const QMutexLocker lock(&Mutex);
            const auto known = Folders.constFind(folder);
            listed = known != Folders.cend() && known->Modified == modified && known->Trusted;
            if (listed)
                names = known->Names; // shared, not copied
        }
        if (!listed)
            names = List(folder, modified);
        QStringList found;
        for (auto name = std::lower_bound(names.cbegin(), names.cend(), prefix);
             name != names.cend() && name->startsWith(prefix); ++name)
            found.append(*name);
        return found;
    }

private:
    struct TListing {
        qint64 Modified = 0;
        bool Trusted = false;
        QStringList Names;
    };

    QStringList List(const QString& folder, qint64 modified) {
        QStringList names = QDir(folder).entryList(QDir::Files, QDir::NoSort);
        std::sort(names.begin(), names.end());
        const bool trusted =
            QDateTime::currentMSecsSinceEpoch() * 1000000 - modified > qint64(2000) * 1000000;
        const QMutexLocker lock(&Mutex);
        if (Folders.size() >= 64)
            Folders.clear(); // a batch over many folders keeps the latest ones
        Folders.insert(folder, TListing{modified, trusted, names});
        return names;
    }

    QMutex Mutex;
    QHash<QString, TListing> Folders;
};

} // namespace

QList<TSubtitleFileInfo> SubtitleFilesBeside(const QString& fileName) {
    const QFileInfo media(fileName);
    const QString base = media.completeBaseName();
    QList<TSubtitleFileInfo> files;
    if (base.isEmpty())
        return files;
    const QDir folder = media.absoluteDir();
    static const QStringList kinds = {QStringLiteral("srt"), QStringLiteral("ass"),
                                      QStringLiteral("ssa"), QStringLiteral("vtt")};
    const QStringList names =
        TFolderNames::Instance().StartingWith(folder.absolutePath(), base + u'.');
    for (const QString& name : names) {
        const QString rest = name.mid(base.size() + 1); // "srt", "en.srt"
        const QString kind = rest.section(u'.', -1).toLower();
        if (!kinds.contains(kind))
            continue;
        const QString middle = rest.section(u'.', 0, -2);
        TSubtitleFileInfo file;
        file.Path = folder.filePath(name);
        if (!QFileInfo(file.Path).isReadable())
            continue;
        if (!middle.isEmpty()) {
            file.Language = ThreeLetterLanguage(middle);
            if (file.Language.isEmpty())
                continue; // "film.old.srt" is another film's, or a copy
        }
        file.Charset = SubtitleCharsetOfFile(file.Path);
        files.append(file);
    }
    return files;
}
