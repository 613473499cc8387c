// The queue on disk: what it keeps, what it refuses, and what a run that did not finish leaves.

#include "TestSupport.h"
#include "batch/BatchPlan.h"
#include "batch/BatchQueue.h"
#include "core/AppParams.h"
#include "localisation/AppStrings.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace test_batch_queue {

namespace {

// Fixture for the queue tests. Each test gets its own scratch folder in Dir, so files written by
// one test never meet another's. Strings supplies the texts that reading settings and profiles
// needs.
class QueueTest : public ::testing::Test {
protected:
    // The profile context that every LoadQueue and ParseQueue call here reads settings with, built
    // from the fixture's Strings on each call.
    TProfileContext Context() const { return {Strings, 0, 17}; }
    // Builds a job whose input is name.flv and whose output is name.avi inside the scratch folder,
    // with Queued set to the current UTC time. Started, Ended, Reason, Part and the other fields
    // keep their defaults, so each test sets only what it checks. Several jobs may be given the
    // same settings pointer.
    TJob Job(int id, const QString& name, TJobStatus status,
             const std::shared_ptr<const TEncoderSettings>& settings) const {
        TJob job;
        job.Id = id;
        job.Input = Dir.Path(name + u".flv"_s);
        job.Output = Dir.Path(name + u".avi"_s);
        job.Settings = settings;
        job.Status = status;
        job.Queued = QDateTime::currentDateTimeUtc();
        return job;
    }

    TScratchDir Dir;
    TAppStrings Strings;
};

// A queue written as JSON with one job edited: what a damaged or foreign file looks like.
QByteArray WithJob(const QByteArray& json, const std::function<void(QJsonObject&)>& edit) {
    // Only the first job is edited, so json must hold a queue with at least one job, as
    // QueueJson's output does here.
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonArray jobs = root.value(u"jobs"_s).toArray();
    QJsonObject job = jobs.at(0).toObject();
    edit(job);
    // QJsonArray and QJsonObject are values, so the edited job has to be written back into the
    // array, and the array back into the root, before the edit reaches the returned bytes.
    jobs[0] = job;
    root.insert(u"jobs"_s, jobs);
    return QJsonDocument(root).toJson();
}

} // namespace

TEST_F(QueueTest, ReadsBackEveryJobWithItsOwnSettings) {
    // Two settings objects are shared among all seven jobs. Their different fields (video bitrate,
    // audio track, MPEG version) make any mix-up between them visible after reading back.
    auto avi = std::make_shared<TEncoderSettings>(DefaultEncoderSettings(Strings));
    avi->Avi.VideoBitrate = u"1234"_s;
    avi->AudioTrackNo = 2;
    auto mpg = std::make_shared<TEncoderSettings>(DefaultEncoderSettings(Strings));
    mpg->OutputFormat = TOutputFormat::MPG;
    mpg->Mpg.MPEGVersion = 1;
    TBatchQueue queue;
    queue.WorkFolder = GetTempWorkDir();
    queue.OutDir = Dir.Path(u"out"_s);
    queue.KeepFileDates = true;
    const QList<TJobStatus> statuses = {
        TJobStatus::Pending, TJobStatus::Running, TJobStatus::Paused, TJobStatus::Done,
        TJobStatus::Failed,  TJobStatus::Skipped, TJobStatus::Aborted};
    // Seven jobs, one per status: even indices get avi and odd ones get mpg. The names carry an
    // apostrophe, a double quote and a non-ASCII letter, so the file's string escaping is
    // exercised; for i = 0 the stem is f0 'ü"x.
    for (int i = 0; i < statuses.size(); ++i)
        queue.Jobs.append(Job(i + 1, u"f%1 'ü\"x"_s.arg(i), statuses.at(i), i % 2 ? mpg : avi));
    queue.Jobs[4].Reason = u"Invalid data found when processing input"_s;
    queue.Jobs[3].Started = QDateTime::currentDateTimeUtc().addSecs(-5);
    queue.Jobs[3].Ended = QDateTime::currentDateTimeUtc();
    queue.Jobs[2].Choice = TOutputChoice::Renamed;
    queue.Jobs[2].OutputExistedBefore = true;
    // A part with both ends. Job 6's part has a start and no end, so an open end must come back as
    // nullopt, not as zero.
    queue.Jobs[1].Part = {1300, 4100};
    queue.Jobs[5].Part = {61000, std::nullopt};
    queue.Jobs[6].QualityValue = 27; // a quality target's search found it

    const QString file = Dir.Path(u"queue.json"_s);
    ASSERT_TRUE(SaveQueue(queue, file, Strings));
    const QJsonObject root = QJsonDocument::fromJson(ReadFile(file)).object();
    EXPECT_EQ(root.value(u"version"_s).toInt(), QueueFormatVersion);
    // Seven jobs point at only two settings objects, so the file holds two settings entries and
    // each job refers to one of them instead of carrying its own copy.
    EXPECT_EQ(root.value(u"settings"_s).toArray().size(), 2); // shared settings written once
    const TQueueRead read = LoadQueue(file, Context());
    ASSERT_TRUE(read.Queue) << read.Problem.toStdString();
    const TBatchQueue& back = *read.Queue;
    EXPECT_EQ(back.WorkFolder, queue.WorkFolder);
    EXPECT_EQ(back.OutDir, queue.OutDir);
    EXPECT_TRUE(back.KeepFileDates);
    ASSERT_EQ(back.Jobs.size(), queue.Jobs.size());
    for (qsizetype i = 0; i < back.Jobs.size(); ++i) {
        const TJob& a = queue.Jobs.at(i);
        const TJob& b = back.Jobs.at(i);
        EXPECT_EQ(b.Id, a.Id);
        EXPECT_EQ(b.Input, a.Input);
        EXPECT_EQ(b.Output, a.Output);
        EXPECT_EQ(b.Status, a.Status);
        EXPECT_EQ(b.Reason, a.Reason);
        EXPECT_EQ(b.Choice, a.Choice);
        EXPECT_EQ(b.OutputExistedBefore, a.OutputExistedBefore);
        EXPECT_EQ(b.Part, a.Part);
        EXPECT_EQ(b.QualityValue, a.QualityValue);
        // Queued is compared only to the millisecond. For Started, only whether it is set is
        // checked.
        EXPECT_EQ(b.Queued.toMSecsSinceEpoch(), a.Queued.toMSecsSinceEpoch());
        EXPECT_EQ(b.Started.isValid(), a.Started.isValid());
        // The settings give the same command line as the job was queued with.
        EXPECT_EQ(b.Settings->OutputFormat, a.Settings->OutputFormat);
        EXPECT_EQ(b.Settings->AudioTrackNo, a.Settings->AudioTrackNo);
        // Comparing the full profile text of both settings checks every field a profile holds, not
        // only the few checked one by one above.
        EXPECT_EQ(ProfileText(*b.Settings, Strings), ProfileText(*a.Settings, Strings));
    }
    EXPECT_EQ(back.Jobs.at(0).Settings->Avi.VideoBitrate, u"1234");
    EXPECT_EQ(back.Jobs.at(1).Settings->Mpg.MPEGVersion, 1);
    EXPECT_TRUE(back.HasUnfinished());
    // Pending, Running and Paused (jobs 1 to 3) count as unfinished; Done, Failed, Skipped and
    // Aborted do not.
    EXPECT_EQ(back.UnfinishedJobs().size(), 3); // pending, running, paused
}

TEST_F(QueueTest, AQueueThatCannotBeReadSaysWhyAndIsMovedAside) {
    TBatchQueue queue;
    queue.Jobs.append(Job(1, u"a"_s, TJobStatus::Pending,
                          std::make_shared<TEncoderSettings>(DefaultEncoderSettings(Strings))));
    // A valid one-job queue from which the damaged cases below are made, so each case differs from
    // a readable file in one thing only.
    const QByteArray good = QueueJson(queue, Strings);
    // The base must parse, so a refusal in the loop can only come from the case's own change.
    ASSERT_TRUE(ParseQueue(good, Context()).Queue);
    // Each case pairs a name, printed when an expectation fails, with bytes that must be refused.
    // "a newer version" relies on QueueJson writing "version": 1 with exactly that spacing.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"half written", good.left(good.size() / 2)},
        {"not an object", "[1, 2, 3]"},
        {"another program's", "{\"format\": \"other\", \"version\": 1}"},
        {"a newer version", QByteArray(good).replace("\"version\": 1", "\"version\": 2")},
        {"no id", WithJob(good, [](QJsonObject& j) { j.remove(u"id"_s); })},
        {"a relative input", WithJob(good, [](QJsonObject& j) { j[u"input"_s] = u"a.flv"_s; })},
        {"an unknown status", WithJob(good, [](QJsonObject& j) { j[u"status"_s] = u"maybe"_s; })},
        {"settings out of range", WithJob(good, [](QJsonObject& j) { j[u"settings"_s] = 7; })},
        {"a part that ends before it starts", WithJob(good,
                                                      [](QJsonObject& j) {
                                                          j[u"partStart"_s] = 4000;
                                                          j[u"partEnd"_s] = 1000;
                                                      })},
        {"a part of no whole time", WithJob(good, [](QJsonObject& j) { j[u"partStart"_s] = 1.5; })},
        {"a part given as text", WithJob(good, [](QJsonObject& j) { j[u"partEnd"_s] = u"9"_s; })},
        {"a quality value off every scale",
         WithJob(good, [](QJsonObject& j) { j[u"qualityValue"_s] = 70; })},
    };
    // Every case must give no queue and a non-empty Problem text.
    for (const auto& c : cases) {
        const TQueueRead read = ParseQueue(c.Bytes, Context());
        EXPECT_FALSE(read.Queue) << c.Name;
        EXPECT_FALSE(read.Problem.isEmpty()) << c.Name;
    }
    // Two jobs of one id.
    queue.Jobs.append(queue.Jobs.first());
    // A queue whose two jobs share one id is refused as a whole.
    EXPECT_FALSE(ParseQueue(QueueJson(queue, Strings), Context()).Queue);

    const QString file = Dir.Path(u"queue.json"_s);
    // A file that is not there is reported through Missing, apart from a file that exists but
    // cannot be read.
    EXPECT_TRUE(LoadQueue(file, Context()).Missing);
    // The first damaged file goes to queue.json.damaged. The second, written while that name is
    // taken, goes to queue.json.damaged-1. Each time the original name is freed and the moved file
    // keeps its bytes.
    for (const QString& aside : {file + u".damaged"_s, file + u".damaged-1"_s}) {
        WriteFile(file, "{ broken");
        EXPECT_FALSE(LoadQueue(file, Context()).Queue);
        EXPECT_EQ(MoveQueueAside(file), aside);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(ReadFile(aside), "{ broken"); // kept for the user to look at
    }
    EXPECT_FALSE(LoadQueue(Dir.Root(), Context()).Queue); // a folder is no queue
}

TEST_F(QueueTest, WhatAnInterruptedRunLeftGoesAndNothingElse) {
    const auto settings = std::make_shared<TEncoderSettings>(DefaultEncoderSettings(Strings));
    const QDateTime started = QDateTime::currentDateTimeUtc();
    TBatchQueue queue;
    // 1: running, wrote its output: removed. 2: running, its output existed before and was not
    // written since: kept. 3: done: kept. 4: running, its output is its input: kept. 5: running,
    // at a path that is no output of its kind: kept. 6: pending: nothing to remove.
    for (int i = 1; i <= 6; ++i) {
        // Job 3 is Done and the rest are Running, all with the same Started time. The lines below
        // then make job 2's output older, job 4's output its own input, job 5's output a text
        // file, and job 6 Pending.
        TJob job =
            Job(i, u"f%1"_s.arg(i), i == 3 ? TJobStatus::Done : TJobStatus::Running, settings);
        job.Started = started;
        queue.Jobs.append(job);
    }
    queue.Jobs[1].OutputExistedBefore = true;
    queue.Jobs[3].Output = queue.Jobs[3].Input;
    queue.Jobs[4].Output = Dir.Path(u"notes.txt"_s);
    queue.Jobs[5].Status = TJobStatus::Pending;
    // Every output exists before clearing, job 4's (its input) and job 6's included, so only the
    // clearing rules decide what goes.
    for (const TJob& job : queue.Jobs)
        WriteFile(job.Output, "partial");
    // The file that was there before the job: older than its start.
    const QByteArray name = QFile::encodeName(queue.Jobs[1].Output);
    // Sets job 2's output's access and modification times one hour back, before the shared Started
    // time, so it cannot have been written by the run.
    const utimbuf old{std::time(nullptr) - 3600, std::time(nullptr) - 3600};
    ASSERT_EQ(::utime(name.constData(), &old), 0);
    queue.WorkFolder = GetTempWorkDir();
    // A pass log inside a work folder under the temporary folder; it goes when the folder is
    // removed.
    WriteFile(queue.WorkFolder + u"/1/ffmpeg2pass-0.log"_s, "log");

    const QStringList removed = ClearInterruptedWork(queue);
    // Exactly two paths, in this order: job 1's output, then the work folder.
    EXPECT_EQ(removed, (QStringList{queue.Jobs[0].Output, queue.WorkFolder}));
    EXPECT_FALSE(QFileInfo::exists(queue.Jobs[0].Output));
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(QFileInfo::exists(queue.Jobs[i].Output)) << i;
    EXPECT_FALSE(QFileInfo::exists(queue.WorkFolder));
    // After clearing, every job but the Done one is Pending, the Running ones whose outputs were
    // kept included, so a resume runs them again.
    for (const TJob& job : queue.Jobs)
        EXPECT_EQ(job.Status, job.Id == 3 ? TJobStatus::Done : TJobStatus::Pending) << job.Id;

    // A working folder the queue names outside the temporary folder, or not of ours, stays.
    for (const QString& folder : {Dir.Path(u"Ostrel_Zorvane_2026-01-01@00_00_00.000"_s),
                                  QDir::tempPath() + u"/someone-elses"_s}) {
        WriteFile(folder + u"/keep"_s, "x");
        queue.WorkFolder = folder;
        // The first folder has a work folder's name but lies in the scratch folder; the second
        // lies in the temporary folder under another name. For both the list is empty and the keep
        // file survives.
        EXPECT_TRUE(ClearInterruptedWork(queue).isEmpty());
        EXPECT_TRUE(QFileInfo::exists(folder + u"/keep"_s));
        // Removes each folder so the next case starts without it.
        QDir(folder).removeRecursively();
    }
}

TEST_F(QueueTest, FilesAddedToAQueueGetNewIdsAndFreeNames) {
    const TEncoderSettings settings = DefaultEncoderSettings(Strings);
    const QString a = Dir.Path(u"a.flv"_s);
    const QString other = Dir.Path(u"sub/a.flv"_s);
    WriteFile(a, "a");
    WriteFile(other, "b");
    TBatchOptions options;
    // Outputs go to out/ rather than beside the inputs, so both a.flv files, from different
    // folders, map to out/a.avi.
    options.OutDirIsInDir = false;
    options.OutDir = Dir.Path(u"out"_s);
    // With no earlier jobs, ids start at 1 and the output keeps the input's stem.
    const TBatchPlan first = PlanBatch({{a, true}}, settings, options, Strings);
    ASSERT_EQ(first.Jobs.size(), 1);
    EXPECT_EQ(first.Jobs.at(0).Id, 1);
    EXPECT_EQ(first.Jobs.at(0).Output, Dir.Path(u"out/a.avi"_s));
    // Another a.flv joins the queue: it is not written over the first one's output.
    const TBatchPlan added =
        PlanBatch({{other, true}}, settings, options, Strings, TNaming::Reserve, first.Jobs);
    ASSERT_EQ(added.Jobs.size(), 1);
    EXPECT_EQ(added.Jobs.at(0).Id, 2);
    // out/a.avi was never written to disk, so the rename to a_001.avi comes from the job in
    // first.Jobs holding that name under TNaming::Reserve. The id also continues after that job's
    // 1.
    EXPECT_EQ(added.Jobs.at(0).Output, Dir.Path(u"out/a_001.avi"_s));
    // Choice records that the output name was changed.
    EXPECT_EQ(added.Jobs.at(0).Choice, TOutputChoice::Renamed);
}

TEST_F(QueueTest, TheResumeQuestionNamesTheFiles) {
    const auto settings = std::make_shared<TEncoderSettings>(DefaultEncoderSettings(Strings));
    TBatchQueue queue;
    // Twelve jobs, with file1 Done and file2 to file12 Pending, so eleven are unfinished.
    for (int i = 1; i <= 12; ++i)
        queue.Jobs.append(
            Job(i, u"file%1"_s.arg(i), i == 1 ? TJobStatus::Done : TJobStatus::Pending, settings));
    const QString text = ResumeQuestion(queue, Strings);
    // The count covers only the unfinished files, and the Done file1.flv is not named.
    EXPECT_TRUE(text.startsWith(u"The last conversion did not finish. These 11 files"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"file1.flv"_s));
    EXPECT_TRUE(text.contains(u"file2.flv"_s));
    EXPECT_TRUE(text.contains(u"file11.flv"_s));
    EXPECT_FALSE(text.contains(u"file12.flv"_s));
    // Of the eleven, file2 to file11 (ten names) are listed and file12 is only counted as (+1).
    EXPECT_TRUE(text.contains(u"(+1)"_s));
}

} // namespace test_batch_queue
