/*
 * Estimates the output size of the checked rows for the list's footer, off the window's thread.
 * Renew restarts a 200 ms single-shot timer, so a burst of changes yields one estimate. Estimate
 * then hands copies of the rows, settings, environment and strings to a background job. The answer
 * is shown only if no newer round was asked for meanwhile.
 */
#include "windows/FooterEstimate.h"

#include "batch/BatchPlan.h"
#include "commands/SizeEstimate.h"
#include "core/DisplayFormats.h"
#include "filelist/AnalysisCache.h"
#include "localisation/AppStrings.h"
#include "windows/Background.h"
#include "windows/Widgets.h"
#include "windows/panels/FileListModel.h"
#include "windows/panels/FileListPanel.h"

#include <QTimer>

TFooterEstimate::TFooterEstimate(const TAppStrings& strings, THost host, QObject* parent)
    : QObject(parent), Strings(strings), Host(std::move(host)), Timer(new QTimer(this)) {
    Timer->setSingleShot(true);
    // Three edits 50 ms apart restart the timer each time, so one estimate runs 200 ms after the
    // third.
    Timer->setInterval(200);
    connect(Timer, &QTimer::timeout, this, [this] { Guarded(Host.List, [this] { Estimate(); }); });
}

void TFooterEstimate::Renew() {
    Timer->start();
}

void TFooterEstimate::Estimate() {
    QList<TBatchRow> rows;
    for (const TFileListRow& row : Host.List->Model()->Rows())
        if (row.Checked)
            rows.append({row.Path, true, row.Part});
    // Each round gets a new number; a round-3 answer that arrives after round 4 was asked is
    // dropped at the check below.
    const quint64 round = ++Round;
    TAnalysisCache* cache = Host.Cache;
    Host.Work->Run<QString>(
        {},
        [cache, rows, settings = Host.Settings(), environment = Host.Environment(),
         strings = Strings] {
            // The same plan as a batch's; where the outputs go does not change their size.
            const qint64 total = TotalBytes(
                PlanOutputSizes(rows, TBatchOptions{}, settings, environment, strings,
                                [cache](const QString& path) { return cache->Find(path); }));
            return total > 0 ? FormatCatalogText(strings.Main.EstimatedSizeShort,
                                                 GetFileSizeString(total))
                             : QString();
        },
        [this, round](const QString& text) {
            if (round == Round)
                Host.List->SetEstimateText(text);
        });
}
