#pragma once

// The formats a downloaded media file may be read as, by libavformat in the
// download library and by the ffmpeg executable that converts or tags it:
// single-file demuxers only, as libavformat names them (a comma-separated
// list for its "format_whitelist" option). A playlist (HLS, DASH, concat,
// image sequences) names other files and addresses of its own, so none is
// here; neither is a format that reads any bytes as a picture or as text.
// Plain C++, so that the download library (no Qt) shares it.
namespace media_formats {

inline constexpr char kSingleFileDemuxers[] =
    "mp3,mov,matroska,ogg,flac,wav,aac,asf,avi,flv,aiff,mpegts";

// The most pixels a picture from outside (a thumbnail, a cover, a song's
// own cover, a video frame made a cover) may state and still be decoded:
// 4096 x 4096, 64 MiB at four bytes a pixel. A few hundred kilobytes of PNG
// may state 12000 x 12000 pixels, half a gigabyte once decoded.
inline constexpr long long kMaxPicturePixels = 4096LL * 4096;

// Only local files: what ffmpeg and libavformat may open for an input
// ("protocol_whitelist").
inline constexpr char kLocalFileProtocols[] = "file";

// The extensions (lower case, without the point) of the files the client
// downloads and the desktop may open for the user with its default
// program: audio, video and pictures. A site chooses a download's
// extension; a file of any other kind ("jar", "sh", "desktop", a page) may
// be a program or a document the desktop would run.
inline constexpr const char *kOpenableExtensions[] = {
    // audio
    "mp3", "m4a", "aac", "flac", "wav", "ogg", "oga", "opus", "weba", "mka", "wma", "aiff", "aif",
    // video
    "mp4", "m4v", "mov", "webm", "mkv", "avi", "wmv", "flv", "3gp", "mpg", "mpeg", "ts",
    // pictures
    "jpg", "jpeg", "jfif", "png", "gif", "webp", "bmp", "tif", "tiff", "heic", "avif",
};

} // namespace media_formats
