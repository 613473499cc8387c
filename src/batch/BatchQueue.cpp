/*
 * Saves a batch's queue of jobs as an indented JSON document and reads it back, so that an
 * interrupted batch can be resumed. QueueJson writes each distinct settings object once and has
 * every job refer to it by index. ParseQueue rebuilds those settings as shared objects, then reads
 * the jobs, and rejects the whole queue on the first bad one. LoadQueue adds checks on the file's
 * existence, kind and size before parsing, and MoveQueueAside can set an unreadable file aside.
 * Before resuming, ClearInterruptedWork turns running or paused jobs back to pending and removes
 * what they left half-written, and ResumeQuestion lists the unfinished inputs for the user.
 */
#include "batch/BatchQueue.h"

#include "commands/ArgumentBuilder.h"
#include "commands/QualityTarget.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

// The keys of the queue file, spelt once for its reader and its writer.
namespace QueueKey {
const QString format = QStringLiteral("format");
const QString version = QStringLiteral("version");
const QString workFolder = QStringLiteral("workFolder");
const QString outDir = QStringLiteral("outDir");
const QString keepDates = QStringLiteral("keepDates");
const QString settings = QStringLiteral("settings");
const QString jobs = QStringLiteral("jobs");
const QString profile = QStringLiteral("profile");
const QString audioTrack = QStringLiteral("audioTrack");
const QString id = QStringLiteral("id");
const QString input = QStringLiteral("input");
const QString output = QStringLiteral("output");
const QString choice = QStringLiteral("choice");
const QString outputExisted = QStringLiteral("outputExisted");
const QString status = QStringLiteral("status");
const QString queued = QStringLiteral("queued");
const QString reason = QStringLiteral("reason");
const QString started = QStringLiteral("started");
const QString ended = QStringLiteral("ended");
const QString partStart = QStringLiteral("partStart");
const QString partEnd = QStringLiteral("partEnd");
const QString qualityValue = QStringLiteral("qualityValue");
const QString inputSize = QStringLiteral("inputSize");
const QString inputModified = QStringLiteral("inputModified");
} // namespace QueueKey

namespace {

// The value the format key must hold: ParseQueue refuses any document whose format differs.
const QString FormatName = u"zorvane-queue"_s;

// A value outside the four named choices falls through the switch and is written as "new".
QString ChoiceName(TOutputChoice choice) {
    switch (choice) {
    case TOutputChoice::New:
        return u"new"_s;
    case TOutputChoice::Renamed:
        return u"renamed"_s;
    case TOutputChoice::Overwritten:
        return u"overwritten"_s;
    case TOutputChoice::Skipped:
        return u"skipped"_s;
    }
    return u"new"_s;
}

// The inverse of ChoiceName, found by trying each of the four choices in turn; an unknown or empty
// name gives nullopt, which ReadJob reports as an incomplete job.
std::optional<TOutputChoice> ChoiceFromName(const QString& name) {
    for (const TOutputChoice c : {TOutputChoice::New, TOutputChoice::Renamed,
                                  TOutputChoice::Overwritten, TOutputChoice::Skipped})
        if (ChoiceName(c) == name)
            return c;
    return std::nullopt;
}

// Times are written in UTC with milliseconds; an invalid time becomes an empty string, which
// TimeFrom reads back as an invalid QDateTime.
QString TimeText(const QDateTime& time) {
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// A missing key gives an empty string and so an invalid time, which is how the optional started,
// ended and input times stay unset on reading.
QDateTime TimeFrom(const QJsonValue& value) {
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// A working folder the queue may name for removal: one of ours, directly in the temporary folder.
bool IsOurWorkFolder(const QString& path) {
    // The name must be the fixed prefix followed only by digits and the characters @ _ . -, and
    // its parent must be the temporary folder itself. An empty or relative path is refused, so a
    // queue file cannot send removal to an arbitrary folder.
    static const QRegularExpression name(u"^Ostrel_Zorvane_[0-9@_.-]+$"_s);
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() &&
           QDir::cleanPath(info.absolutePath()) == QDir::cleanPath(QDir::tempPath()) &&
           name.match(info.fileName()).hasMatch();
}

// A failed read carries only its reason; Missing stays false, which tells it apart from an absent
// file.
TQueueRead Unusable(const QString& why) {
    TQueueRead read;
    read.Problem = why;
    return read;
}

} // namespace

// An empty OutDir means the outputs go beside their inputs.
TBatchOptions TBatchQueue::Options() const {
    TBatchOptions options;
    options.OutDirIsInDir = OutDir.isEmpty();
    options.OutDir = OutDir;
    options.KeepFileDates = KeepFileDates;
    options.WorkFolder = WorkFolder; // what it kept: the pieces its split files finished
    return options;
}

bool TBatchQueue::HasUnfinished() const {
    return std::any_of(Jobs.cbegin(), Jobs.cend(),
                       [](const TJob& job) { return Unfinished(job.Status); });
}

QList<TJob> TBatchQueue::UnfinishedJobs() const {
    QList<TJob> jobs;
    for (const TJob& job : Jobs)
        if (Unfinished(job.Status))
            jobs.append(job);
    return jobs;
}

// Settings are matched by address, not by content. Example: three jobs where the first two share
// settings A and the third has B give the settings array [A, B] and job indices 0, 0, 1. A job
// without settings is written with index -1, which ParseQueue later rejects.
QByteArray QueueJson(const TBatchQueue& queue, const TAppStrings& strings) {
    // Jobs queued together share their settings: each distinct copy is written once.
    QHash<const TEncoderSettings*, int> index;
    QJsonArray settings;
    QJsonArray jobs;
    for (const TJob& job : queue.Jobs) {
        const TEncoderSettings* s = job.Settings.get();
        int n = -1;
        if (s != nullptr) {
            n = index.value(s, -1);
            if (n < 0) {
                n = int(settings.size());
                index.insert(s, n);
                settings.append(QJsonObject{{QueueKey::profile, ProfileText(*s, strings)},
                                            {QueueKey::audioTrack, s->AudioTrackNo}});
            }
        }
        QJsonObject o{{QueueKey::id, job.Id},
                      {QueueKey::input, job.Input},
                      {QueueKey::output, job.Output},
                      {QueueKey::settings, n},
                      {QueueKey::choice, ChoiceName(job.Choice)},
                      {QueueKey::outputExisted, job.OutputExistedBefore},
                      {QueueKey::status, JobStatusName(job.Status)},
                      {QueueKey::queued, TimeText(job.Queued)}};
        if (!job.Reason.isEmpty())
            o.insert(QueueKey::reason, job.Reason);
        if (job.Started.isValid())
            o.insert(QueueKey::started, TimeText(job.Started));
        if (job.Ended.isValid())
            o.insert(QueueKey::ended, TimeText(job.Ended));
        // A part of the input, when the job converts one (milliseconds).
        if (job.Part.StartMs > 0)
            o.insert(QueueKey::partStart, job.Part.StartMs);
        // Only a start above zero is written, and an end only when the job has one; the reader
        // leaves the job's own values when a key is absent.
        if (job.Part.EndMs)
            o.insert(QueueKey::partEnd, *job.Part.EndMs);
        // The quality value a quality target's search found.
        if (job.QualityValue)
            o.insert(QueueKey::qualityValue, *job.QualityValue);
        // The input as a watcher took it.
        if (job.InputSize)
            o.insert(QueueKey::inputSize, double(*job.InputSize));
        // Like the other times, this is written only when valid, so a missing key reads back as an
        // invalid time.
        if (job.InputModified.isValid())
            o.insert(QueueKey::inputModified, TimeText(job.InputModified));
        jobs.append(o);
    }
    const QJsonObject root{{QueueKey::format, FormatName},
                           {QueueKey::version, QueueFormatVersion},
                           {QueueKey::workFolder, queue.WorkFolder},
                           {QueueKey::outDir, queue.OutDir},
                           {QueueKey::keepDates, queue.KeepFileDates},
                           {QueueKey::settings, settings},
                           {QueueKey::jobs, jobs}};
    // The version written here must equal QueueFormatVersion on reading, or the whole file is
    // refused.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves the previous queue file as it was. The error text is optional.
bool SaveQueue(const TBatchQueue& queue, const QString& fileName, const TAppStrings& strings,
               QString* error) {
    const QByteArray bytes = QueueJson(queue, strings);
    QSaveFile file(fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error != nullptr)
        *error = file.errorString();
    return false;
}

namespace {

// A whole number in a range, as the queue writes milliseconds, sizes and quality values.
std::optional<qint64> WholeNumber(const QJsonValue& v, double highest) {
    // Anything that is not a JSON number is refused, as are negatives, values above the limit and
    // fractions. For example, 1500 gives 1500, while 1500.5 or -3 give nullopt.
    const double n = v.toDouble(-1);
    if (!v.isDouble() || n < 0 || n > highest || n != std::floor(n))
        return std::nullopt;
    return qint64(n);
}

// The figures of a job beyond its paths and status: its part (the end after the start), its
// quality value, the input a watched folder saw. Empty, or why the job is unusable.
QString ReadJobFigures(const QJsonObject& o, TJob& job) {
    // The id is filled in now and the kind of figure later. For job 7, a bad part reads "job 7 has
    // a part out of range".
    const QString outOfRange = u"job %1 has %2 out of range"_s.arg(job.Id);
    if (const QJsonValue start = o.value(QueueKey::partStart); !start.isUndefined()) {
        const std::optional<qint64> ms = WholeNumber(start, 1e12);
        if (!ms)
            return outOfRange.arg(u"a part"_s);
        job.Part.StartMs = *ms;
    }
    // The end is compared with the start read just above, so start 5000 with end 5000 is refused.
    // An end that is present but not a whole number also lands here, because EndMs is then empty.
    if (const QJsonValue end = o.value(QueueKey::partEnd); !end.isUndefined()) {
        job.Part.EndMs = WholeNumber(end, 1e12);
        if (!job.Part.EndMs || *job.Part.EndMs <= job.Part.StartMs)
            return outOfRange.arg(u"a part"_s);
    }
    // A quality value must lie between the scale's lowest and highest, inclusive.
    if (const QJsonValue value = o.value(QueueKey::qualityValue); !value.isUndefined()) {
        const std::optional<qint64> v = WholeNumber(value, AnyQualityScale.Highest);
        if (!v || *v < AnyQualityScale.Lowest)
            return outOfRange.arg(u"a quality value"_s);
        job.QualityValue = int(*v);
    }
    if (const QJsonValue value = o.value(QueueKey::inputSize); !value.isUndefined()) {
        job.InputSize = WholeNumber(value, 1e15);
        if (!job.InputSize)
            return outOfRange.arg(u"an input size"_s);
    }
    // The watched input's time is not checked: text that does not parse simply leaves it invalid.
    job.InputModified = TimeFrom(o.value(QueueKey::inputModified));
    return {};
}

// One job of the queue, its settings among `settings`; empty, or why the queue is unusable.
QString ReadJob(const QJsonObject& o,
                const QList<std::shared_ptr<const TEncoderSettings>>& settings, QSet<int>& ids,
                TJob& job) {
    // A missing or non-numeric id reads as 0 and is refused below. An id already seen is refused
    // too, so ids stay unique within a queue.
    job.Id = o.value(QueueKey::id).toInt(0);
    job.Input = o.value(QueueKey::input).toString();
    job.Output = o.value(QueueKey::output).toString();
    const int n = o.value(QueueKey::settings).toInt(-1);
    const auto status = JobStatusFromName(o.value(QueueKey::status).toString());
    const auto choice = ChoiceFromName(o.value(QueueKey::choice).toString());
    if (job.Id <= 0 || ids.contains(job.Id))
        return u"a job without an id of its own"_s;
    if (job.Input.isEmpty() || job.Output.isEmpty() || !QFileInfo(job.Input).isAbsolute() ||
        !QFileInfo(job.Output).isAbsolute())
        return u"job %1 has no whole input or output path"_s.arg(job.Id);
    // The index must name an entry of the settings array, so a job written with -1 for absent
    // settings fails here, as do an unknown status or choice.
    if (n < 0 || n >= settings.size() || !status || !choice)
        return u"job %1 is incomplete"_s.arg(job.Id);
    // The id is recorded only once the job has passed these checks, but a later failure in
    // ReadJobFigures still makes the whole queue unusable.
    ids.insert(job.Id);
    job.Settings = settings.at(n);
    job.Status = *status;
    job.Choice = *choice;
    job.OutputExistedBefore = o.value(QueueKey::outputExisted).toBool();
    job.Reason = o.value(QueueKey::reason).toString();
    job.Queued = TimeFrom(o.value(QueueKey::queued));
    job.Started = TimeFrom(o.value(QueueKey::started));
    job.Ended = TimeFrom(o.value(QueueKey::ended));
    return ReadJobFigures(o, job);
}

} // namespace

// The checks run in order: the text must be JSON, name this format and carry exactly this version.
// A document whose top level is an array gives an empty object and fails the format check.
TQueueRead ParseQueue(const QByteArray& bytes, const TProfileContext& context) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull())
        return Unusable(u"not a JSON document: "_s + parseError.errorString());
    const QJsonObject root = document.object();
    if (root.value(QueueKey::format).toString() != FormatName)
        return Unusable(u"not a queue of this program"_s);
    const int version = root.value(QueueKey::version).toInt(-1);
    if (version != QueueFormatVersion)
        return Unusable(u"queue format version %1, this program reads %2"_s.arg(version).arg(
            QueueFormatVersion));

    QList<std::shared_ptr<const TEncoderSettings>> settings;
    for (const QJsonValue& value : root.value(QueueKey::settings).toArray()) {
        const QJsonObject o = value.toObject();
        if (!o.value(QueueKey::profile).isString())
            return Unusable(u"settings without a profile"_s);
        // Each settings entry starts from the defaults with the profile text applied over them; a
        // negative or missing audio track becomes 0.
        auto s = std::make_shared<TEncoderSettings>(DefaultEncoderSettings(context.Strings));
        LoadProfileText(*s, o.value(QueueKey::profile).toString(), context);
        s->AudioTrackNo = std::max(0, o.value(QueueKey::audioTrack).toInt(0));
        settings.append(std::move(s));
    }

    TBatchQueue queue;
    queue.WorkFolder = root.value(QueueKey::workFolder).toString();
    queue.OutDir = root.value(QueueKey::outDir).toString();
    queue.KeepFileDates = root.value(QueueKey::keepDates).toBool();
    QSet<int> ids;
    for (const QJsonValue& value : root.value(QueueKey::jobs).toArray()) {
        TJob job;
        // A single bad job discards the queue: no partial queue is ever returned.
        if (const QString why = ReadJob(value.toObject(), settings, ids, job); !why.isEmpty())
            return Unusable(why);
        queue.Jobs.append(job);
    }
    TQueueRead read;
    read.Queue = std::move(queue);
    return read;
}

// An absent file is reported through Missing with an empty Problem, so the caller can tell
// "nothing to resume" from "damaged".
TQueueRead LoadQueue(const QString& fileName, const TProfileContext& context) {
    if (!QFileInfo::exists(fileName)) {
        TQueueRead read;
        read.Missing = true;
        return read;
    }
    if (const QString why = Platform::NotAFileReason(fileName); !why.isEmpty())
        return Unusable(why);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Unusable(file.errorString());
    // A queue of ten thousand jobs is a few MiB; anything far larger is no queue of ours.
    constexpr qint64 Largest = 256LL * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > Largest)
        return Unusable(u"the file is too large to be a queue"_s);
    return ParseQueue(file.readAll(), context);
}

// Tries ".damaged", then ".damaged-1" up to ".damaged-999". If every name is taken, the rename to
// the last one fails because QFile::rename does not overwrite, and the result is empty.
QString MoveQueueAside(const QString& fileName) {
    QString target = fileName + u".damaged"_s;
    for (int n = 1; QFileInfo::exists(target) && n < 1000; ++n)
        target = fileName + u".damaged-%1"_s.arg(n);
    return QFile::rename(fileName, target) ? target : QString();
}

// The queue file always lives in the same folder as the settings file.
QString QueueFileBeside(const QString& settingsFile) {
    return QFileInfo(settingsFile).absolutePath() + u"/zorvane-queue.json"_s;
}

QStringList ClearInterruptedWork(TBatchQueue& queue) {
    QStringList removed;
    for (TJob& job : queue.Jobs) {
        if (job.Status != TJobStatus::Running && job.Status != TJobStatus::Paused)
            continue;
        job.Status = TJobStatus::Pending;
        const QFileInfo out(job.Output);
        // Nothing is removed when the output is missing, is not a plain file, or is the input
        // itself under either the same path or another name for the same file.
        if (!out.isFile() || job.Output == job.Input || Platform::SameFile(job.Output, job.Input))
            continue;
        // Only ever a file of the kind the job writes.
        if (!job.Settings || !job.Output.endsWith(GetExt(*job.Settings, true), Qt::CaseInsensitive))
            continue;
        // A file that was there before the job and has not been written since is not the
        // job's: it stays.
        const bool written =
            !job.OutputExistedBefore ||
            (job.Started.isValid() && out.lastModified() >= job.Started.addSecs(-1));
        // A file that existed before counts as the job's only if it was modified no earlier than
        // one second before the job started. For example, a start at 10:00:00.500 accepts a
        // modification at 10:00:00.
        if (written && QFile::remove(job.Output))
            removed.append(job.Output);
    }
    // The folder goes, but for the finished pieces of the jobs that go on (a split file's,
    // each named by its frames; those being written when the run ended go too).
    if (IsOurWorkFolder(queue.WorkFolder) && QFileInfo(queue.WorkFolder).isDir()) {
        // Pieces folders are named by job id, so only unfinished jobs keep their finished pieces.
        QSet<QString> kept;
        for (const TJob& job : std::as_const(queue.Jobs))
            if (Unfinished(job.Status))
                kept.insert(u"pieces-%1"_s.arg(job.Id));
        QDir folder(queue.WorkFolder);
        // A symbolic link to a folder is removed as a link; the folder it points to is not
        // entered.
        const auto remove = [](const QFileInfo& entry) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        };
        const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        bool keptAny = false;
        for (const QFileInfo& entry : folder.entryInfoList(all)) {
            // Inside a kept pieces folder, anything that is not a plain file, or that has ".part."
            // in its name, is removed.
            if (!entry.isDir() || entry.isSymLink() || !kept.contains(entry.fileName())) {
                remove(entry);
                continue;
            }
            for (const QFileInfo& piece : QDir(entry.filePath()).entryInfoList(all))
                if (!piece.isFile() || piece.isSymLink() || piece.fileName().contains(u".part."_s))
                    remove(piece);
            keptAny = true;
        }
        // The folder itself is removed only when no pieces folder survived; only then is it listed
        // among the removed paths.
        if (!keptAny && folder.removeRecursively())
            removed.append(queue.WorkFolder);
    }
    return removed;
}

QString ResumeQuestion(const TBatchQueue& queue, const TAppStrings& strings) {
    const QList<TJob> jobs = queue.UnfinishedJobs();
    // At most ten inputs are listed. For 13 unfinished jobs, the list shows ten lines and then
    // "... (+3)", each line ending with CRLF.
    constexpr int Shown = 10;
    QString list;
    for (qsizetype i = 0; i < jobs.size() && i < Shown; ++i)
        list += QDir::toNativeSeparators(jobs.at(i).Input) + u"\r\n"_s;
    if (jobs.size() > Shown)
        list += u"... (+%1)\r\n"_s.arg(jobs.size() - Shown);
    return FormatCatalogText(strings.Main.ResumeQuestion, QString::number(jobs.size()), list);
}
