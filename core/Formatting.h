#pragma once

#include <QFont>
#include <QString>

class QWidget;

// Texts for the interface and the database made from plain values. None of
// these report errors. The functions without a font or widget are plain
// string functions for any thread; the others use font metrics and belong to
// the GUI thread.

// Binary units without a blank ("512B", "1.50KB", "3.00MB", "5120.00GB").
// A size of 0 or less shows "--" when dashWhenEmpty is set.
QString format_size_string(long long size, bool dashWhenEmpty);

// A title made safe as one file or folder name: simplified white space,
// characters that file systems or our own paths reject turned into blanks,
// at most 128 UTF-16 code units (never ending inside a surrogate pair).
QString format_path_name_string(const QString &title);

// Forward slashes and exactly one trailing "/" added (none when already
// there); an empty path stays empty.
QString format_dir_path(const QString &path);

// "mm:ss" below one hour, "hh:mm:ss" from one hour on; negative is "00:00".
QString format_duration_string(int seconds);
// "05m09s" below one hour, "1h02m03s"-style from one hour on; "00m00s" for
// zero and negative values. Every field has at least two digits.
QString format_duration_string_use_hms(int seconds);

// Doubles every apostrophe, for text spliced between single quotes in SQL.
QString format_sqlite_text(const QString &text);

// The longest text a row or a label shows of a title, an artist, an album
// or any one-line text from outside; a longer one is kept cut to this.
constexpr int kMaxShownTextCharacters = 1024;
// `text` cut to `most` characters (never inside a surrogate pair).
QString shown_text_capped(const QString &text, int most = kMaxShownTextCharacters);

QString format_elide_text(const QString &text, const QFont &font, int width);
QString format_middle_elide_text(const QString &text, const QFont &font, int width);
int format_text_width(const QString &text, const QFont &font);

// Fixes the widget's width to the text's width in the widget's font plus the
// padding on both sides, or to `minimum` when the text is not wider than it.
void reset_widget_width(const QString &text, int minimum, QWidget *widget, int padding);

// A search keyword simplified and without \ * " < > | and apostrophes.
QString format_search_text(const QString &keyword);

// The text (not escaped) wrapped in the house tooltip style.
QString format_tooltip_text(const QString &text);

// Removes the blanks (U+0020 only) directly before every "/": "a /b / c"
// becomes "a/b/ c".
QString removeSpacesBeforeSlashes(const QString &text);
