#pragma once

#include "filelist/VideoFileInfo.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <array>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class TAnalysisCache;
class TBackground;
struct TAppStrings;

// The properties of the selected file: general data, one video and one audio stream chosen by
// number, the encoder's stream lines, and the text report to copy or save.
class TFormFileInfo : public QDialog {
    Q_OBJECT

public:
    TFormFileInfo(const TAppStrings& strings, TAnalysisCache& cache, const TBackground& background,
                  QWidget* owner);

    // Shows the file: at once from a kept analysis of the unchanged file, else once its
    // analysis, made in the background, arrives.
    void ShowFile(const QString& path, int audioNo, int videoNo);
    // A file asked for whose analysis has not arrived yet.
    bool Analysing() const { return !Pending.isEmpty(); }
    void UpdateList(const TVideoFileInfo& info, int audioNo, int videoNo);
    void ClearAll();
    void SetLang(const TAppStrings& strings);
    QString ReportText() const;
    const QString& FilePath() const { return Path; }

private:
    // The window's parts, top to bottom; a value's label with its description in a grid's row.
    void AddFileNames(QVBoxLayout* layout);
    void AddGeneralGroup(QVBoxLayout* layout);
    void AddStreamGroups(QVBoxLayout* layout);
    void AddDataStreamsAndButtons(QVBoxLayout* layout);
    QLabel* AddPair(QGridLayout* grid, int row, const char* name);
    void StreamChosen();
    void Save();

    const TAppStrings* Strings;
    TAnalysisCache& Cache;
    const TBackground& Background;
    QString Pending; // the file whose analysis is awaited
    QString Path;
    TVideoFileInfo Shown;
    bool Updating = false;
    QLabel* lblFileSize;
    QLabel* lblDuration;
    QLabel* lblOverallBitrate;
    QLabel* lblFormat;
    QLabel* lblEncodedApplication;
    QLabel* lblNumberOfDataStreams;
    QLabel* lblNumberOfVideoStreams;
    QLabel* lblNumberOfAudioStreams;
    std::array<QLabel*, 14> VideoValues; // the rows of the video stream, in their order
    std::array<QLabel*, 12> AudioValues; // and of the audio stream
    QList<QLabel*> AllValues;
    QHash<QString, QLabel*> Descriptions; // the values' captions, by their catalogue names
    QComboBox* cbVideoStreamNo;
    QComboBox* cbAudioStreamNo;
    QTableWidget* ng;
    QLabel* lblFileName;
    QLabel* lblDirectory;
    QLabel* lblFileNameDesc;
    QLabel* lblDirectoryDesc;
    QLabel* lblUnreadable;
    QLabel* lblDataStreams;
    QGroupBox* pnGeneralInfo;
    QGroupBox* pnVideoStream;
    QGroupBox* pnAudioStream;
    QPushButton* btnCopy;
    QPushButton* btnSave;
    QPushButton* btnClose;
};
