#pragma once

#include <QString>
#include <QStringList>

// Small helpers shared by the audio-file import and the workspace's add-file
// action. They keep no state and may be called from any thread.
namespace id3 {

// "mp3", "m4a", "flac", "wma": the suffixes (lower case, no dot) of the audio
// files the workspace accepts.
QStringList audio_suffix_list();

// "jpg", "jpeg", "png", "bmp", "tiff".
QStringList picture_suffix_list();

// The file-dialog filter "Files(*.mp3 *.m4a ... )": every suffix contributes
// "*.", itself and one blank, so a blank stays before the closing parenthesis.
QString audio_filter(QStringList suffixes);

// Where the cover picture of the audio file `key` is cached: the application
// data folder + "/snapshot/" + md5(key) + ".jpg". The folder is created on
// first use; a failure to create it is not reported.
QString url_snapshot_path(const QString &key);

// The duration as "hh:mm:ss"; a negative value counts as 0, and from 24 hours
// on the text is empty.
QString seconds_to_hms(int seconds);

// Removes the cover cache folder with everything in it.
void remove_snapshot_dir();

} // namespace id3
